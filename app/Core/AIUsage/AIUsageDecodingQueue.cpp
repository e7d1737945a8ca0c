/*
 * Files are claimed by advancing `next_` under the mutex and decoded outside it, so the scanning
 * thread and each worker never decode the same file twice. A decoded file is published through its
 * `ready` flag, which take() waits on. finish() sets `finished_`, wakes every waiting worker and
 * joins them.
 */
#include "app/Core/AIUsage/AIUsageDecodingQueue.h"

#include "platform/LogFiles.h"

#include <system_error>

namespace orvalis {

// The scanning thread counts among `threads`, so 4 threads give at most 3 workers, and 0 or 1
// gives none.
AIUsageDecodingQueue::AIUsageDecodingQueue(const QString& home, AIUsageLogDecoder& decoder, int threads)
    : home_(home), decoder_(decoder), maximumWorkers_(size_t(std::max(threads, 1) - 1))
{
    workerCpuSeconds_.resize(maximumWorkers_, 0);
    workers_.reserve(maximumWorkers_);
}

AIUsageDecodingQueue::~AIUsageDecodingQueue()
{
    finish();
}

void AIUsageDecodingQueue::add(const QString& path, int64_t offset, int64_t bytes, AITool tool)
{
    auto file = std::make_unique<File>();
    file->path = path;
    file->offset = offset;
    file->tool = tool;
    {
        const std::lock_guard lock(mutex_);
        files_.push_back(std::move(file));
    }
    added_.notify_one();
    // A worker starts once the bytes not yet covered would keep it busy.
    bytes_ += bytes;
    // With 4 MiB per worker, the first worker starts once 4 MiB are queued and the second at 8
    // MiB.
    if (workers_.size() < maximumWorkers_ && bytes_ >= int64_t(workers_.size() + 1) * bytesPerWorker) {
        const size_t worker = workers_.size();
        try {
            workers_.emplace_back([this, worker] { work(worker); });
        } catch (const std::system_error&) {
            maximumWorkers_ = workers_.size(); // no thread to be had: the files are decoded without it
        }
    }
}

bool AIUsageDecodingQueue::isTaken(size_t index)
{
    const std::lock_guard lock(mutex_);
    return index < next_;
}

bool AIUsageDecodingQueue::decodeNext(AIUsageLogDecoder& decoder)
{
    File* file = nullptr;
    {
        const std::lock_guard lock(mutex_);
        if (next_ == files_.size()) return false;
        file = files_[next_++].get();
    }
    file->decoded = decoder.decode(file->path, file->offset, file->tool);
    // The release store pairs with take()'s acquire loads, so `decoded` is complete before `ready`
    // reads true.
    file->ready.store(true, std::memory_order_release);
    file->ready.notify_all();
    return true;
}

void AIUsageDecodingQueue::work(size_t worker)
{
    const double start = LogFiles::threadCpuSeconds();
    AIUsageLogDecoder decoder(home_);
    for (;;) {
        if (decodeNext(decoder)) continue;
        std::unique_lock lock(mutex_);
        added_.wait(lock, [&] { return finished_ || next_ < files_.size(); });
        // A worker leaves only when no file is unclaimed, so after finish() it still drains what
        // remains.
        if (next_ == files_.size()) break;
    }
    // Each worker writes only its own slot, and finish() reads it after the join.
    workerCpuSeconds_[worker] = LogFiles::threadCpuSeconds() - start;
}

double AIUsageDecodingQueue::finish()
{
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
    }
    added_.notify_all();
    workers_.clear(); // joins
    double total = 0;
    for (const double seconds : workerCpuSeconds_) total += seconds;
    return total;
}

} // namespace orvalis
