#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <initializer_list>

namespace orvalis {

// What a screen reader says for a painted part: its shown texts in reading order, the empty
// ones left out, as one line ("CPU, 23 %, 4 cores").
inline QString spoken(std::initializer_list<QString> parts)
{
    QStringList shown;
    for (const QString& part : parts) {
        if (!part.trimmed().isEmpty()) shown.append(part.trimmed());
    }
    return shown.join(QStringLiteral(", "));
}

// Names `widget` for a screen reader. Views set names on every pass; Qt announces each call as a
// change, so a name the widget already has is left alone.
inline void setSpokenName(QWidget& widget, const QString& name)
{
    if (widget.accessibleName() != name) widget.setAccessibleName(name);
}

} // namespace orvalis
