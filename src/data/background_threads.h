#pragma once

// The threads that work longer than a frame runs on (the analytics over a hundred thousand trades,
// see LatestTask). Not Qt's global pool: the raster paint engine splits large fills over that one and
// waits for them, so a long recompute there would hold up the very repaint it feeds (a screen froze
// for the whole recompute). Nor a QThreadPool of our own: its queue and thread lists are kept inside
// Qt under Qt's own locks, where ThreadSanitizer sees the accesses but not the locks, so every run of
// the tests reported the pool's bookkeeping. Here the hand-over is this file's own mutex, which the
// tool sees, so a race in the work itself is still reported.
//
// At most one thread per core, started when needed, at low priority; they stay until the application
// ends, which waits for the jobs already queued, so a recompute is never cut off mid-read.

#include <QFuture>
#include <QPromise>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace pennaro {

class BackgroundThreads
{
public:
    // The application's threads. Asked for on the interface thread only, once the application exists.
    static BackgroundThreads& instance();

    // Queues `job` for the next free thread. On the interface thread, as is run().
    void start(std::function<void()> job);

    // Lets go of `object` on one of the threads: when that was its last reference, a large result (a
    // million-point curve) is freed there rather than on the interface thread.
    void release(std::shared_ptr<const void> object)
    {
        if (object)
            start([object = std::move(object)] {});
    }

    // Runs `work` on one of the threads; the future has its result or the exception it threw.
    template <class T>
    QFuture<T> run(std::function<T()> work)
    {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        start([promise, work = std::move(work)] {
            try {
                promise->addResult(work());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    class Shared;

private:
    explicit BackgroundThreads(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    std::shared_ptr<Shared> m_shared;
};

} // namespace pennaro
