#include "domain/csv/csv_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace pennaro {

namespace {

constexpr std::array<QChar, 4> kCandidates{u',', u';', u'\t', u'|'};
constexpr int kDetectionLines = 10;

bool isLineEnd(QChar c) { return c == u'\r' || c == u'\n'; }

} // namespace

// Reads one record at a time; every cell is built from slices of the text, so each character is looked
// at a constant number of times however long a cell grows. Without `keepText` a cell only records
// whether it is empty, which is all that separator detection needs.
class CsvRowReader::Records
{
public:
    Records(QStringView text, QChar separator, bool keepText = true)
        : m_text(text), m_sep(separator), m_keepText(keepText)
    {}

    bool next(QStringList& cells)
    {
        cells.clear();
        const qsizetype n = m_text.size();
        if (m_pos >= n)
            return false;
        while (true) {
            QString cell;
            if (m_pos < n && m_text[m_pos] == u'"' && !readQuoted(cell)) {
                cells.append(std::move(cell)); // unterminated quote: the rest of the text
                return true;
            }
            // Unquoted text, or stray text after a closing quote, runs to the next separator or line end.
            const qsizetype start = m_pos;
            while (m_pos < n && m_text[m_pos] != m_sep && !isLineEnd(m_text[m_pos]))
                ++m_pos;
            take(cell, m_text.sliced(start, m_pos - start));
            cells.append(std::move(cell));
            if (m_pos >= n)
                return true;
            const QChar end = m_text[m_pos++];
            if (end == m_sep)
                continue;
            if (end == u'\r' && m_pos < n && m_text[m_pos] == u'\n')
                ++m_pos;
            return true;
        }
    }

private:
    // Reads a quoted cell starting at the opening quote; false when the text ends inside the quotes.
    bool readQuoted(QString& cell)
    {
        ++m_pos;
        while (true) {
            const qsizetype quote = m_text.indexOf(u'"', m_pos);
            if (quote < 0) {
                take(cell, m_text.sliced(m_pos));
                m_pos = m_text.size();
                return false;
            }
            take(cell, m_text.sliced(m_pos, quote - m_pos));
            m_pos = quote + 1;
            if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
                take(cell, u"\"");
                ++m_pos;
                continue;
            }
            return true;
        }
    }

    void take(QString& cell, QStringView slice) const
    {
        if (m_keepText) {
            if (cell.isEmpty())
                cell = slice.toString(); // an exact-size buffer: most cells are one slice
            else
                cell.append(slice);
        } else if (cell.isEmpty() && !slice.isEmpty()) {
            cell.append(u'x');
        }
    }

    QStringView m_text;
    QChar m_sep;
    bool m_keepText;
    qsizetype m_pos = 0;
};

namespace {

using Records = CsvRowReader::Records;

bool allEmpty(const QStringList& cells)
{
    return std::all_of(cells.begin(), cells.end(), [](const QString& cell) { return cell.isEmpty(); });
}

// The separator named by a first line "sep=" plus one character, with the text after that line.
std::optional<std::pair<QChar, QStringView>> separatorLine(QStringView text)
{
    constexpr QStringView prefix = u"sep=";
    if (text.size() < prefix.size() + 1 || !text.startsWith(prefix))
        return std::nullopt;
    const QChar sep = text[prefix.size()];
    if (sep == u'"' || isLineEnd(sep))
        return std::nullopt;
    qsizetype pos = prefix.size() + 1;
    if (pos < text.size() && !isLineEnd(text[pos]))
        return std::nullopt;
    if (pos < text.size() && text[pos] == u'\r')
        ++pos;
    if (pos < text.size() && text[pos] == u'\n')
        ++pos;
    return std::pair{sep, text.sliced(pos)};
}

// Parses the first non-empty lines with each candidate. A candidate must split the first line; the
// one that gives the most lines the first line's cell count wins, then the one with more cells, then
// the earlier candidate. Comma when none splits the first line.
QChar detectSeparator(QStringView text)
{
    QChar best = u',';
    int bestConsistent = 0;
    qsizetype bestWidth = 0;
    for (const QChar candidate : kCandidates) {
        Records records(text, candidate, false);
        QStringList cells;
        qsizetype width = -1;
        int consistent = 0;
        int lines = 0;
        while (lines < kDetectionLines && records.next(cells)) {
            if (allEmpty(cells))
                continue;
            ++lines;
            if (width < 0)
                width = cells.size();
            if (cells.size() == width)
                ++consistent;
        }
        if (width < 2)
            continue;
        if (consistent > bestConsistent || (consistent == bestConsistent && width > bestWidth)) {
            best = candidate;
            bestConsistent = consistent;
            bestWidth = width;
        }
    }
    return best;
}

} // namespace

CsvRowReader::CsvRowReader(QStringView text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text = text.sliced(1);
    if (const auto line = separatorLine(text)) {
        m_separator = line->first;
        text = line->second;
    } else {
        m_separator = detectSeparator(text);
    }
    m_records = std::make_unique<Records>(text, m_separator);
}

CsvRowReader::~CsvRowReader() = default;

bool CsvRowReader::next(QStringList& cells)
{
    while (m_records->next(cells)) {
        if (!allEmpty(cells))
            return true;
    }
    return false;
}

CsvTable readCsv(QStringView text)
{
    CsvRowReader reader(text);
    CsvTable table;
    table.separator = reader.separator();
    QStringList cells;
    while (reader.next(cells)) {
        const qsizetype width = cells.size();
        table.rows.append(std::move(cells));
        cells.reserve(width); // the next record most likely has as many cells
    }
    return table;
}

} // namespace pennaro
