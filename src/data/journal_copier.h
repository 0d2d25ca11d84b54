#pragma once

// The thread that copies the journal (backups, safety copies). A copy of a large journal takes seconds;
// on the database worker every screen's read and write would wait behind it. Here it reads the file on
// connections of its own, a few pages at a time, while the worker goes on. Copies take turns.

#include <QFuture>
#include <QPromise>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace pennaro {

class JournalCopier
{
public:
    JournalCopier();
    ~JournalCopier(); // finishes the queued copies first
    JournalCopier(const JournalCopier&) = delete;
    JournalCopier& operator=(const JournalCopier&) = delete;

    // Runs `work` on the copying thread; the future fails with what it threw.
    QFuture<void> run(std::function<void()> work);

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace pennaro
