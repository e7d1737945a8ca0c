/*
 * Turns each sampling pass into menu-bar values. It keeps a rolling processor history of at most
 * historyLength entries and publishes only the figures the stored style shows.
 */
#include "app/Model/MenuBarState.h"

#include "app/Model/MenuBarStyle.h"
#include "app/Model/WindowedList.h"

#include <algorithm>

namespace orvalis {

MenuBarState::MenuBarState(Settings& settings, QObject* parent) : QObject(parent), settings_(settings) {}

void MenuBarState::update(int score, int cpu, int memory, double cpuExact)
{
    if (score != score_) {
        score_ = score;
        emit scoreChanged();
    }

    // The count is how many of the oldest entries go before the append: with 14 held, 14 + 1 - 14
    // = 1; with 5 held, max(0, -8) = 0.
    dropFrontAndAppend(pendingHistory_, std::max<qsizetype>(0, pendingHistory_.size() + 1 - historyLength), cpuExact);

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
