/*
 * Reads the tables of an HTML page into the rows of a SheetGrid. The bytes are decoded by the
 * charset the page declares, then PageReader goes through the text once, tag by tag, with a stack
 * of open tables whose innermost one receives the text. All tables add to one shared row list, in
 * the order their rows open. Opening a cell or row closes the one before it, and closing a table
 * closes its row and cell, so pages with missing end tags are read as well.
 */
#include "domain/csv/html_table_reader.h"

#include "domain/csv/text_decoding.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <vector>

namespace pennaro {

using namespace Qt::StringLiterals;

QByteArray declaredCharset(QByteArrayView bytes)
{
    // Only the first 4096 bytes are searched, in lower case, so callers can compare the name
    // directly. The result is empty when no meta tag there names a charset.
    const QByteArray head = bytes.first(std::min<qsizetype>(bytes.size(), 4096)).toByteArray().toLower();
    for (qsizetype at = head.indexOf("<meta"); at >= 0; at = head.indexOf("<meta", at + 1)) {
        const qsizetype end = head.indexOf('>', at);
        const QByteArray tag = head.mid(at, end < 0 ? -1 : end - at);
        // Searching the whole tag finds both charset="big5" and content="text/html; charset=big5".
        const qsizetype charset = tag.indexOf("charset");
        if (charset < 0)
            continue;
        qsizetype i = charset + 7;
        while (i < tag.size() && (tag[i] == ' ' || tag[i] == '=' || tag[i] == '"' || tag[i] == '\''))
            ++i;
        qsizetype j = i;
        while (j < tag.size() &&
               (std::isalnum(static_cast<unsigned char>(tag[j])) || tag[j] == '-' || tag[j] == '_'))
            ++j;
        if (j > i)
            return tag.mid(i, j - i);
    }
    return {};
}

namespace {

// The page as text, in the charset it declares; without one, as any imported text is decoded.
DecodedText decodePage(QByteArrayView bytes)
{
    const QByteArray charset = declaredCharset(bytes);
    if (charset.isEmpty())
        return decodeText(bytes);
    // The usual names of Big5 are caught first and go to the decoder shared with other imports;
    // only names not handled here are put to QStringDecoder.
    if (charset.startsWith("big5") || charset == "x-big5" || charset == "cp950" || charset == "ms950" ||
        charset == "windows-950")
        return decodeTextAs(bytes, TextEncoding::big5);
    if (charset == "utf-8" || charset == "utf8")
        return decodeTextAs(bytes, TextEncoding::utf8);
    QStringDecoder decoder(charset.constData());
    if (decoder.isValid())
        return {decoder.decode(bytes), TextEncoding::utf8};
    // A name Qt does not know is treated as if none had been declared.
    return decodeText(bytes);
}

// Counts the cells of all tables together, including blank ones that only fill a row up to a later
// text, since those take memory too.
constexpr qint64 kMaxCells = 20'000'000;
// Bounds how far colspans can push a row to the right.
constexpr int kMaxColumns = 16384;

// Keys are lower case because appendText lowers the name before the lookup. The space entities
// give a plain space, so tidy can merge them.
const QHash<QString, char16_t>& namedEntities()
{
    static const QHash<QString, char16_t> entities{
        {u"amp"_s, u'&'},      {u"lt"_s, u'<'},       {u"gt"_s, u'>'},      {u"quot"_s, u'"'},
        {u"apos"_s, u'\''},    {u"nbsp"_s, u' '},     {u"ensp"_s, u' '},    {u"emsp"_s, u' '},
        {u"thinsp"_s, u' '},   {u"yen"_s, 0x00A5},    {u"cent"_s, 0x00A2},  {u"pound"_s, 0x00A3},
        {u"euro"_s, 0x20AC},   {u"copy"_s, 0x00A9},   {u"reg"_s, 0x00AE},   {u"middot"_s, 0x00B7},
        {u"times"_s, 0x00D7},  {u"divide"_s, 0x00F7}, {u"ndash"_s, 0x2013}, {u"mdash"_s, 0x2014},
        {u"lsquo"_s, 0x2018},  {u"rsquo"_s, 0x2019},  {u"ldquo"_s, 0x201C}, {u"rdquo"_s, 0x201D},
        {u"hellip"_s, 0x2026}, {u"minus"_s, 0x2212},  {u"deg"_s, 0x00B0},   {u"plusmn"_s, 0x00B1},
    };
    return entities;
}

// Text between tags with its character references resolved; any white space becomes a space.
void appendText(QString& out, QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'&') {
            // References are short: only the next few characters can end one.
            const qsizetype near = text.sliced(i + 1, std::min<qsizetype>(12, n - i - 1)).indexOf(u';');
            const qsizetype semicolon = near < 0 ? -1 : i + 1 + near;
            if (semicolon > i + 1) {
                const QStringView name = text.sliced(i + 1, semicolon - i - 1);
                if (name.startsWith(u'#')) {
                    bool ok = false;
                    const uint code = name.startsWith(u"#x", Qt::CaseInsensitive)
                                          ? name.sliced(2).toUInt(&ok, 16)
                                          : name.sliced(1).toUInt(&ok);
                    // Zero, surrogate halves and numbers past the last code point name no
                    // character, so such a reference stays in the text as written.
                    if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                        const char32_t wide = code;
                        // The no-break space becomes a plain one for tidy. Code points above
                        // 0xFFFF come out as two QChars, hence fromUcs4.
                        out += code == 0xA0 ? QString(u' ') : QString::fromUcs4(&wide, 1);
                        // The loop's own step then moves past the semicolon.
                        i = semicolon;
                        continue;
                    }
                } else if (const auto it = namedEntities().constFind(name.toString().toLower());
                           it != namedEntities().constEnd()) {
                    out += QChar(it.value());
                    i = semicolon;
                    continue;
                }
            }
        }
        // An "&" that starts no known reference also ends up here and is kept, with the characters
        // after it read as usual.
        out += c.isSpace() ? QChar(u' ') : c;
    }
}

// Runs of spaces made one, and none at either end.
QString tidy(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool space = false;
    for (const QChar c : text) {
        if (c == u' ') {
            // A space is only remembered here and written when another character follows, which
            // drops it at the end; at the start `out` is still empty. "  a  b " becomes "a b".
            space = !out.isEmpty();
            continue;
        }
        if (space)
            out += u' ';
        space = false;
        out += c;
    }
    return out;
}

// Walks the page and collects rows. It keeps only a view, so the page text must outlive the
// reader, and read() has to run before the results are asked for.
class PageReader
{
public:
    explicit PageReader(QStringView page) : m_page(page) {}

    // False means the cell limit was passed. Text outside an open cell is dropped.
    bool read()
    {
        const qsizetype n = m_page.size();
        qsizetype pos = 0;
        while (pos < n && !m_tooLarge) {
            const qsizetype open = m_page.indexOf(u'<', pos);
            const qsizetype textEnd = open < 0 ? n : open;
            if (textEnd > pos && cell())
                appendText(cell()->text, m_page.sliced(pos, textEnd - pos));
            if (open < 0)
                break;
            pos = tag(open);
        }
        // A page that breaks off still gets its last cell and row stored.
        while (!m_tables.empty())
            closeTable();
        return !m_tooLarge;
    }

    bool sawTable() const { return m_sawTable; }
    // Leaves out rows without any text and moves the others out, so it is good for one call.
    QList<QStringList> takeRows()
    {
        QList<QStringList> rows;
        for (QStringList& row : m_rows)
            if (!row.isEmpty())
                rows.append(std::move(row));
        return rows;
    }

private:
    struct Cell {
        QString text;
        int column = 0;
        int columns = 1;
        int rowsDown = 1;
    };
    struct Table {
        qsizetype row = -1;        // index of the open row in m_rows, -1 between rows
        int column = 0;            // the next free column of the open row
        std::vector<int> spanLeft; // by column: later rows a cell above still covers
        std::vector<bool> covered; // by column: covered in the open row by a cell above
        bool cellOpen = false;
        Cell cell;
    };

    // The open cell of the innermost table, or null. While a nested table is open the outer cell
    // receives nothing; it goes on once the inner table is closed. The pointer is good only until
    // a table is pushed or popped.
    Cell* cell() { return !m_tables.empty() && m_tables.back().cellOpen ? &m_tables.back().cell : nullptr; }

    // Reads the tag at `open` and returns where the text after it starts.
    qsizetype tag(qsizetype open)
    {
        const qsizetype n = m_page.size();
        const QStringView rest = m_page.sliced(open);
        if (rest.startsWith(u"<!--")) {
            // A comment that never ends takes the rest of the page with it.
            const qsizetype end = m_page.indexOf(u"-->", open + 4);
            return end < 0 ? n : end + 3;
        }
        if (rest.startsWith(u"<!") || rest.startsWith(u"<?")) {
            const qsizetype end = m_page.indexOf(u'>', open);
            return end < 0 ? n : end + 1;
        }
        qsizetype i = open + 1;
        const bool closing = i < n && m_page[i] == u'/';
        if (closing)
            ++i;
        const qsizetype nameStart = i;
        // The colon keeps prefixed names such as o:p in one piece, so they are not mistaken for a
        // p tag.
        while (i < n && (m_page[i].isLetterOrNumber() || m_page[i] == u':'))
            ++i;
        if (i == nameStart) { // a "<" that opens no tag is text
            if (cell())
                cell()->text += u'<';
            // Only the "<" is consumed; the characters after it are read as ordinary text.
            return open + 1;
        }
        const QString name = m_page.sliced(nameStart, i - nameStart).toString().toLower();
        // Attributes run to the first ">" outside a quoted value (a quote opens one only after "=").
        const qsizetype attributesStart = i;
        QChar quote;
        QChar last;
        for (; i < n; ++i) {
            const QChar c = m_page[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if ((c == u'"' || c == u'\'') && last == u'=') {
                quote = c;
            } else if (c == u'>') {
                break;
            }
            if (!c.isSpace())
                last = c;
        }
        const QStringView attributes = m_page.sliced(attributesStart, i - attributesStart);
        const qsizetype after = i < n ? i + 1 : n;
        if (closing)
            closeTag(name);
        else
            openTag(name, attributes);
        // Script and style contents are jumped over, because a "<" in them would be read as a tag.
        // The position returned is that of the end tag, which is then read normally.
        if (!closing && (name == u"script" || name == u"style")) {
            const qsizetype end = m_page.indexOf(QString(u"</"_s + name), after, Qt::CaseInsensitive);
            return end < 0 ? n : end;
        }
        return after;
    }

    static int number(QStringView attributes, QStringView name, int fallback, int most)
    {
        const qsizetype at = attributes.indexOf(name, 0, Qt::CaseInsensitive);
        if (at < 0)
            return fallback;
        qsizetype i = at + name.size();
        while (i < attributes.size() && (attributes[i] == u' ' || attributes[i] == u'=' ||
                                         attributes[i] == u'"' || attributes[i] == u'\''))
            ++i;
        qsizetype j = i;
        while (j < attributes.size() && attributes[j].isDigit())
            ++j;
        bool ok = false;
        const int value = attributes.sliced(i, j - i).toInt(&ok);
        // A missing, zero or unreadable number gives the fallback, and a larger one is cut to
        // `most`, so a span is always at least 1.
        return ok && value >= 1 ? std::min(value, most) : fallback;
    }

    void openTag(const QString& name, QStringView attributes)
    {
        if (name == u"table") {
            m_sawTable = true;
            // The new table goes on top of the stack even inside an open cell, which stays open
            // below it.
            m_tables.emplace_back();
        } else if (m_tables.empty()) {
            return;
        } else if (name == u"tr") {
            openRow();
        } else if (name == u"td" || name == u"th") {
            closeCell();
            // A cell without a tr before it opens its own row, so an open cell always has a row to
            // be written to.
            if (m_tables.back().row < 0)
                openRow();
            Table& t = m_tables.back();
            // Columns taken by a rowspan from above are stepped over, so the cell lands under its
            // proper header.
            while (t.column < int(t.covered.size()) && t.covered[t.column])
                ++t.column;
            t.cellOpen = true;
            t.cell = Cell{QString(),
                          t.column,
                          number(attributes, u"colspan", 1, 1000),
                          number(attributes, u"rowspan", 1, 65534)};
        } else if (cell() && (name == u"br" || name == u"p" || name == u"div" || name == u"li")) {
            // Keeps words on both sides of a line break or block apart: "a<br>b" becomes "a b".
            cell()->text += u' ';
        }
    }

    void closeTag(const QString& name)
    {
        if (m_tables.empty())
            return;
        if (name == u"table")
            closeTable();
        else if (name == u"tr")
            closeRow();
        else if (name == u"td" || name == u"th")
            closeCell();
        else if (cell() && (name == u"p" || name == u"div" || name == u"li"))
            cell()->text += u' ';
    }

    void openRow()
    {
        closeRow();
        Table& t = m_tables.back();
        // An index instead of a reference, because nested tables append to m_rows while this row
        // is still open.
        t.row = m_rows.size();
        m_rows.append(QStringList());
        t.column = 0;
        t.covered.assign(t.spanLeft.size(), false);
        // Uses up one row of each span. A rowspan of 3 leaves 2 in spanLeft: the next row is
        // covered and leaves 1, the one after leaves 0, and then the column is free again.
        for (std::size_t c = 0; c < t.spanLeft.size(); ++c) {
            if (t.spanLeft[c] > 0) {
                t.covered[c] = true;
                --t.spanLeft[c];
            }
        }
    }

    // Stores the open cell, if there is one, and moves the row on past its columns. Its text goes
    // into the first column of a colspan; the others stay blank.
    void closeCell()
    {
        Table& t = m_tables.back();
        if (!t.cellOpen)
            return;
        t.cellOpen = false;
        const Cell& c = t.cell;
        // A span is cut at the column limit, and a cell that starts at the limit is dropped.
        const int columns = std::min(c.columns, kMaxColumns - c.column);
        if (columns <= 0)
            return;
        const QString text = tidy(c.text);
        QStringList& row = m_rows[t.row];
        // Empty cells do not lengthen the row, so a row without text stays empty and takeRows can
        // leave it out.
        if (!text.isEmpty()) {
            if (c.column >= row.size()) {
                // Counts the filler cells as well: a text for column 3 in a row of length 1 adds
                // 3, two blanks and the text.
                m_cells += c.column + 1 - row.size();
                row.resize(c.column);
                row.append(text);
            } else {
                row[c.column] = text;
            }
        }
        if (c.rowsDown > 1) {
            // Both lists must keep the same length, since openRow uses one index for the two.
            if (t.spanLeft.size() < std::size_t(c.column + columns)) {
                t.spanLeft.resize(std::size_t(c.column + columns), 0);
                t.covered.resize(t.spanLeft.size(), false);
            }
            for (int k = c.column; k < c.column + columns; ++k)
                t.spanLeft[std::size_t(k)] = std::max(t.spanLeft[std::size_t(k)], c.rowsDown - 1);
        }
        t.column = c.column + columns;
        if (m_cells > kMaxCells)
            m_tooLarge = true;
    }

    void closeRow()
    {
        Table& t = m_tables.back();
        // The cell must be closed before the row index is reset, because closeCell writes to
        // m_rows[t.row].
        closeCell();
        t.row = -1;
    }

    void closeTable()
    {
        // Needs an open table. Once it is popped, its spans are gone and the cell around it, if
        // any, receives text again.
        closeRow();
        m_tables.pop_back();
    }

    QStringView m_page;
    QList<QStringList> m_rows;
    std::vector<Table> m_tables; // the open tables, innermost last
    qint64 m_cells = 0;
    bool m_sawTable = false;
    bool m_tooLarge = false;
};

} // namespace

SheetGrid readHtmlTable(QByteArrayView bytes)
{
    const DecodedText decoded = decodePage(bytes);
    SheetGrid grid;
    // Set before the checks, so the grid names the encoding even when it carries an error.
    grid.encoding = decoded.encoding;
    // The reader looks into decoded.text, which therefore has to stay alive until the rows are
    // taken.
    PageReader reader(decoded.text);
    if (!reader.read()) {
        grid.error = u"網頁格式的試算表儲存格超過 2,000 萬格，無法匯入"_s;
        return grid;
    }
    // Only a page without any table tag is an error; tables without text give a grid with no rows
    // and no error.
    if (!reader.sawTable()) {
        grid.error = u"這個網頁格式的檔案（.xls）裡沒有表格，無法匯入"_s;
        return grid;
    }
    grid.rows = reader.takeRows();
    return grid;
}

} // namespace pennaro
