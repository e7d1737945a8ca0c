#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <functional>

namespace orvalis {

// Runs `work` through `run` (the global thread pool when empty) and hands its result to `done`
// on the main thread, unless `receiver` is gone by then. The hop goes through the application
// object, which outlives any window, so a window closed meanwhile is never touched.
template <class Result>
void runOffMainThread(const std::function<void(std::function<void()>)>& run, QObject* receiver,
                      std::function<Result()> work, std::function<void(Result)> done)
{
    auto job = [guard = QPointer<QObject>(receiver), work = std::move(work), done = std::move(done)] {
        Result result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, result = std::move(result)] {
                if (guard) done(result);
            },
            Qt::QueuedConnection);
    };
    if (run) run(std::move(job));
    else QThreadPool::globalInstance()->start(std::move(job));
}

} // namespace orvalis
