/*
 * Derives a three-way state from how many of a list's ids are in the selection, flips the whole
 * list at once, and draws the state as a symbol on a round tool button. selectionState is the
 * single source that toggledSelection, the icon choice and the checked flag all read, so the three
 * always agree.
 */
#include "app/UI/Storage/StorageCheckbox.h"

#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"

namespace orvalis {

SelectionState selectionState(const QStringList& ids, const QSet<QString>& selection)
{
    // Counts per listed id. An empty list gives none, which is also why the button is disabled for
    // one.
    qsizetype chosen = 0;
    for (const QString& id : ids) chosen += selection.contains(id) ? 1 : 0;
    if (chosen == 0) return SelectionState::none;
    return chosen == ids.size() ? SelectionState::all : SelectionState::some;
}

QSet<QString> toggledSelection(const QStringList& ids, QSet<QString> selection)
{
    // For example, ids {a, b} with selection {a} are some, so both are inserted. From {a, b} both
    // are removed. Ids outside the list are never touched.
    if (selectionState(ids, selection) == SelectionState::all) {
        for (const QString& id : ids) selection.remove(id);
    } else {
        for (const QString& id : ids) selection.insert(id);
    }
    return selection;
}

QString selectionSymbol(SelectionState state)
{
    switch (state) {
    case SelectionState::none: return QStringLiteral("circle");
    case SelectionState::some: return QStringLiteral("minus.circle.fill");
    case SelectionState::all: return QStringLiteral("checkmark.circle.fill");
    }
    return {};
}

StorageCheckbox::StorageCheckbox(QStringList ids, const QSet<QString>& selection, const QString& name, QWidget* parent)
    : QToolButton(parent), ids_(std::move(ids)), state_(selectionState(ids_, selection))
{
    constexpr qreal size = 20;
    // Only the unchosen state is drawn in the secondary colour; partial and full selection use the
    // accent.
    const QColor color = state_ == SelectionState::none ? Style::secondaryText(palette()) : Style::accent(palette());
    setIcon(QIcon(Symbols::pixmap(selectionSymbol(state_), color, size, devicePixelRatioF())));
    setIconSize(QSize(int(size), int(size)));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setEnabled(!ids_.isEmpty());
    setAccessibleName(name);
    // The click's own toggle is undone by the page, which builds the box anew for the new choice.
    setCheckable(true);
    setChecked(state_ == SelectionState::all);
}

} // namespace orvalis
