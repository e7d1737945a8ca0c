#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace orvalis {

class AppModel;
class Settings;
class ToneLabel;

// Which notifications the user wants, one switch per kind kept in the settings the alert engine
// and the weekly report read before they post; and the alerts raised since the app started,
// newest first, with a way to clear them.
class AlertsView final : public QWidget {
public:
    // One switch: its text and the settings key it writes.
    struct Switch {
        QString text;
        QString key;
    };
    // In the order shown.
    static QList<Switch> switches();

    explicit AlertsView(AppModel& model, QWidget* parent = nullptr);

    // Re-reads the alerts; the model's change signal calls it.
    void refreshAlerts();

    // The parts, for tests and the gallery.
    const QList<QCheckBox*>& checkBoxes() const { return checkBoxes_; }
    QPushButton* clearButton() const { return clearButton_; }
    ToneLabel* emptyLabel() const { return empty_; }
    int alertRowCount() const { return int(rows_.size()); }

private:
    AppModel& model_;
    Settings& settings_;
    QList<QCheckBox*> checkBoxes_;
    QPushButton* clearButton_ = nullptr;
    ToneLabel* empty_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QList<QWidget*> rows_;
};

} // namespace orvalis
