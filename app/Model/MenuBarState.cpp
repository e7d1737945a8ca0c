#include "app/Model/MenuBarState.h"

#include "app/Model/MenuBarStyle.h"

namespace orvalis {

MenuBarState::MenuBarState(Settings& settings, QObject* parent) : QObject(parent), settings_(settings) {}

void MenuBarState::update(int score, int cpu, int memory, double cpuExact)
{
    if (score != score_) {
        score_ = score;
        emit scoreChanged();
    }

    pendingHistory_.append(cpuExact);
    if (pendingHistory_.size() > historyLength) pendingHistory_.remove(0, pendingHistory_.size() - historyLength);

    // Read afresh: Settings may have changed the style since the last pass.
    const MenuBarStyle style = storedMenuBarStyle(settings_);
    if (style == MenuBarStyle::cpuAndMemory || style == MenuBarStyle::graphs) {
        if (cpu != cpu_) {
            cpu_ = cpu;
            emit cpuChanged();
        }
        if (memory != memory_) {
            memory_ = memory;
            emit memoryChanged();
        }
    }
    if (style == MenuBarStyle::graphs) {
        cpuHistory_ = pendingHistory_;
        emit cpuHistoryChanged();
    }
}

} // namespace orvalis
