#pragma once

// Spreadsheet files made in memory for the tests and benchmarks: zip archives through minizip, as
// spreadsheet programs write them, and .xlsx workbooks from their parts' XML.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace pennaro::test {

class ZipWriter
{
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Deflated, or stored with level 0.
    ZipWriter& add(const QString& name, const QByteArray& data, int level = 6);
    // Raw deflate data whose headers claim `size` and `crc`, whether true or not.
    ZipWriter& addRaw(const QString& name, const QByteArray& deflated, quint64 size, quint32 crc);
    QByteArray finish();

    struct Memory;

private:
    std::unique_ptr<Memory> m_memory;
    void* m_zip = nullptr;
};

// Raw deflate data (no zlib header) of the bytes, and of `size` zero bytes made a piece at a time.
QByteArray rawDeflate(const QByteArray& data);
QByteArray deflatedZeros(qint64 size);
quint32 crc32Of(const QByteArray& data);

struct XlsxSheetSpec {
    QString name;
    QByteArray sheetData; // the XML inside <sheetData>
    QString state;        // "hidden", or empty
    QByteArray worksheet; // the whole part instead, when not empty
};

struct XlsxSpec {
    QList<XlsxSheetSpec> sheets;
    QByteArray sharedStrings;     // the XML inside <sst>; no part when empty
    QByteArray sharedStringsPart; // the whole part instead, when not empty
    QByteArray styles;            // the whole styles part; none when empty
    bool date1904 = false;
    QByteArray workbook; // the whole workbook part instead of the one made from the sheets
};

QByteArray buildXlsx(const XlsxSpec& spec);

// "A1" for column 0 of row 1.
QString cellRef(int column, int row);
// A workbook of one sheet holding the rows: a cell that reads as a number is a number cell, any other
// a shared string; rows numbered from 1.
QByteArray xlsxOfRows(const QList<QStringList>& rows, const QString& sheetName = QStringLiteral("Sheet1"));
// The same rows as CSV text, cells quoted where they need it.
QByteArray csvOfRows(const QList<QStringList>& rows);

} // namespace pennaro::test
