#include "data/background_threads.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace pennaro {

// The queue and the threads, shared by the threads themselves so that it outlives all of them.
class BackgroundThreads::Shared
{
public:
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    int idle = 0;
    bool ending = false;
    std::vector<QThread*> threads; // touched on the interface thread only
    bool ended = false;            // likewise
    int maxThreads = std::max(1, QThread::idealThreadCount());

    // A thread's life: the next job, until the application ends and the queue is empty.
    void serve()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (!jobs.empty()) {
                std::function<void()> job = std::move(jobs.front());
                jobs.pop_front();
                lock.unlock();
                job();
                job = nullptr; // its captures are released before the thread waits again
                lock.lock();
                continue;
            }
            if (ending)
                return;
            ++idle;
            wake.wait(lock);
            --idle;
        }
    }

    // Called as the application object goes: lets every thread finish the queue, then waits for it.
    void end()
    {
        {
            std::lock_guard lock(mutex);
            ending = true;
        }
        wake.notify_all();
        for (QThread* thread : threads) {
            thread->wait();
            delete thread;
        }
        threads.clear();
        ended = true;
    }
};

namespace {

// Deleted with the application object, whose end it holds until the queued work is done.
class EndWithApplication : public QObject
{
public:
    EndWithApplication(std::shared_ptr<BackgroundThreads::Shared> shared, QObject* application)
        : QObject(application), m_shared(std::move(shared))
    {}
    ~EndWithApplication() override { m_shared->end(); }

private:
    std::shared_ptr<BackgroundThreads::Shared> m_shared;
};

} // namespace

BackgroundThreads& BackgroundThreads::instance()
{
    static BackgroundThreads threads{nullptr};
    if (!threads.m_shared || threads.m_shared->ended) { // the first call, or a new application
        threads.m_shared = std::make_shared<Shared>();
        new EndWithApplication(threads.m_shared, QCoreApplication::instance());
    }
    return threads;
}

void BackgroundThreads::start(std::function<void()> job)
{
    bool needThread = false;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->jobs.push_back(std::move(job));
        needThread = m_shared->idle < int(m_shared->jobs.size()) &&
                     int(m_shared->threads.size()) < m_shared->maxThreads && !m_shared->ending;
    }
    if (needThread) {
        QThread* thread = QThread::create([shared = m_shared] { shared->serve(); });
        thread->setObjectName(QStringLiteral("Pennaro background"));
        m_shared->threads.push_back(thread);
        thread->start(QThread::LowPriority);
    } else {
        m_shared->wake.notify_one();
    }
}

} // namespace pennaro
