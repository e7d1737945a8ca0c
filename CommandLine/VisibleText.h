#pragma once

#include <QByteArray>
#include <QString>

namespace orvalis::VisibleText {

// `text` with every character that would steer a terminal or reorder what it shows written out
// instead: C0 and C1 controls, DEL, the bidirectional marks, embeddings, overrides and isolates,
// and the line and paragraph separators become "\x1b", "\u202e" and the like. Line feeds are
// kept only when `keepLines`.
QString of(const QString& text, bool keepLines = false);

// Compact JSON as QJsonDocument writes it, with the bidirectional controls escaped as \uXXXX
// (JSON already escapes the C0 controls). Still the same JSON to any reader.
QByteArray json(const QByteArray& compactJson);

} // namespace orvalis::VisibleText
