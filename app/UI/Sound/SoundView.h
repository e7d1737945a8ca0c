#pragma once

#include <QHash>
#include <QTimer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace orvalis {

class AppVolumeController;
class Card;
class SoundRow;

// The Sound page: the permission banner while access is denied, then the "Volume per app"
// card with one row per app that has audio (or the word that no sound server answers). Building the page starts the volume engine; while
// the page is on screen it asks for a fresh list every 2 seconds.
class SoundView : public QWidget {
    Q_OBJECT

public:
    explicit SoundView(AppVolumeController& audio, QWidget* parent = nullptr);

    // For tests and the gallery: what the page shows.
    Card* banner() const { return banner_; }
    QLabel* emptyText() const { return empty_; }
    QList<SoundRow*> rows() const;
    QTimer& refreshTimer() { return timer_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showSessions();
    void showPermission();

    AppVolumeController& audio_;
    Card* banner_;
    QLabel* empty_;
    QVBoxLayout* rowsLayout_;
    QHash<qint32, SoundRow*> rowsByPID_;
    QTimer timer_;
};

} // namespace orvalis
