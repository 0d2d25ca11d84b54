#include "domain/csv/import_table.h"

#include "domain/csv/csv_mapping.h"

#include <algorithm>
#include <optional>

namespace pennaro {

namespace {

// The header is looked for among this many rows at the top of a file or a section.
constexpr int headerSearchRows = 30;

struct Block {
    QStringList headers;
    QList<QStringList> rows;
    QHash<int, SkipReason> marks;
};

struct RawTable {
    QString title;
    QList<Block> blocks;
    QList<QStringList> preamble;
};

int filledCells(const QStringList& row)
{
    return int(
        std::count_if(row.begin(), row.end(), [](const QString& c) { return !c.trimmed().isEmpty(); }));
}

bool hasDigit(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// A header row holds words, not amounts: at most one of its cells holds a digit ("Trade Time(UTC+0)").
bool mayBeHeader(const QStringList& row)
{
    if (filledCells(row) < 2)
        return false;
    int digits = 0;
    for (const QString& cell : row)
        digits += hasDigit(cell) ? 1 : 0;
    return digits <= 1;
}

QStringList trimmed(const QStringList& row)
{
    QStringList out;
    out.reserve(row.size());
    for (const QString& cell : row)
        out << cell.trimmed();
    return out;
}

bool isTitle(const QStringList& row) { return filledCells(row) == 1 && !hasDigit(row.join(QString())); }

QString firstFilled(const QStringList& row)
{
    for (const QString& cell : row)
        if (!cell.trimmed().isEmpty())
            return cell.trimmed();
    return QString();
}

// A spreadsheet's header merged over two rows: the upper row's group names ("股票") over the lower
// row's ("代號", "名稱"), a merged group's name standing over every column it spans.
QStringList joinHeaderRows(const QStringList& top, const QStringList& bottom)
{
    QStringList out;
    QString carried;
    for (qsizetype col = 0; col < std::max(top.size(), bottom.size()); ++col) {
        const QString upper = col < top.size() ? top.at(col).trimmed() : QString();
        const QString lower = col < bottom.size() ? bottom.at(col).trimmed() : QString();
        QString group = upper;
        if (upper.isEmpty() && !lower.isEmpty() && !carried.isEmpty())
            group = carried;
        carried = !upper.isEmpty() && !lower.isEmpty()
                      ? upper
                      : (upper.isEmpty() && !lower.isEmpty() ? carried : QString());
        if (group.isEmpty() || lower.startsWith(group))
            out << lower;
        else if (lower.isEmpty())
            out << group;
        else
            out << group + (group.back().unicode() >= 0x2E80 ? QString() : QStringLiteral(" ")) + lower;
    }
    return out;
}

bool secondHeaderRow(const QStringList& header, const QStringList& next)
{
    if (filledCells(next) < 2 || std::any_of(next.begin(), next.end(), hasDigit))
        return false;
    for (qsizetype col = 0; col < next.size(); ++col)
        if (!next.at(col).trimmed().isEmpty() && (col >= header.size() || header.at(col).trimmed().isEmpty()))
            return headerWordCount(next) >= 1;
    return false;
}

// The index of the header among the first rows: the first row whose cells are mostly header words
// (a report's first table comes before its others), else the row with the most; none when no row has
// two.
std::optional<int> headerIndex(const QList<QStringList>& rows, int from)
{
    std::optional<int> best;
    int bestScore = 1;
    for (int i = from; i < std::min<int>(int(rows.size()), from + headerSearchRows); ++i) {
        if (!mayBeHeader(rows.at(i)))
            continue;
        const int score = headerWordCount(rows.at(i));
        if (score >= 3 && score * 10 >= filledCells(rows.at(i)) * 6)
            return i;
        if (score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

// Every line starts with a section name and a record type ("Trades,Data,…"), or with a record type
// and a section code ("DATA","TRNT",…).
enum class Sections { none, nameThenType, typeThenName };

Sections sectionsOf(const QList<QStringList>& grid)
{
    int nameThenType = 0, typeThenName = 0;
    for (const QStringList& row : grid) {
        if (row.size() < 2)
            continue;
        const QString second = row.at(1).trimmed().toLower();
        const QString first = row.at(0).trimmed().toUpper();
        if (!row.at(0).trimmed().isEmpty() &&
            (second == u"header" || second == u"data" || second == u"subtotal" || second == u"total" ||
             second == u"notes"))
            ++nameThenType;
        if (first == u"HEADER" || first == u"DATA" || first == u"BOF" || first == u"EOF" || first == u"BOA" ||
            first == u"EOA" || first == u"BOS" || first == u"EOS" || first == u"TRAILER")
            ++typeThenName;
    }
    const qsizetype needed = std::max<qsizetype>(2, grid.size() * 6 / 10);
    if (nameThenType >= needed)
        return Sections::nameThenType;
    if (typeThenName >= needed)
        return Sections::typeThenName;
    return Sections::none;
}

QList<RawTable> splitSections(const QList<QStringList>& grid, Sections kind)
{
    QList<RawTable> tables;
    QHash<QString, int> bySection;
    for (const QStringList& row : grid) {
        if (row.size() < 2)
            continue;
        const bool nameFirst = kind == Sections::nameThenType;
        const QString section = (nameFirst ? row.at(0) : row.at(1)).trimmed();
        const QString type = (nameFirst ? row.at(1) : row.at(0)).trimmed().toLower();
        const QStringList cells = row.mid(2);
        if (type == u"header") {
            auto found = bySection.constFind(section);
            if (found == bySection.cend()) {
                found = bySection.insert(section, int(tables.size()));
                tables.append(RawTable{section, {}, {}});
            }
            tables[found.value()].blocks.append(Block{trimmed(cells), {}, {}});
            continue;
        }
        const auto found = bySection.constFind(section);
        if (found == bySection.cend() || tables[found.value()].blocks.isEmpty())
            continue;
        Block& block = tables[found.value()].blocks.last();
        if (type == u"data") {
            block.rows.append(cells);
        } else if (type == u"subtotal" || type == u"total") {
            block.marks.insert(int(block.rows.size()), SkipReason::total);
            block.rows.append(cells);
        }
    }
    return tables;
}

// A plain file: the first header by its words, and every later header row (of other columns) the start
// of another table, the title line above it naming it.
QList<RawTable> splitPlain(const QList<QStringList>& grid)
{
    QList<RawTable> tables;
    if (grid.isEmpty())
        return tables;
    const int first = headerIndex(grid, 0).value_or(0);
    RawTable table;
    table.preamble = grid.mid(0, first);
    if (!table.preamble.isEmpty() && isTitle(table.preamble.last()))
        table.title = firstFilled(table.preamble.last());
    Block block{trimmed(grid.at(first)), {}, {}};
    int next = first + 1;
    if (next < grid.size() && secondHeaderRow(grid.at(first), grid.at(next)))
        block.headers = trimmed(joinHeaderRows(grid.at(first), grid.at(next++)));
    for (int i = next; i < grid.size(); ++i) {
        const QStringList& row = grid.at(i);
        if (!mayBeHeader(row)) {
            block.rows.append(row);
            continue;
        }
        const QStringList cells = trimmed(row);
        if (cells == block.headers)
            continue; // the header again, as a long spreadsheet repeats it on every page
        if (headerWordCount(row) < std::max(2, filledCells(row) / 2)) {
            block.rows.append(row);
            continue;
        }
        // A table of other columns starts here; a title line above it is its name.
        QString title;
        if (!block.rows.isEmpty() && isTitle(block.rows.last())) {
            title = firstFilled(block.rows.last());
            block.rows.removeLast();
        }
        table.blocks.append(std::move(block));
        tables.append(std::move(table));
        table = RawTable{title, {}, {}};
        block = Block{cells, {}, {}};
    }
    table.blocks.append(std::move(block));
    tables.append(std::move(table));
    return tables;
}

// How much a table's columns look like trades: its guessed fields, round-trip columns above all, and
// a title that names trades or closed positions.
int tradeScore(const RawTable& table)
{
    if (table.blocks.isEmpty())
        return -1000;
    const Block& block = table.blocks.first();
    int rows = 0;
    for (const Block& b : table.blocks)
        rows += int(b.rows.size());
    if (rows == 0)
        return -100;
    const CsvMappingResult guess = guessCsvMapping(block.headers, block.rows.mid(0, 20));
    auto has = [&](QStringView field) { return guess.columnOf(field).has_value(); };
    int score = 3 * has(CsvField::datetime) + 3 * has(CsvField::symbol) + 2 * has(CsvField::quantity) +
                2 * has(CsvField::price) + 2 * has(CsvField::realizedPnl) + has(CsvField::side) +
                has(CsvField::fee) + has(CsvField::orderId);
    if (has(CsvField::entry) && has(CsvField::exit))
        score += 4;
    const QString title = normHeader(table.title);
    if (title.contains(u"trade") || title.contains(u"transaction") || title.contains(u"成交") ||
        title.contains(u"交易") || title.contains(u"closed") ||
        (title.contains(u"position") && !title.contains(u"open")))
        score += 2;
    if (title.contains(u"order") || title.contains(u"委託"))
        score -= 2;
    return score;
}

// Rows of a later block laid out in the first block's columns: a column of the same header, else the
// column that the block's own guess gives the same field.
QStringList relay(const QStringList& row, const Block& from, const Block& to,
                  const CsvMappingResult& fromGuess, const CsvMappingResult& toGuess)
{
    QStringList out(to.headers.size());
    for (int col = 0; col < to.headers.size(); ++col) {
        int source = from.headers.indexOf(to.headers.at(col));
        if (source < 0) {
            for (auto it = toGuess.mapping.cbegin(); it != toGuess.mapping.cend(); ++it)
                if (it.value() == col)
                    source = fromGuess.mapping.value(it.key(), -1);
        }
        if (source >= 0 && source < row.size())
            out[col] = row.at(source);
    }
    return out;
}

bool blankAt(const QStringList& row, std::optional<int> column)
{
    return !column || *column >= row.size() || row.at(*column).trimmed().isEmpty();
}

// Fill rows below an order row leave its symbol and side blank: they are that order's, and take them
// from the row above.
void fillContinuations(ImportTable& table, const CsvMappingResult& guess)
{
    const auto symbol = guess.columnOf(CsvField::symbol);
    if (!symbol)
        return;
    const auto side = guess.columnOf(CsvField::side);
    const auto quantity = guess.columnOf(CsvField::quantity);
    const auto price = guess.columnOf(CsvField::price);
    const QList<std::optional<int>> carried{
        symbol, side, guess.columnOf(CsvField::assetClass), guess.columnOf(CsvField::currency)};
    std::optional<int> order; // the last row that named its symbol
    for (int i = 0; i < table.rows.size(); ++i) {
        const QStringList& row = table.rows.at(i);
        if (!blankAt(row, symbol)) {
            order = i;
            continue;
        }
        const bool fill = !blankAt(row, quantity) || !blankAt(row, price);
        if (!order || !fill || !blankAt(row, side) || table.marks.contains(i))
            continue;
        const QStringList from = table.rows.at(*order);
        QStringList& to = table.rows[i];
        for (const std::optional<int>& column : carried) {
            if (!column || *column >= from.size())
                continue;
            while (to.size() <= *column)
                to.append(QString());
            if (to.at(*column).trimmed().isEmpty())
                to[*column] = from.at(*column);
        }
    }
}

ImportTable flatten(RawTable table, int tableCount)
{
    ImportTable out;
    out.title = table.title;
    out.preamble = std::move(table.preamble);
    out.tables = tableCount;
    if (table.blocks.isEmpty())
        return out;
    const Block& main = table.blocks.first();
    out.headers = main.headers;
    const CsvMappingResult mainGuess = guessCsvMapping(main.headers, main.rows.mid(0, 20));
    for (qsizetype b = 0; b < table.blocks.size(); ++b) {
        const Block& block = table.blocks.at(b);
        const int offset = int(out.rows.size());
        for (auto it = block.marks.cbegin(); it != block.marks.cend(); ++it)
            out.marks.insert(offset + it.key(), it.value());
        if (b == 0) {
            out.rows += block.rows;
            continue;
        }
        const CsvMappingResult guess = guessCsvMapping(block.headers, block.rows.mid(0, 20));
        for (const QStringList& row : block.rows)
            out.rows.append(block.headers == main.headers ? row : relay(row, block, main, guess, mainGuess));
    }
    fillContinuations(out, mainGuess);
    return out;
}

} // namespace

ImportTable findTradeTable(const QList<QStringList>& grid)
{
    const Sections kind = sectionsOf(grid);
    QList<RawTable> tables = kind == Sections::none ? splitPlain(grid) : splitSections(grid, kind);
    if (tables.isEmpty())
        return {};
    qsizetype best = 0;
    if (tables.size() > 1) {
        int bestScore = tradeScore(tables.first());
        for (qsizetype i = 1; i < tables.size(); ++i) {
            const int score = tradeScore(tables.at(i));
            if (score > bestScore) {
                best = i;
                bestScore = score;
            }
        }
    }
    const int count = int(tables.size());
    return flatten(std::move(tables[best]), count);
}

} // namespace pennaro
