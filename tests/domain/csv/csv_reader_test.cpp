/*
 * Checks the way of a broker export from raw bytes to rows of cells. decodeText picks an encoding
 * and gives text, readCsv finds the separator and splits that text, and guessCsvMapping assigns
 * columns to fields from the header row and some rows after it. importSourceFromBytes goes from
 * bytes to grid in one call and also reports what is not text or cannot be read. The tests share
 * nothing but two Big5 constants, and those that need a Big5 decoder skip where there is none.
 */
#include "domain/csv/csv_reader.h"
#include "domain/csv/csv_mapping.h"
#include "domain/csv/import_source.h"
#include "domain/csv/code_page_950.h"
#include "domain/csv/text_decoding.h"

#include <gtest/gtest.h>

#include <QFile>

#include <string>
#include <vector>

namespace pennaro {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Standard containers of UTF-8 strings let gtest print the cells when a comparison fails.
Rows toStd(const QList<QStringList>& rows)
{
    Rows out;
    for (const QStringList& row : rows) {
        std::vector<std::string> cells;
        for (const QString& cell : row)
            cells.push_back(cell.toStdString());
        out.push_back(std::move(cells));
    }
    return out;
}

// Appends value by value, so 0x00 is kept where a C string would end. The list holds unsigned char
// because values over 0x7F, such as 0xFF, may not be narrowed to a signed char inside braces.
QByteArray bytes(std::initializer_list<unsigned char> list)
{
    QByteArray out;
    for (const unsigned char b : list)
        out.append(static_cast<char>(b));
    return out;
}

struct ReadCase {
    const char* name;
    // Ends at its first NUL, so a case cannot hold U+0000; the binary test further down covers
    // such input.
    const char16_t* text;
    char16_t separator;
    Rows rows;
};

TEST(ReadCsv, SeparatorsQuotingAndLineEnds)
{
    // Only cells of length zero count as empty here: of the lines "a,b", "", ",", two quoted empty
    // cells, " , " and "1,2", three rows remain, and the one with spaces is among them. Four
    // quotes in a row are one cell holding a single quote: the outer two enclose it, the inner two
    // are a doubled quote.
    const ReadCase cases[] = {
        {"comma and LF", u"a,b\n1,2", u',', {{"a", "b"}, {"1", "2"}}},
        {"semicolon with decimal commas and CR LF",
         u"Datum;Preis;Menge\r\n05.01.2024;1,5;3\r\n06.01.2024;10,25;4\r\n",
         u';',
         {{"Datum", "Preis", "Menge"}, {"05.01.2024", "1,5", "3"}, {"06.01.2024", "10,25", "4"}}},
        {"tab and bare CR", u"a\tb\rc\td\r", u'\t', {{"a", "b"}, {"c", "d"}}},
        {"vertical bar", u"a|b|c\n1|2|3\n", u'|', {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"quoted commas do not decide", u"\"a,b\";c\n\"1,2\";3", u';', {{"a,b", "c"}, {"1,2", "3"}}},
        {"sep line wins over detection",
         u"sep=;\r\na,b;c,d\r\n1,2;3,4",
         u';',
         {{"a,b", "c,d"}, {"1,2", "3,4"}}},
        {"sep line after a byte-order mark", u"\uFEFFsep=|\na|b", u'|', {{"a", "b"}}},
        {"longer first line is not a sep line", u"sep=;;\na;b", u';', {{"sep=", "", ""}, {"a", "b"}}},
        {"nothing to decide gives comma", u"single\nvalue", u',', {{"single"}, {"value"}}},
        {"empty text", u"", u',', {}},
        {"doubled quotes", u"\"say \"\"hi\"\"\",\"\"\"\"\n", u',', {{"say \"hi\"", "\""}}},
        {"line ends inside quotes are kept", u"\"line1\r\nline2\",x\n", u',', {{"line1\r\nline2", "x"}}},
        {"lines of empty cells dropped, blank cells kept",
         u"a,b\n\n,\n\"\",\"\"\r\n , \n1,2\n",
         u',',
         {{"a", "b"}, {" ", " "}, {"1", "2"}}},
        {"cells stay untouched text",
         u"h1,h2,h3\n007,1e3, 12 ",
         u',',
         {{"h1", "h2", "h3"}, {"007", "1e3", " 12 "}}},
        {"ragged rows kept as they are",
         u"a,b,c\n1\n1,2,3,4\n",
         u',',
         {{"a", "b", "c"}, {"1"}, {"1", "2", "3", "4"}}},
        {"trailing separator gives an empty cell", u"a,b,\nx,y,", u',', {{"a", "b", ""}, {"x", "y", ""}}},
        {"quote inside an unquoted cell is literal", u"ab\"c,d\n", u',', {{"ab\"c", "d"}}},
        {"text after a closing quote is kept", u"\"ab\"c,d\n", u',', {{"abc", "d"}}},
        {"unterminated quote takes the rest of the text",
         u"a,b\n1,\"open\nrest,of\r\nfile",
         u',',
         {{"a", "b"}, {"1", "open\nrest,of\r\nfile"}}},
        {"unterminated quote at the very end", u"a,\"", u',', {{"a", ""}}},
    };
    for (const ReadCase& c : cases) {
        // All cases share the same two checks, so the name is what tells a failing case from the
        // others.
        SCOPED_TRACE(c.name);
        const CsvTable table = readCsv(QString::fromUtf16(c.text));
        EXPECT_EQ(table.separator, QChar(c.separator));
        EXPECT_EQ(toStd(table.rows), c.rows);
    }
}

TEST(ReadCsv, DetectionLooksAtTheFirstTenLinesOnly)
{
    // Ten consistent comma lines decide before the semicolon lines that follow them.
    QString text = "a,b;c\n";
    // Together with the opening line these make ten lines of one comma each; only the first has a
    // semicolon too.
    for (int i = 0; i < 9; ++i)
        text += "1,2\n";
    // These lines hold two semicolons and one comma each and outnumber the first ten by two to
    // one, so counting over the whole text would favour the semicolon.
    for (int i = 0; i < 20; ++i)
        text += "x;y;z,w\n";
    EXPECT_EQ(readCsv(text).separator, QChar(u','));
}

// No time is measured. The sizes do the work: a reader that copies or rescans the rest of the text
// for each cell, quote or line would make this test run very long.
TEST(ReadCsv, HugeInputStaysLinear)
{
    const QString bigCell(10 * 1024 * 1024, u'x');
    // Three quotes follow the first big cell: two are a doubled quote and give one literal quote,
    // the third closes the cell. Hence its size is that of bigCell plus 1.
    const CsvTable oneCell = readCsv(QString("h1,h2\n\"") + bigCell + "\"\"\"," + bigCell + "\n");
    // ASSERT rather than EXPECT, as the lines below index into the rows.
    ASSERT_EQ(oneCell.rows.size(), 2);
    EXPECT_EQ(oneCell.rows[1][0].size(), bigCell.size() + 1);
    EXPECT_EQ(oneCell.rows[1][1].size(), bigCell.size());

    // The quote is never closed, so the cell must run to the end of the text without losing a
    // character.
    const CsvTable unterminated = readCsv(QString("h\n\"") + bigCell);
    ASSERT_EQ(unterminated.rows.size(), 2);
    EXPECT_EQ(unterminated.rows[1][0].size(), bigCell.size());

    QString lines = "date,symbol,qty\r\n";
    // The quoted comma must not split the cell: each line gives three cells, not four. With the
    // header that makes 100001 rows, the last one numbered 99999.
    for (int i = 0; i < 100000; ++i)
        lines += QString::number(i) + ",\"BT,C\",1\r\n";
    const CsvTable many = readCsv(lines);
    ASSERT_EQ(many.rows.size(), 100001);
    EXPECT_EQ(many.rows.last(), (QStringList{"99999", "BT,C", "1"}));
}

TEST(ReadCsv, BinaryBytesNeverCrash)
{
    QByteArray noise;
    // A fixed seed gives the same noise on each run, so a failure can be repeated. The arithmetic
    // is unsigned because its overflow wraps by definition, and the byte comes from bit 16 upwards
    // because the low bits of such a generator repeat after a short cycle.
    unsigned state = 12345;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1103515245u + 12345u;
        noise.append(static_cast<char>(state >> 16));
    }
    // Besides the noise: NUL bytes, kept by the explicit length 5; a UTF-16 mark followed by half
    // a code unit; and no bytes at all.
    for (const QByteArray& data :
         {noise, QByteArray("\0\0\0,\0", 5), bytes({0xFF, 0xFE, 0x00}), QByteArray()}) {
        const CsvTable table = readCsv(decodeText(data).text);
        // first() needs a row, and empty input gives none.
        if (!table.rows.isEmpty()) {
            const CsvMappingResult guess = guessCsvMapping(table.rows.first(), table.rows.mid(1, 20));
            // Whatever columns are guessed from noise, the two fields must be mapped together or
            // not at all. In the broker file below both point to column 3.
            EXPECT_EQ(guess.mapping.contains("side"), guess.mapping.contains("direction"));
        }
    }
}

// "成交日期,股票代號,買賣別,成交股數,成交價" as a Taiwanese broker writes it, in Big5.
const QByteArray kBig5Header =
    bytes({0xa6, 0xa8, 0xa5, 0xe6, 0xa4, 0xe9, 0xb4, 0xc1, 0x2c, 0xaa, 0xd1, 0xb2, 0xbc, 0xa5,
           0x4e, 0xb8, 0xb9, 0x2c, 0xb6, 0x52, 0xbd, 0xe6, 0xa7, 0x4f, 0x2c, 0xa6, 0xa8, 0xa5,
           0xe6, 0xaa, 0xd1, 0xbc, 0xc6, 0x2c, 0xa6, 0xa8, 0xa5, 0xe6, 0xbb, 0xf9});
// The same 22 characters that kBig5Header holds in 40 bytes: two bytes for each of the 18 Chinese
// characters and one for each comma.
const QString kBig5HeaderText = QStringLiteral("成交日期,股票代號,買賣別,成交股數,成交價");

TEST(DecodeText, Big5BrokerExport)
{
    // Whether Big5 can be decoded depends on how Qt was built and on the system, so its absence is
    // a skip and not a failure.
    if (!big5DecodingAvailable())
        GTEST_SKIP() << "this Qt build has no Big5 converter";
    const DecodedText decoded = decodeText(kBig5Header + "\r\n");
    EXPECT_EQ(decoded.encoding, TextEncoding::big5);
    EXPECT_EQ(decoded.text, kBig5HeaderText + "\r\n");
}

// Windows: Qt there is built without ICU and knows no Big5; code page 950 of the system decodes it.
TEST(DecodeText, Big5ThroughTheSystemCodePage)
{
    if (!systemCodePage950Available())
        GTEST_SKIP() << "only Windows offers code page 950 here";
    EXPECT_EQ(decodeSystemCodePage950(kBig5Header), kBig5HeaderText);
    // Empty input is a success with an empty string. An empty optional would not compare equal to
    // QString(), so this keeps "no text" apart from "cannot be decoded".
    EXPECT_EQ(decodeSystemCodePage950(QByteArray()), QString());
    // Cut in the middle of a character: not code page 950 text.
    EXPECT_EQ(decodeSystemCodePage950(kBig5Header.left(7)), std::nullopt);
    // Where the system code page works, the general question must be answered with yes too, or the
    // other Big5 tests would skip.
    EXPECT_TRUE(big5DecodingAvailable());
}

TEST(DecodeText, ByteOrderMarksAndUtf8)
{
    // The emoji lies outside the 16-bit range: it is a surrogate pair in UTF-16 and four bytes in
    // UTF-8, so both paths are tested beyond the simple characters.
    const QString text = kBig5HeaderText + "\r\n2024/01/05,2330,買進,1000,580 😀";
    QByteArray le = bytes({0xFF, 0xFE});
    QByteArray be = bytes({0xFE, 0xFF});
    // Runs over UTF-16 code units, so a surrogate pair is written as two units. Shifting and
    // masking fix the byte order whatever the machine's own is: U+6210 becomes 10 62 in le and 62
    // 10 in be.
    for (const QChar c : text) {
        le.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
        be.append(static_cast<char>(c.unicode() >> 8)).append(static_cast<char>(c.unicode() & 0xFF));
    }
    EXPECT_EQ(decodeText(le).encoding, TextEncoding::utf16le);
    // Equality also shows that the byte-order mark is not part of the text.
    EXPECT_EQ(decodeText(le).text, text);
    EXPECT_EQ(decodeText(be).encoding, TextEncoding::utf16be);
    EXPECT_EQ(decodeText(be).text, text);

    const DecodedText withBom = decodeText(bytes({0xEF, 0xBB, 0xBF}) + text.toUtf8());
    EXPECT_EQ(withBom.encoding, TextEncoding::utf8);
    EXPECT_EQ(withBom.text, text);
    EXPECT_EQ(decodeText(text.toUtf8()).text, text);
}

// A file of megabytes takes another way through the decoder; it must give the same text.
TEST(DecodeText, ALongUtf8FileGivesTheSameTextAsAShortOne)
{
    // Mixes characters of one, three and four UTF-8 bytes, so that character borders fall at many
    // different offsets. U+FEFF stands inside the line and must survive: only at the very start is
    // it a mark.
    const QString line = kBig5HeaderText + ",2024/01/05 買進 😀 \uFEFF€\r\n";
    QString text;
    // Each line is 44 UTF-16 units and 90 UTF-8 bytes, so the loop ends with about 2.45 million
    // bytes. A much smaller limit could leave only the short way tested.
    while (text.size() < 1'200'000)
        text += line;
    const QByteArray utf8 = text.toUtf8();
    EXPECT_EQ(decodeText(utf8).text, text);
    const DecodedText withBom = decodeText(bytes({0xEF, 0xBB, 0xBF}) + utf8);
    EXPECT_EQ(withBom.encoding, TextEncoding::utf8);
    EXPECT_EQ(withBom.text, text);
    // Broken bytes in a long file: replaced as in a short one.
    const QByteArray broken = utf8 + "\x80";
    EXPECT_EQ(decodeText(broken).text, text + QChar(0xFFFD));
}

TEST(DecodeText, BrokenBytesFallBackToUtf8WithReplacement)
{
    // The Big5 cases show when that encoding is refused: a6 a8 is a valid character, the first of
    // kBig5Header, yet beside 0x01 both bytes are replaced. In the Latin-1 case E9 would open a
    // three-byte UTF-8 sequence, but a space cannot continue it, so E9 alone is replaced and the
    // space stays.
    const struct {
        const char* name;
        // One literal is split after \x80 because d, e and f are hex digits and would be read as
        // part of the escape.
        QByteArray data;
        QString text;
    } cases[] = {
        {"a byte no encoding allows",
         QByteArray("abc\x80"
                    "def"),
         QStringLiteral("abc\uFFFDdef")},
        {"Latin-1 accent before a space", QByteArray("Caf\xE9 au lait"), QStringLiteral("Caf\uFFFD au lait")},
        {"Big5 cut in the middle of a character",
         kBig5Header.left(7),
         QString::fromUtf8(kBig5Header.left(7))},
        {"Big5 user-defined area",
         bytes({0xa6, 0xa8, 0xFA, 0x40}),
         QString::fromUtf8(bytes({0xa6, 0xa8, 0xFA, 0x40}))},
        {"Big5 bytes beside control characters",
         bytes({0xa6, 0xa8, 0x01}),
         QStringLiteral("\uFFFD\uFFFD\x01")},
        {"UTF-8 mark forces UTF-8",
         bytes({0xEF, 0xBB, 0xBF}) + kBig5Header.left(4),
         QString::fromUtf8(kBig5Header.left(4))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedText decoded = decodeText(c.data);
        EXPECT_EQ(decoded.encoding, TextEncoding::utf8);
        EXPECT_EQ(decoded.text, c.text);
        // Some expected texts come from QString::fromUtf8 themselves; this makes sure that the
        // case really holds broken bytes.
        EXPECT_TRUE(decoded.text.contains(QChar(0xFFFD)));
    }
}

TEST(DecodeText, DamagedUtf16BecomesReplacementCharacters)
{
    // A lone high surrogate, then "A", then an odd trailing byte.
    const DecodedText decoded = decodeText(bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x41, 0x00, 0x42}));
    EXPECT_EQ(decoded.encoding, TextEncoding::utf16le);
    // 3D D8 is the unit 0xD83D, which needs a low surrogate after it. 0x0041 is none, so the first
    // is replaced and "A" is still read; the final 42 is half a unit and is replaced as well.
    EXPECT_EQ(decoded.text, QStringLiteral("\uFFFDA\uFFFD"));
}

TEST(CsvImportInput, Big5BrokerFileEndToEnd)
{
    if (!big5DecodingAvailable())
        GTEST_SKIP() << "this Qt build has no Big5 converter";
    QFile file(QStringLiteral(PENNARO_FIXTURES_DIR "/csv/tw_broker_big5.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const DecodedText decoded = decodeText(file.readAll());
    ASSERT_EQ(decoded.encoding, TextEncoding::big5);
    const CsvTable table = readCsv(decoded.text);
    ASSERT_EQ(table.rows.size(), 3);
    EXPECT_EQ(table.rows[1][6], QStringLiteral("580,000"));
    EXPECT_EQ(table.rows[2][3], QStringLiteral("賣出"));

    const CsvMappingResult guess = guessCsvMapping(table.rows.first(), table.rows.mid(1));
    // Columns 2 and 6 feed no field, and the checks below expect neither a notice nor an extra fee
    // for them. The maps are compared whole, so an additional field fails the test too.
    const QMap<QString, int> expected{{"datetime", 0},
                                      {"symbol", 1},
                                      {"side", 3},
                                      {"direction", 3},
                                      {"quantity", 4},
                                      {"price", 5},
                                      {"fee", 7},
                                      {"tax", 8},
                                      {"orderId", 9}};
    EXPECT_EQ(guess.mapping, expected);
    EXPECT_TRUE(guess.extraFeeColumns.isEmpty());
    EXPECT_TRUE(guess.notices.isEmpty());
}

TEST(CsvImportInput, BinaryFilesAreNoText)
{
    // A PNG image, as a user might pick by mistake. A ZIP archive goes to the workbook reader, which
    // says it cannot read it.
    const QByteArray zip =
        QByteArray::fromHex("504b0304140000000800") + "trades.csv" + QByteArray(40, '\x01');
    const ImportSource archive = importSourceFromBytes(zip);
    EXPECT_EQ(archive.error, QStringLiteral("試算表檔案已損壞，無法讀取"));
    EXPECT_TRUE(archive.grid.isEmpty());
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000001e0");
    // No NUL, but full of control bytes: what many binary formats look like past their header.
    QByteArray noisy;
    // Every third byte is a control byte, 134 of 400; the others are lower-case letters.
    for (int i = 0; i < 400; ++i)
        noisy.append(static_cast<char>(i % 3 == 0 ? 0x02 : 'a' + i % 26));
    for (const QByteArray& data : {png, noisy}) {
        const ImportSource source = importSourceFromBytes(data);
        EXPECT_TRUE(source.notText);
        EXPECT_TRUE(source.grid.isEmpty());
    }
    // Real exports stay text: tabs, line ends, a form feed, and bytes of an unreadable encoding.
    const QByteArray latin1 = "Date,Symbol,Qty\r\n2024-01-02,caf\xe9,1\r\n\f";
    const ImportSource text = importSourceFromBytes(latin1);
    EXPECT_FALSE(text.notText);
    // value(0) gives an empty row for an empty grid, so a failure shows as a difference and not as
    // an invalid access.
    EXPECT_EQ(text.grid.value(0),
              (QStringList{QStringLiteral("Date"), QStringLiteral("Symbol"), QStringLiteral("Qty")}));
    EXPECT_FALSE(importSourceFromBytes("a\tb\n1\t2\n").notText);
    EXPECT_FALSE(looksLikeBinary(QString()));
}

// The grid keeps every row in file order: blank and empty lines dropped, quoted line ends kept inside
// their cell; a file of blank lines only is empty.
TEST(CsvImportInput, TheGridHoldsEveryNonBlankRowInOrder)
{
    QByteArray text = "\xEF\xBB\xBFsep=;\n Date ;Symbol;Note\n";
    for (int i = 0; i < 40; ++i) {
        text += "2024-01-" + QByteArray::number(1 + i % 28) + ";S" + QByteArray::number(i) + ";";
        // Rows 0, 7, 14 and so on carry a line end inside quotes and end in CR LF, the others in
        // LF, so one file mixes both.
        text += i % 7 == 0 ? "\"two\nlines\"\r\n" : "plain\n";
        if (i % 5 == 0)
            text += " ; ;\n\n"; // blank rows
    }
    const ImportSource whole = importSourceFromBytes(text);
    // The header and 40 rows; the sep line is no row. The lines " ; ;" hold spaces and are dropped
    // here, while readCsv by itself keeps a row of blank cells.
    ASSERT_EQ(whole.grid.size(), 41);
    EXPECT_EQ(whole.separator, u';');
    EXPECT_EQ(whole.grid[1][2], QStringLiteral("two\nlines"));
    EXPECT_EQ(whole.grid[40][1], QStringLiteral("S39"));
    // A header without data still counts as content.
    EXPECT_FALSE(importSourceFromBytes(QByteArray("a,b\n")).empty);
    EXPECT_TRUE(importSourceFromBytes(QByteArray("\n\n")).empty);
}

} // namespace
} // namespace pennaro
