#pragma once

// Work that takes longer than a frame (the analytics over a hundred thousand trades), run on
// a pool of background threads, of which only the newest result is applied: a run started while an
// older one is still going makes the older one's result stale, and a stale result is dropped. The
// result is applied on the context's thread, and never after the context is gone.
//
//     LatestTask<AnalyticsSnapshot> _analytics{this};
//     _analytics.run([snapshot, choices, capital, now] {
//         return computeAnalyticsSnapshot(snapshot->rows(), choices, capital, now);
//     }, [this](const AnalyticsSnapshot &figures) { apply(figures); });
//
// Capture the TradeSnapshotPtr by value: it keeps the rows alive while the work runs. The work
// must only read what it captured (shared data stays const across threads).

#include "data/app_database.h"

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace pennaro {

// The threads LatestTask runs on. Not Qt's global pool: the raster paint engine splits large fills
// over that one and waits for them, so a long recompute there would hold up the very repaint it
// feeds (a screen froze for the whole recompute). The application owns it, so its end waits for the
// work still running, as it does for the global pool. Asked for on the interface thread only.
inline QThreadPool &backgroundPool() {
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        pool->setThreadPriority(QThread::LowPriority);
    }
    return *pool;
}

template <class T>
class LatestTask {
public:
    explicit LatestTask(QObject *context) : m_context(context) {}

    // Starts `work` off the interface thread. `onResult` gets its result on the context's thread
    // when no newer run was started meanwhile; `onError` gets the text of an exception it threw,
    // under the same condition.
    void run(std::function<T()> work, std::function<void(const T &)> onResult,
             std::function<void(const QString &)> onError = {}) {
        const std::uint64_t ticket = ++*m_latest;
        ++*m_running;
        QtConcurrent::run(&backgroundPool(), std::move(work))
            .then(m_context,
                  [latest = m_latest, running = m_running, ticket, onResult = std::move(onResult)](const T &result) {
                      --*running;
                      if (*latest == ticket) onResult(result);
                  })
            // QtConcurrent hands an exception other than a QException on wrapped in a
            // QUnhandledException; its text is the wrapped one's.
            .onFailed(m_context, [latest = m_latest, running = m_running, ticket, onError](const QUnhandledException &e) {
                --*running;
                if (*latest == ticket && onError) onError(errorText(e.exception()));
            })
            .onFailed(m_context, [latest = m_latest, running = m_running, ticket, onError](const std::exception &e) {
                --*running;
                if (*latest == ticket && onError) onError(QString::fromUtf8(e.what()));
            })
            .onFailed(m_context, [latest = m_latest, running = m_running, ticket, onError] {
                --*running;
                if (*latest == ticket && onError) onError(QStringLiteral("unknown error"));
            });
    }

    // Makes every run started so far stale.
    void cancel() { ++*m_latest; }
    // True while a run (stale or not) has not finished.
    bool busy() const { return *m_running > 0; }

private:
    QObject *m_context;
    // Touched on the context's thread only: by run() and by the continuations, which Qt runs there.
    std::shared_ptr<std::uint64_t> m_latest = std::make_shared<std::uint64_t>(0);
    std::shared_ptr<int> m_running = std::make_shared<int>(0);
};

}  // namespace pennaro
