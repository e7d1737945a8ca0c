#pragma once

#include <QList>
#include <QStringView>

#include <optional>

namespace orvalis {

// Enumerations with string raw values specialise these next to their declaration.
// fromRawValue matches exactly and case-sensitively: names come from deep links, settings and
// files, and a near miss must give no value rather than a guess.
template <class E>
std::optional<E> fromRawValue(QStringView raw);

// Every case in declaration order.
template <class E>
QList<E> allCases();

} // namespace orvalis
