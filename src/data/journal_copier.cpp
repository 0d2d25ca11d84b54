/*
 * Runs queued jobs one at a time, in order, on a thread of its own, each reporting its end or its
 * exception through a future.
 */
#include "data/journal_copier.h"

#include <utility>

namespace pennaro {

// loop() may start at once, so the members it uses must be declared before m_thread.
JournalCopier::JournalCopier() : m_thread([this] { loop(); }) {}

JournalCopier::~JournalCopier()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

QFuture<void> JournalCopier::run(std::function<void()> work)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back([promise, work = std::move(work)] {
            try {
                work();
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    }
    m_wake.notify_one();
    return future;
}

void JournalCopier::loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Looked at before the stop flag, so the destructor waits until every queued job has run.
        if (!m_jobs.empty()) {
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            // What the job captured is destroyed while unlocked, so a destructor there can call
            // run() without deadlock.
            job = nullptr;
            lock.lock();
            continue;
        }
        if (m_stopping)
            return;
        m_wake.wait(lock);
    }
}

} // namespace pennaro
