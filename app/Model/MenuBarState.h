#pragma once

// This Qt's moc cannot parse the standard library's concepts, which these pull in; it needs
// none of them to generate the signals.
#ifndef Q_MOC_RUN
#include "platform/runtime/Settings.h"
#endif

#include <QList>
#include <QObject>

namespace orvalis {

// What the menu-bar label draws from. The label is always on screen, so a value is published
// (and its signal emitted) only when it changed and only for the styles that show it; the
// graph style is the exception and republishes its history after every pass. Main thread only.
class MenuBarState final : public QObject {
    Q_OBJECT
public:
    static constexpr int historyLength = 14;

    explicit MenuBarState(Settings& settings, QObject* parent = nullptr);

    int score() const { return score_; }
    // Whole percent of processor use.
    int cpu() const { return cpu_; }
    // Whole percent of memory used.
    int memory() const { return memory_; }
    // Processor percentages, oldest first.
    const QList<double>& cpuHistory() const { return cpuHistory_; }

    // Called once per sampling pass with the pass's figures.
    void update(int score, int cpu, int memory, double cpuExact);

signals:
    void scoreChanged();
    void cpuChanged();
    void memoryChanged();
    void cpuHistoryChanged();

private:
    Settings& settings_;
    int score_ = 100;
    int cpu_ = 0;
    int memory_ = 0;
    QList<double> cpuHistory_;
    // Kept in every style, so switching to the graphs shows full history at once.
    QList<double> pendingHistory_;
};

} // namespace orvalis
