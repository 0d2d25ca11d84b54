#pragma once

// Work that takes longer than a frame (the analytics over a hundred thousand trades), run on
// BackgroundThreads, of which only the newest result is applied: a run started while an older one
// is still going makes the older one's result stale, and a stale result is dropped. The result is
// applied on the context's thread, and never after the context is gone.
//
//     LatestTask<AnalyticsSnapshot> _analytics{this};
//     _analytics.run([snapshot, choices, capital, now] {
//         return computeAnalyticsSnapshot(snapshot->rows(), choices, capital, now);
//     }, [this](const AnalyticsSnapshot &figures) { apply(figures); });
//
// Capture the TradeSnapshotPtr by value: it keeps the rows alive while the work runs. The work
// must only read what it captured (shared data stays const across threads).

#include "data/background_threads.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace pennaro {

template <class T>
class LatestTask
{
public:
    explicit LatestTask(QObject* context) : m_context(context) {}

    // Starts `work` off the interface thread. `onResult` gets its result on the context's thread
    // when no newer run was started meanwhile; `onError` gets the text of an exception it threw,
    // under the same condition.
    void run(std::function<T()> work, std::function<void(const T&)> onResult,
             std::function<void(const QString&)> onError = {})
    {
        const std::uint64_t ticket = ++*m_latest;
        ++*m_running;
        BackgroundThreads::instance()
            .run<T>(std::move(work))
            .then(m_context,
                  [latest = m_latest, running = m_running, ticket, onResult = std::move(onResult)](
                      const T& result) {
                      --*running;
                      if (*latest == ticket)
                          onResult(result);
                  })
            .onFailed(m_context,
                      [latest = m_latest, running = m_running, ticket, onError](const std::exception& e) {
                          --*running;
                          if (*latest == ticket && onError)
                              onError(QString::fromUtf8(e.what()));
                      })
            .onFailed(m_context, [latest = m_latest, running = m_running, ticket, onError] {
                --*running;
                if (*latest == ticket && onError)
                    onError(QStringLiteral("unknown error"));
            });
    }

    // Makes every run started so far stale.
    void cancel() { ++*m_latest; }
    // True while a run (stale or not) has not finished.
    bool busy() const { return *m_running > 0; }

private:
    QObject* m_context;
    // Touched on the context's thread only: by run() and by the continuations, which Qt runs there.
    std::shared_ptr<std::uint64_t> m_latest = std::make_shared<std::uint64_t>(0);
    std::shared_ptr<int> m_running = std::make_shared<int>(0);
};

} // namespace pennaro
