#include "data/import_batches.h"

#include "data/sql.h"

#include <QStringEncoder>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace pennaro::importrun {

namespace {

class BatchBuilder
{
public:
    BatchBuilder(BuiltBatch& batch, int rows) : m_batch(batch), m_rows(std::size_t(rows)) {}

    void add(importing::RowOutcome outcome)
    {
        BuiltBatch::Row row;
        row.skipped = outcome.skipped;
        if (std::optional<TradesCompanion>& companion = outcome.trade) {
            companion->accountId = 0; // a placeholder: the run's account is bound on the database thread
            const SqlColumns columns = companion->toColumns();
            // Rows of one file are much alike: the first one tells how much room the batch needs, so
            // that its buffers are not copied over and over as they grow.
            if (m_batch.cells.empty())
                m_batch.cells.reserve(m_rows * columns.size());
            row.shape = shapeOf(columns);
            const BuiltBatch::Shape& shape = m_batch.shapes[std::size_t(row.shape)];
            row.firstCell = int(m_batch.cells.size());
            for (const auto& [name, value] : columns) {
                BuiltBatch::Cell cell;
                if (const auto* number = std::get_if<std::int64_t>(&value)) {
                    cell.kind = BuiltBatch::Cell::integer;
                    cell.number = *number;
                } else if (const auto* text = std::get_if<QString>(&value)) {
                    cell.kind = BuiltBatch::Cell::text;
                    appendUtf8(*text, cell);
                }
                m_batch.cells.push_back(cell);
            }
            if (m_batch.texts.capacity() < m_rows * 8)
                m_batch.texts.reserve(m_rows * (m_batch.texts.size() + 8) * 5 / 4);
            if (shape.account >= 0)
                m_batch.cells[std::size_t(row.firstCell + shape.account)].kind = BuiltBatch::Cell::account;
            if (shape.hash >= 0)
                row.hashCell = row.firstCell + shape.hash;
            if (shape.ref >= 0) {
                const BuiltBatch::Cell& ref = m_batch.cells[std::size_t(row.firstCell + shape.ref)];
                if (ref.kind == BuiltBatch::Cell::text && ref.length > 0)
                    row.refCell = row.firstCell + shape.ref;
            }
        }
        m_batch.rows.push_back(row);
    }

private:
    static bool sameName(const char* a, const char* b) { return a == b || std::strcmp(a, b) == 0; }

    int shapeOf(const SqlColumns& columns)
    {
        const auto same = [&](const BuiltBatch::Shape& shape) {
            if (shape.names.size() != columns.size())
                return false;
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (!sameName(shape.names[i], columns[i].first))
                    return false;
            return true;
        };
        if (m_last >= 0 && same(m_batch.shapes[std::size_t(m_last)]))
            return m_last;
        for (std::size_t i = 0; i < m_batch.shapes.size(); ++i)
            if (same(m_batch.shapes[i]))
                return m_last = int(i);
        BuiltBatch::Shape shape;
        for (const auto& column : columns) {
            const int index = int(shape.names.size());
            if (sameName(column.first, "account_id"))
                shape.account = index;
            if (sameName(column.first, "row_hash"))
                shape.hash = index;
            if (sameName(column.first, "source_ref"))
                shape.ref = index;
            shape.names.push_back(column.first);
        }
        if (shape.hash < 0)
            throw std::logic_error("a trade row without its row hash");
        shape.insertText = sql::insertText("trades", columns);
        m_batch.shapes.push_back(std::move(shape));
        return m_last = int(m_batch.shapes.size() - 1);
    }

    void appendUtf8(const QString& text, BuiltBatch::Cell& cell)
    {
        std::string& out = m_batch.texts;
        const std::size_t start = out.size();
        out.resize(start + std::size_t(m_encoder.requiredSpace(text.size())));
        char* end = m_encoder.appendToBuffer(out.data() + start, text);
        out.resize(std::size_t(end - out.data()));
        cell.number = std::int64_t(start);
        cell.length = int(out.size() - start);
    }

    BuiltBatch& m_batch;
    std::size_t m_rows; // in the batch
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    int m_last = -1;
};

} // namespace

// A batch of rows to build: built by the building thread, or by the database thread itself when it
// needs the batch before that thread got to it. It reads its rows only as const input.
class BuildTask
{
public:
    BuildTask(std::shared_ptr<const RunInput> input, int start, int end)
        : m_input(std::move(input)), m_start(start), m_end(end)
    {}

    void run()
    {
        std::optional<BuiltBatch> batch;
        std::exception_ptr error;
        try {
            batch = build();
        } catch (...) {
            error = std::current_exception(); // out of memory, say: the run fails
        }
        std::lock_guard lock(m_mutex);
        m_batch = std::move(batch);
        m_error = error;
        m_done = true;
        // Under the lock: the waiter may destroy the task as soon as it wakes.
        m_finished.notify_all();
    }

    // Waits for the end of run(); its batch, or what it threw.
    BuiltBatch take()
    {
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [this] { return m_done; });
        if (m_error)
            std::rethrow_exception(m_error);
        return std::move(*m_batch);
    }
    void waitForEnd()
    {
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [this] { return m_done; });
    }

private:
    BuiltBatch build() const
    {
        datetime::LocalClock clock;
        BuiltBatch batch;
        batch.rows.reserve(std::size_t(m_end - m_start));
        BatchBuilder builder(batch, m_end - m_start);
        const RunInput& input = *m_input;
        for (int i = m_start; i < m_end; ++i) {
            importing::RowOutcome outcome;
            try {
                const SkipReason mark = input.marks.isEmpty() ? SkipReason::none : input.marks.value(i);
                outcome = importing::importRow(input.rows.at(i), input.settings, input.rates, mark, &clock);
            } catch (...) {
                outcome = importing::RowOutcome{};
                outcome.error = QStringLiteral("此列格式無法解析");
            }
            builder.add(std::move(outcome));
        }
        return batch;
    }

    const std::shared_ptr<const RunInput> m_input;
    const int m_start, m_end;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::optional<BuiltBatch> m_batch;
    std::exception_ptr m_error;
};

namespace {

// Building rows needs no database, so it runs on threads of their own, a few batches ahead of the
// database thread, which is left with the look-ups and the inserts. A few threads: a file that is
// mostly duplicates leaves the database thread little to do but wait for its rows. Their queue is
// this class's own, under a mutex that ThreadSanitizer sees (a QThreadPool keeps its queue under
// Qt's locks, which it does not).
class BuildingThreads
{
public:
    static BuildingThreads& instance()
    {
        static BuildingThreads threads; // stopped at exit, once every run has ended with its database
        return threads;
    }

    void start(BuildTask* task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(task);
        }
        m_wake.notify_one();
    }
    // Takes the task back when it has not started; the caller then runs it or drops it.
    bool tryTake(BuildTask* task)
    {
        std::lock_guard lock(m_mutex);
        const auto at = std::find(m_queue.begin(), m_queue.end(), task);
        if (at == m_queue.end())
            return false;
        m_queue.erase(at);
        return true;
    }

private:
    BuildingThreads()
    {
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < std::min(3u, cores - 1); ++i)
            m_threads.emplace_back([this] { loop(); });
    }
    ~BuildingThreads()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    void loop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_queue.empty()) {
                BuildTask* task = m_queue.front();
                m_queue.pop_front();
                lock.unlock();
                task->run();
                lock.lock();
                continue;
            }
            if (m_stopping)
                return;
            m_wake.wait(lock);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<BuildTask*> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace

Building::Building(std::shared_ptr<const RunInput> input, int start, int end)
    : m_task(std::make_unique<BuildTask>(std::move(input), start, end))
{
    BuildingThreads::instance().start(m_task.get());
}

Building::~Building()
{
    // The building threads' queue holds the task until it has run: take it back, or wait for its end.
    if (m_task && !BuildingThreads::instance().tryTake(m_task.get()))
        m_task->waitForEnd();
}

Building::Building(Building&&) noexcept = default;

BuiltBatch Building::take()
{
    if (BuildingThreads::instance().tryTake(m_task.get()))
        m_task->run(); // not started: built here
    BuiltBatch batch = m_task->take();
    m_task.reset();
    return batch;
}

} // namespace pennaro::importrun
