#pragma once

#include "app/Core/AIUsage/AIUsageLogDecoder.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orvalis {

// The log files of one scan, decoded in parallel and handed back in the order they were added.
// The scanning thread adds files as the listing finds them and then takes them back one by one;
// worker threads start as the bytes added make them worth it (one per few MiB, up to a limit) and
// decode files in the order added. A file nobody has taken yet when it is wanted back is decoded
// on the scanning thread itself, so with no workers this is a plain loop.
class AIUsageDecodingQueue {
public:
    // Each worker beyond the scanning thread should have this many bytes to read.
    static constexpr int64_t bytesPerWorker = int64_t(4) << 20;

    // `threads` counts the scanning thread; `decoder` is its own.
    AIUsageDecodingQueue(const QString& home, AIUsageLogDecoder& decoder, int threads);
    // Waits for the workers.
    ~AIUsageDecodingQueue();
    AIUsageDecodingQueue(const AIUsageDecodingQueue&) = delete;
    AIUsageDecodingQueue& operator=(const AIUsageDecodingQueue&) = delete;

    // Queues the file's bytes after `offset` for decoding.
    void add(const QString& path, int64_t offset, int64_t bytes, AITool tool);
    size_t size() const { return files_.size(); }
    // The file added `index`-th, decoded. `whileWaiting` runs when another thread is still
    // decoding it. Files must be taken in order, once each, after the last add.
    template <class Wait>
    AIUsageLogFile take(size_t index, Wait&& whileWaiting)
    {
        File& file = *files_[index];
        if (!file.ready.load(std::memory_order_acquire) && isTaken(index)) whileWaiting();
        while (!file.ready.load(std::memory_order_acquire))
            if (!decodeNext(decoder_)) file.ready.wait(false, std::memory_order_acquire);
        return std::move(file.decoded);
    }
    // Stops the workers once every file is decoded; their processor time in seconds.
    double finish();

private:
    struct File {
        QString path;
        int64_t offset = 0;
        AITool tool = AITool::claude;
        AIUsageLogFile decoded;
        std::atomic<bool> ready = false;
    };

    // Whether a thread took the file to decode it.
    bool isTaken(size_t index);
    // Decodes the next file nobody took; false when there is none yet.
    bool decodeNext(AIUsageLogDecoder& decoder);
    void work(size_t worker);

    QString home_;
    AIUsageLogDecoder& decoder_;
    size_t maximumWorkers_;
    int64_t bytes_ = 0;

    std::mutex mutex_;
    std::condition_variable added_;
    // Guarded by `mutex_`: the files' places are stable, their fields owned by whoever took them.
    std::deque<std::unique_ptr<File>> files_;
    size_t next_ = 0;
    bool finished_ = false;

    std::vector<double> workerCpuSeconds_;
    std::vector<std::jthread> workers_;
};

} // namespace orvalis
