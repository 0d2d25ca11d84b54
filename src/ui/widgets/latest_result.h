#pragma once

#include <QObject>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace pennaro {

// Runs a screen's recompute on the thread pool and hands the result back on the screen's thread,
// but only for the newest run: a result overtaken by a later start (a newer trade list, another
// choice) is dropped, so a screen never shows older figures after newer ones.
template <class T>
class LatestResult
{
public:
    // compute runs on a pool thread and must only read what it holds by value: copies, or implicitly
    // shared lists that no thread changes. apply gets its result, fail the text of an exception it
    // threw; both run on context's thread while context exists. The LatestResult must live as long
    // as context (a member of it).
    template <class Compute>
    void start(QObject* context, Compute compute, std::function<void(T)> apply,
               std::function<void(const QString&)> fail)
    {
        const quint64 run = ++_latest;
        // Before the run starts: a run that is done by the time its continuation is attached hands its
        // result back at once, from inside this call.
        _running = true;
        QtConcurrent::run([compute = std::move(compute)]() -> Outcome {
            try {
                return Outcome{compute(), {}};
            } catch (const std::exception& error) {
                return Outcome{std::nullopt, QString::fromUtf8(error.what())};
            }
        }).then(context, [this, run, apply = std::move(apply), fail = std::move(fail)](Outcome outcome) {
            if (run != _latest)
                return;
            _running = false;
            if (outcome.value)
                apply(std::move(*outcome.value));
            else
                fail(outcome.error);
        });
    }

    // True from a start until the newest run's result has been handed back.
    bool running() const { return _running; }

private:
    struct Outcome {
        std::optional<T> value;
        QString error;
    };

    quint64 _latest = 0;
    bool _running = false;
};

} // namespace pennaro
