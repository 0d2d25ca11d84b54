/*
 * Turns the rows of a worksheet and the shared strings of a workbook into text, with two parsers
 * that parsePart creates, possibly several for one part, and feeds with elements. Starting
 * elements choose where text is collected, the end of a cell turns it into the cell's text, and
 * the end of a row stores the row. The results are then joined in the order of the parsers.
 * Parsers of one worksheet share the context, which they only read, and the atomic count of cells
 * left.
 */
#include "domain/csv/xlsx_sheet.h"

#include <QLatin1StringView>

namespace pennaro::xlsx {

using namespace Qt::StringLiterals;

QString unescapeText(QString text)
{
    qsizetype at = text.indexOf(u"_x");
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (; at >= 0; at = text.indexOf(u"_x", at + 1)) {
        // Only the full seven characters "_xHHHH_" are an escape. An underscore that closed one
        // escape cannot open the next: "_x005F_x0041_" gives "_x0041_", because 005F is the
        // underscore itself and the rest is copied as it stands.
        if (at < copied || at + 7 > text.size() || text[at + 6] != u'_')
            continue;
        bool ok = false;
        const uint code = text.sliced(at + 2, 4).toUInt(&ok, 16);
        if (!ok)
            continue;
        out += QStringView(text).sliced(copied, at - copied);
        out += QChar(char16_t(code));
        copied = at + 7;
    }
    // The text after the last escape, or all of it when no candidate was a real escape.
    out += QStringView(text).sliced(copied);
    return out;
}

namespace {

constexpr int kColumns = 16384; // A to XFD

// The zero-based column of a cell reference ("C5" → 2), or -1.
int columnOf(QStringView reference)
{
    // Letters count in base 26 with A as 1: "AB" is 1 * 26 + 2 = 28, so column 27. "XFD" gives
    // 16384 and is the last column accepted; "XFE" gives -1. Reading stops at the first character
    // that is not a letter, so the row number is ignored.
    int column = 0;
    qsizetype letters = 0;
    for (const QChar c : reference) {
        const char16_t u = c.unicode();
        int value = 0;
        if (u >= u'A' && u <= u'Z')
            value = u - u'A' + 1;
        else if (u >= u'a' && u <= u'z')
            value = u - u'a' + 1;
        else
            break;
        if (++letters > 3)
            return -1;
        column = column * 26 + value;
    }
    return letters == 0 || column > kColumns ? -1 : column - 1;
}

enum class CellType : unsigned char { number, shared, inlineText, formulaText, boolean, error, isoDate };

CellType cellTypeOf(QStringView t)
{
    if (t == u"s")
        return CellType::shared;
    if (t == u"inlineStr")
        return CellType::inlineText;
    if (t == u"str")
        return CellType::formulaText;
    if (t == u"b")
        return CellType::boolean;
    if (t == u"e")
        return CellType::error;
    if (t == u"d")
        return CellType::isoDate;
    // An unknown type is read as a number too.
    return CellType::number;
}

// Parses the rows of one piece of a worksheet. Depth counts from the row: the row is 1, a cell 2,
// its value or inline string 3, and the runs and texts of an inline string lie deeper.
class SheetParser final : public ItemParser
{
public:
    SheetParser(const QByteArray* startTag, const CellContext& context, std::atomic<qint64>& cellsLeft)
        : ItemParser("sheetData"_L1, startTag), m_context(context), m_cellsLeft(cellsLeft)
    {}

    // Moves the rows out, so it is for one call after parsing has ended.
    SheetContent take() { return std::move(m_content); }

protected:
    void start(const QXmlStreamReader& xml, int depth) override
    {
        const QStringView name = xml.name();
        if (depth == 1) {
            m_next = 0;
        } else if (depth == 2) {
            if (name == u"c")
                beginCell(xml.attributes());
        } else if (m_inCell) {
            if (depth == 3) {
                // Only the value and the inline string are collected; other children of a cell,
                // such as the source of its formula, leave the target null and their text is
                // dropped.
                if (name == u"v")
                    m_collect = &m_value;
                else if (name == u"is")
                    m_inInline = true;
            } else if (m_inInline && m_phonetic == 0) {
                // Remembers the depth of the guide so that only its own end tag ends the skipping;
                // the texts inside it would otherwise be mixed into the string.
                if (name == u"rPh")
                    m_phonetic = depth;
                else if (name == u"t")
                    m_collect = &m_inline;
            }
        }
    }

    void end(const QXmlStreamReader& xml, int depth) override
    {
        if (depth == 1) {
            endRow();
        } else if (depth == 2) {
            if (m_inCell)
                endCell();
        } else {
            // Collecting stops at each end tag below the cell, so white space between elements is
            // not picked up.
            m_collect = nullptr;
            if (depth == m_phonetic)
                m_phonetic = 0;
            else if (depth == 3 && xml.name() == u"is")
                m_inInline = false;
        }
    }

    void text(QStringView text) override
    {
        if (m_collect)
            m_collect->append(text);
    }

private:
    void beginCell(const QXmlStreamAttributes& attributes)
    {
        m_inCell = true;
        // A cell without a usable reference stands right after the one before it: after "C5" the
        // next is column 3.
        m_column = m_next;
        m_type = CellType::number;
        m_style = 0;
        for (const QXmlStreamAttribute& a : attributes) {
            const QStringView name = a.name();
            if (name == u"r") {
                if (const int column = columnOf(a.value()); column >= 0)
                    m_column = column;
            } else if (name == u"t") {
                m_type = cellTypeOf(a.value());
            } else if (name == u"s") {
                m_style = a.value().toInt();
            }
        }
    }

    QString cellText()
    {
        switch (m_type) {
        case CellType::shared: {
            // An index that is not a number or is out of range gives empty text, so the cell
            // counts as empty and the sheet is still read.
            bool ok = false;
            const int index = m_value.toInt(&ok);
            return ok && index >= 0 && index < m_context.sharedStrings.size() ? m_context.sharedStrings[index]
                                                                              : QString();
        }
        case CellType::inlineText:
            return unescapeText(m_inline.isEmpty() ? m_value : m_inline);
        case CellType::formulaText:
        case CellType::error:
            return m_value.isEmpty() ? unescapeText(m_inline) : unescapeText(m_value);
        case CellType::boolean:
            return m_value == u"1" ? u"TRUE"_s : m_value == u"0" ? u"FALSE"_s : m_value;
        case CellType::isoDate:
            return QString(m_value).replace(u'T', u' ');
        case CellType::number:
            break;
        }
        // A cell that states no type may still hold an inline string.
        if (m_value.isEmpty())
            return unescapeText(m_inline);
        // A style index outside the list falls back to a plain number.
        const NumberKind kind = m_style >= 0 && m_style < m_context.styleKinds.size()
                                    ? m_context.styleKinds[m_style]
                                    : NumberKind::number;
        return kind == NumberKind::number ? numberText(m_value)
                                          : serialText(m_value, kind, m_context.date1904);
    }

    void endCell()
    {
        QString text = cellText();
        // Empty texts are not stored, so a row never ends in an empty cell. Text for column 3 in a
        // row of length 1 first widens it to 3 and is then appended. A column already passed is
        // written in place, so cells may come in any order; those beyond the last column are
        // dropped.
        if (!text.isEmpty() && m_column >= 0 && m_column < kColumns) {
            if (m_column < m_row.size()) {
                m_row[m_column] = std::move(text);
            } else {
                m_row.resize(m_column);
                m_row.append(std::move(text));
            }
            ++m_filled;
        }
        // Empty cells advance the position too, or following cells without a reference would slide
        // to the left.
        m_next = m_column + 1;
        m_inCell = false;
        m_inInline = false;
        m_phonetic = 0;
        m_collect = nullptr;
        m_value.clear();
        m_inline.clear();
    }

    void endRow()
    {
        if (m_row.isEmpty())
            return;
        // fetch_sub returns the count before the subtraction, so a row of 20 fails when 19 are
        // left. The row is charged by its full width, because the empty cells between filled ones
        // take memory as well.
        if (m_cellsLeft.fetch_sub(m_row.size()) < m_row.size()) {
            fail(PartError::tooManyCells);
            return;
        }
        const qsizetype width = m_row.size();
        m_content.rows.append(std::move(m_row));
        m_content.filledCells += m_filled;
        m_filled = 0;
        m_row = QStringList();
        // Neighbouring rows tend to be equally wide, so the last width saves growing the next row
        // step by step.
        m_row.reserve(width);
    }

    const CellContext& m_context;
    std::atomic<qint64>& m_cellsLeft;
    SheetContent m_content;
    QStringList m_row;
    qint64 m_filled = 0;
    int m_next = 0;
    int m_column = 0;
    int m_style = 0;
    int m_phonetic = 0; // the depth of the phonetic guide being skipped, else 0
    CellType m_type = CellType::number;
    bool m_inCell = false;
    bool m_inInline = false;
    // Points to one of the two buffers below, or is null while text is to be ignored.
    QString* m_collect = nullptr;
    QString m_value;
    QString m_inline;
};

// Collects one string for each item, where depth 1 is the item itself. The texts of its runs are
// appended to each other.
class SharedStringsParser final : public ItemParser
{
public:
    explicit SharedStringsParser(const QByteArray* startTag) : ItemParser("sst"_L1, startTag) {}

    QStringList take() { return std::move(m_strings); }

protected:
    void start(const QXmlStreamReader& xml, int depth) override
    {
        if (m_phonetic != 0)
            return;
        const QStringView name = xml.name();
        if (name == u"rPh")
            m_phonetic = depth;
        else if (name == u"t")
            m_collect = true;
    }

    void end(const QXmlStreamReader&, int depth) override
    {
        m_collect = false;
        if (depth == m_phonetic)
            m_phonetic = 0;
        if (depth == 1) {
            // Stored even when empty: cells refer to strings by position, and a skipped item would
            // shift all that follow.
            m_strings.append(unescapeText(std::move(m_current)));
            m_current = QString();
        }
    }

    void text(QStringView text) override
    {
        if (m_collect)
            m_current.append(text);
    }

private:
    QStringList m_strings;
    QString m_current;
    int m_phonetic = 0;
    bool m_collect = false;
};

} // namespace

PartError readSharedStrings(ZipArchive& zip, const QString& entry, QStringList& strings,
                            const PieceOptions& options)
{
    ParsedPart parsed = parsePart(
        zip,
        entry,
        "sst"_L1,
        "si"_L1,
        [](const QByteArray* startTag) { return std::make_unique<SharedStringsParser>(startTag); },
        options);
    // What was parsed is handed over even when an error is returned, so the error must be checked
    // before the strings are used.
    strings.clear();
    for (const auto& parser : parsed.parsers)
        strings.append(static_cast<SharedStringsParser&>(*parser).take());
    return parsed.error;
}

SheetRead readWorksheet(ZipArchive& zip, const QString& entry, const CellContext& context, qint64 maxCells,
                        const PieceOptions& options)
{
    // Shared by the pieces of one reading. A parser from the start of the part begins a reading, the
    // first piece or the reading in one go after a failed cut, and so the count afresh.
    std::atomic<qint64> cellsLeft = maxCells;
    const ParserFactory make = [&context, &cellsLeft, maxCells](const QByteArray* startTag) {
        if (!startTag)
            cellsLeft = maxCells;
        return std::make_unique<SheetParser>(startTag, context, cellsLeft);
    };
    ParsedPart parsed = parsePart(zip, entry, "sheetData"_L1, "row"_L1, make, options);
    SheetRead read;
    read.error = parsed.error;
    // After an error the content stays empty, so a sheet that was read in part is not taken for a
    // whole one.
    if (read.error != PartError::none)
        return read;
    for (const auto& parser : parsed.parsers) {
        SheetContent content = static_cast<SheetParser&>(*parser).take();
        read.content.rows.append(std::move(content.rows));
        read.content.filledCells += content.filledCells;
    }
    return read;
}

} // namespace pennaro::xlsx
