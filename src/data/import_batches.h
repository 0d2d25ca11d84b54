#pragma once

// The building side of an import run: rows checked and built into trade rows, laid out for binding,
// on threads of their own a few batches ahead of the database thread.

#include "domain/csv/import_rows.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pennaro::importrun {

// Rows are built in batches of this many, so that writing starts soon after the run does; the run
// looks for a cancel and reports its progress between batches.
constexpr int rowsPerBatch = 2500;

// One batch of rows, built and laid out for binding off the database thread: each value ready
// as an integer or as UTF-8, all texts in one buffer, so that the database thread only looks up,
// binds and steps, and a batch costs a handful of allocations instead of dozens per row.
struct BuiltBatch {
    struct Cell {
        enum Kind : std::uint8_t { null, integer, text, account } kind = null;
        std::int64_t number = 0; // the integer, or the text's offset in `texts`
        int length = 0;          // the text's length in bytes
    };
    struct Row {
        int shape = -1; // index into `shapes`; -1: the row is skipped or cannot be imported
        SkipReason skipped = SkipReason::none;
        int firstCell = 0;
        int refCell = -1; // the order number's cell, when the row has a non-empty one
        int hashCell = -1;
    };
    struct Shape {
        std::vector<const char*> names; // column names, as the companion lists them
        std::string insertText;
        int account = -1, hash = -1, ref = -1; // positions of the columns the run treats apart
    };
    std::vector<Shape> shapes;
    std::vector<Cell> cells;
    std::string texts;
    std::vector<Row> rows;

    const char* textOf(const Cell& cell) const { return texts.data() + cell.number; }
};

// What a run reads: set before any row is built and never changed after, so the building threads
// share it without locks. They hold it only as const: a non-const access to one of its implicitly
// shared Qt containers (QList::operator[], begin()) would detach it, and two threads detaching the
// same list at once free the copy the other one is reading.
struct RunInput {
    QList<QStringList> rows;
    QHash<int, SkipReason> marks; // the table's own marks, by row index
    ImportSettings settings;
    ImportRates rates;
};

class BuildTask;

// One batch being built, from queuing to taking its rows.
class Building
{
public:
    Building(std::shared_ptr<const RunInput> input, int start, int end);
    ~Building();
    Building(Building&&) noexcept;
    Building& operator=(Building&&) = delete;
    Building(const Building&) = delete;
    Building& operator=(const Building&) = delete;

    // Waits for the batch, building it here when no building thread has started it.
    BuiltBatch take();

private:
    std::unique_ptr<BuildTask> m_task;
};

} // namespace pennaro::importrun
