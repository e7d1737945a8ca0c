#pragma once

#include <QList>

#include <utility>

namespace orvalis {

// Drops the first `dropped` items of a list that keeps a sliding window of values and appends
// `value`. While a view shares the list, the copy that is due anyway is made to size: appending
// to a shared list carries the room trimmed off its front into the copy, and that room would
// grow by an item on every pass for as long as views hold the list.
template <typename T>
void dropFrontAndAppend(QList<T>& list, qsizetype dropped, const T& value)
{
    if (list.isDetached()) {
        list.remove(0, dropped);
        list.append(value);
        return;
    }
    QList<T> kept;
    kept.reserve(list.size() - dropped + 1);
    kept.append(list.cbegin() + dropped, list.cend());
    kept.append(value);
    list = std::move(kept);
}

} // namespace orvalis
