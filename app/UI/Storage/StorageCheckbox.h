#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QToolButton>

namespace orvalis {

// How many of a list's ids are chosen.
enum class SelectionState { none, some, all };

SelectionState selectionState(const QStringList& ids, const QSet<QString>& selection);
// Pressing the checkbox: chooses every id unless all are chosen already, then clears them all.
QSet<QString> toggledSelection(const QStringList& ids, QSet<QString> selection);
// The symbol drawn for a state: "circle", "minus.circle.fill", "checkmark.circle.fill".
QString selectionSymbol(SelectionState state);

// The round checkbox of a list of items, named `name` for a screen reader; disabled for an empty
// list. It reads as checked while every item is chosen.
class StorageCheckbox : public QToolButton {
    Q_OBJECT
public:
    StorageCheckbox(QStringList ids, const QSet<QString>& selection, const QString& name, QWidget* parent = nullptr);
    SelectionState state() const { return state_; }
    const QStringList& ids() const { return ids_; }

private:
    QStringList ids_;
    SelectionState state_;
};

} // namespace orvalis
