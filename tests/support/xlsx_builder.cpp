/*
 * Builds zip archives, and .xlsx workbooks on top of them, without making a file. minizip does the
 * zip format and reads and writes through callbacks that all work on one byte array and one
 * position, owned by the writer. Entries go in one after another and finishing comes last, as it
 * closes the archive and hands out its bytes. The row helpers turn plain text rows into sheet XML
 * and shared strings, which the workbook builder wraps into parts and feeds to the writer; the
 * deflate and checksum helpers supply entries whose headers the caller sets.
 */
#include "support/xlsx_builder.h"

#include <QHash>

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace pennaro::test {

// The stream behind the archive. `bytes` is all that has been written and `pos` is where the next
// read or write starts; `pos` may lie before the end, because minizip goes back to fill in
// headers.
struct ZipWriter::Memory {
    QByteArray bytes;
    qint64 pos = 0;
};

namespace {

using Memory = ZipWriter::Memory;

Memory* memoryOf(voidpf stream) { return static_cast<Memory*>(stream); }
// The stream handed back is the `Memory` given as `opaque`, so the other callbacks can cast it. It
// must not be null, which minizip takes for a failed open.
voidpf openMemory(voidpf opaque, const void*, int) { return opaque; }
uLong readMemory(voidpf, voidpf stream, void* buffer, uLong size)
{
    Memory* m = memoryOf(stream);
    // Limits the read to what is left: with 10 bytes, `pos` 8 and 4 asked for, 2 are copied. A
    // position past the end makes the difference negative, which becomes 0 bytes.
    const qint64 n = std::clamp<qint64>(m->bytes.size() - m->pos, 0, qint64(size));
    std::memcpy(buffer, m->bytes.constData() + m->pos, std::size_t(n));
    m->pos += n;
    return uLong(n);
}
uLong writeMemory(voidpf, voidpf stream, const void* buffer, uLong size)
{
    Memory* m = memoryOf(stream);
    // Grows the array only when the write runs past its end. A write after seeking back overwrites
    // in place and leaves the bytes behind it alone, which is how a header gets its final sizes
    // and checksum.
    if (m->pos + qint64(size) > m->bytes.size())
        m->bytes.resize(m->pos + qint64(size));
    std::memcpy(m->bytes.data() + m->pos, buffer, size);
    m->pos += qint64(size);
    return size;
}
ZPOS64_T tellMemory(voidpf, voidpf stream) { return ZPOS64_T(memoryOf(stream)->pos); }
long seekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    Memory* m = memoryOf(stream);
    // The offset counts from the current position, the end or, for any other origin, the start.
    // The array is not resized here; a later write does that.
    const qint64 base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? m->pos
                        : origin == ZLIB_FILEFUNC_SEEK_END ? m->bytes.size()
                                                           : 0;
    m->pos = base + qint64(offset);
    return 0;
}
// Frees nothing, since the writer owns the memory and `finish` still reads the bytes after minizip
// has closed the stream.
int closeMemory(voidpf, voidpf) { return 0; }
int memoryError(voidpf, voidpf) { return 0; }

// Turns a minizip result code into an exception that names the call, so a broken archive stops the
// test where it is made.
void check(int result, const char* what)
{
    if (result != ZIP_OK)
        throw std::runtime_error(what);
}

} // namespace

ZipWriter::ZipWriter() : m_memory(std::make_unique<Memory>())
{
    zlib_filefunc64_def io{};
    io.zopen64_file = openMemory;
    io.zread_file = readMemory;
    io.zwrite_file = writeMemory;
    io.ztell64_file = tellMemory;
    io.zseek64_file = seekMemory;
    io.zclose_file = closeMemory;
    io.zerror_file = memoryError;
    // The memory lives on the heap behind a `unique_ptr`, so this pointer stays valid as long as
    // the writer does.
    io.opaque = m_memory.get();
    m_zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &io);
    if (!m_zip)
        throw std::runtime_error("zipOpen2_64");
}

// Closes an archive that was never finished, for instance when an exception cut the work short.
// `finish` sets `m_zip` to null, so a finished one is not closed twice.
ZipWriter::~ZipWriter()
{
    if (m_zip)
        zipClose(m_zip, nullptr);
}

// Writes one whole entry: open, data, close. minizip works out the checksum and sizes itself here.
// Returning the writer lets calls be chained.
ZipWriter& ZipWriter::add(const QString& name, const QByteArray& data, int level)
{
    // All zero, so the entry takes no time from the clock and the same input gives the same
    // archive.
    zip_fileinfo info{};
    check(zipOpenNewFileInZip64(m_zip,
                                name.toUtf8().constData(),
                                &info,
                                nullptr,
                                0,
                                nullptr,
                                0,
                                nullptr,
                                level == 0 ? 0 : Z_DEFLATED,
                                level,
                                data.size() > 0xFFFFFFFFLL),
          "zipOpenNewFileInZip64");
    check(zipWriteInFileInZip(m_zip, data.constData(), unsigned(data.size())), "zipWriteInFileInZip");
    check(zipCloseFileInZip(m_zip), "zipCloseFileInZip");
    return *this;
}

// Opens the entry in raw mode (the 1 after the level), so minizip copies the bytes without
// compressing them. It then can't know the original size or checksum, and the closing call has to
// be the raw one that takes both. The level of 6 compresses nothing here.
ZipWriter& ZipWriter::addRaw(const QString& name, const QByteArray& deflated, quint64 size, quint32 crc)
{
    zip_fileinfo info{};
    check(zipOpenNewFileInZip2_64(m_zip,
                                  name.toUtf8().constData(),
                                  &info,
                                  nullptr,
                                  0,
                                  nullptr,
                                  0,
                                  nullptr,
                                  Z_DEFLATED,
                                  6,
                                  1,
                                  size > 0xFFFFFFFFULL),
          "zipOpenNewFileInZip2_64");
    check(zipWriteInFileInZip(m_zip, deflated.constData(), unsigned(deflated.size())), "zipWriteInFileInZip");
    check(zipCloseFileInZipRaw64(m_zip, size, crc), "zipCloseFileInZipRaw64");
    return *this;
}

QByteArray ZipWriter::finish()
{
    // Closing writes the central directory, without which the bytes are no readable archive. No
    // entry may be added afterwards, because the handle is gone.
    check(zipClose(m_zip, nullptr), "zipClose");
    m_zip = nullptr;
    return m_memory->bytes;
}

namespace {

// Deflates `size` bytes handed out by `next` (a piece at a time, each at most 1 MB).
template <class Next>
QByteArray deflateStream(qint64 size, Next next)
{
    z_stream stream{};
    // Negative window bits make zlib leave out its header and trailer, which is the form zip
    // entries hold.
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 left = size;
    while (true) {
        // `piece` needs a name because `next_in` points into it until the inner loop ends. `next`
        // must not return an empty piece while bytes are left, or the loop would never end. A size
        // of 2621440 is taken as 1048576, 1048576 and 524288 bytes.
        const QByteArray piece = next(std::min<qint64>(left, 1 << 20));
        left -= piece.size();
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.constData()));
        stream.avail_in = uInt(piece.size());
        // The last piece finishes the stream. A size of 0 gets here at once with an empty piece,
        // so even empty data yields a properly ended stream.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            // Repeats while the output buffer comes back full, since zlib may then hold more
            // output for the same input. Only the part that was filled is appended.
            deflate(&stream, flush);
            out.append(buffer.constData(), buffer.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
        if (flush == Z_FINISH)
            break;
    }
    deflateEnd(&stream);
    return out;
}

} // namespace

QByteArray rawDeflate(const QByteArray& data)
{
    qsizetype at = 0;
    return deflateStream(data.size(), [&](qint64 n) {
        const QByteArray piece = data.mid(at, n);
        at += n;
        return piece;
    });
}

QByteArray deflatedZeros(qint64 size)
{
    // One block of zeros serves every piece. `first(n)` stays inside it because `deflateStream`
    // never asks for more than 1 << 20 bytes, so a huge size costs little memory.
    const QByteArray zeros(1 << 20, '\0');
    return deflateStream(size, [&](qint64 n) { return zeros.first(n); });
}

quint32 crc32Of(const QByteArray& data)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}

namespace {

const QByteArray kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray kRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const QByteArray kPackageRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";

// Escapes <, >, & and the double quote, which suits both element text and the double-quoted
// attributes written below.
QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

} // namespace

// Collects the workbook and relationship XML as strings while the sheets are zipped, and adds
// those two parts at the end, when they are complete. Strings from the spec that hold XML go in
// unescaped, so tests can supply odd content.
QByteArray buildXlsx(const XlsxSpec& spec)
{
    QByteArray types = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" "
                       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    QByteArray workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"" + kMain +
        "\" xmlns:r=\"" + kRelationships + "\">";
    if (spec.date1904)
        workbook += "<workbookPr date1904=\"1\"/>";
    workbook += "<sheets>";
    QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"" +
        kPackageRelationships + "\">";
    ZipWriter zip;
    zip.add(QStringLiteral("[Content_Types].xml"), types);
    zip.add(QStringLiteral("_rels/.rels"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"" +
                kPackageRelationships + "\"><Relationship Id=\"rId1\" Type=\"" + kRelationships +
                "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    for (qsizetype i = 0; i < spec.sheets.size(); ++i) {
        const XlsxSheetSpec& sheet = spec.sheets[i];
        // The number ties the three places together: the third sheet is rId3 in the workbook, rId3
        // in the relationships and sheet3.xml in the archive.
        const QByteArray id = "rId" + QByteArray::number(i + 1);
        const QByteArray file = "sheet" + QByteArray::number(i + 1) + ".xml";
        workbook += "<sheet name=\"" + escaped(sheet.name) + "\" sheetId=\"" + QByteArray::number(i + 1) +
                    "\"" +
                    (sheet.state.isEmpty() ? QByteArray() : " state=\"" + sheet.state.toUtf8() + "\"") +
                    " r:id=\"" + id + "\"/>";
        rels += "<Relationship Id=\"" + id + "\" Type=\"" + kRelationships +
                "/worksheet\" Target=\"worksheets/" + file + "\"/>";
        // A whole `worksheet` wins over `sheetData`. In the generated one the dimension stays A1
        // whatever cells the data holds.
        zip.add(QStringLiteral("xl/worksheets/") + QString::fromLatin1(file),
                !sheet.worksheet.isEmpty()
                    ? sheet.worksheet
                    : "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"" +
                          kMain + "\" xmlns:r=\"" + kRelationships + "\"><dimension ref=\"A1\"/><sheetData>" +
                          sheet.sheetData +
                          "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                          "header=\"0.3\" footer=\"0.3\"/></worksheet>");
    }
    workbook += "</sheets></workbook>";
    if (!spec.sharedStrings.isEmpty() || !spec.sharedStringsPart.isEmpty()) {
        // The ids with letters, here and for the styles, can't clash with the numbered ones of the
        // sheets.
        rels += "<Relationship Id=\"rIdS\" Type=\"" + kRelationships +
                "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        zip.add(QStringLiteral("xl/sharedStrings.xml"),
                !spec.sharedStringsPart.isEmpty()
                    ? spec.sharedStringsPart
                    : "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"" + kMain +
                          "\">" + spec.sharedStrings + "</sst>");
    }
    if (!spec.styles.isEmpty()) {
        rels += "<Relationship Id=\"rIdY\" Type=\"" + kRelationships + "/styles\" Target=\"styles.xml\"/>";
        zip.add(QStringLiteral("xl/styles.xml"), spec.styles);
    }
    rels += "</Relationships>";
    // A given workbook replaces the generated one, but the relationships still come from `sheets`,
    // so its `r:id` values have to match rId1, rId2 and so on.
    zip.add(QStringLiteral("xl/workbook.xml"), spec.workbook.isEmpty() ? workbook : spec.workbook);
    zip.add(QStringLiteral("xl/_rels/workbook.xml.rels"), rels);
    return zip.finish();
}

QString cellRef(int column, int row)
{
    QString letters;
    // Base 26 without a zero digit, hence the 1 taken off before each division. Column 27 starts
    // as 28: 27 % 26 gives B, 27 / 26 leaves 1, which gives A, so the result is AB. Column 25 is Z
    // and column 26 is AA.
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

QByteArray xlsxOfRows(const QList<QStringList>& rows, const QString& sheetName)
{
    QStringList strings;
    QHash<QString, int> index;
    QByteArray data;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        data += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            const QString& cell = rows[r][c];
            // An empty cell is left out; the later cells keep their places because each carries
            // its own reference.
            if (cell.isEmpty())
                continue;
            const QByteArray ref = cellRef(int(c), int(r + 1)).toLatin1();
            bool number = false;
            cell.toDouble(&number);
            // Text with a leading zero stays text, so a code such as 0050 keeps its zeros. By the
            // same test "0" and "0.5" become shared strings as well.
            if (number && !cell.startsWith(u'0')) {
                data += "<c r=\"" + ref + "\"><v>" + cell.toLatin1() + "</v></c>";
            } else {
                // Each distinct text is stored once, and its index is its place in `strings`. The
                // cells AAPL, TSLA, AAPL are written as 0, 1, 0.
                auto it = index.find(cell);
                if (it == index.end()) {
                    it = index.insert(cell, int(strings.size()));
                    strings.append(cell);
                }
                data += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(it.value()) + "</v></c>";
            }
        }
        data += "</row>";
    }
    QByteArray sst;
    for (const QString& s : strings)
        sst += "<si><t xml:space=\"preserve\">" + escaped(s) + "</t></si>";
    XlsxSpec spec;
    spec.sheets.append({sheetName, data, {}, {}});
    // With no text cells, one empty entry stands in, so that `buildXlsx` still writes the shared
    // strings part.
    spec.sharedStrings = sst.isEmpty() ? QByteArray("<si><t></t></si>") : sst;
    return buildXlsx(spec);
}

QByteArray csvOfRows(const QList<QStringList>& rows)
{
    QByteArray out;
    for (const QStringList& row : rows) {
        QStringList cells;
        // A cell with a comma, quote or line feed is wrapped in quotes and its own quotes are
        // doubled: a"b becomes "a""b". The replacement works on a copy because `replace` changes
        // the string it is called on.
        for (const QString& cell : row)
            cells.append(cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n')
                             ? u'"' + QString(cell).replace(u'"', QStringLiteral("\"\"")) + u'"'
                             : cell);
        out += cells.join(u',').toUtf8() + '\n';
    }
    return out;
}

} // namespace pennaro::test
