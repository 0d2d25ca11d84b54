// libFuzzer target over the .xlsx reader. An input that starts like a zip archive is read as one;
// any other is a part of a workbook made around it: the shared strings when it starts with "<sst",
// else the worksheet. Every workbook is read in one go and again cut into small pieces parsed on
// several threads, and both must give the same grid or the same refusal.
// Build and run with scripts/fuzz.
#include "domain/csv/import_source.h"
#include "domain/csv/xlsx_reader.h"

#include "support/xlsx_builder.h"

#include <cstddef>
#include <cstdint>

using namespace pennaro;

namespace {

QByteArray workbookAround(const QByteArray& part)
{
    test::XlsxSpec spec;
    spec.styles = "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                  "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"22\"/>"
                  "<xf numFmtId=\"21\"/></cellXfs></styleSheet>";
    if (part.startsWith("<sst")) {
        spec.sheets.append(
            {QStringLiteral("Sheet1"),
             "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c></row>",
             {},
             {}});
        spec.sharedStringsPart = part;
    } else {
        spec.sheets.append({QStringLiteral("Sheet1"), {}, {}, part});
        spec.sharedStrings = "<si><t>買進</t></si><si><r><t>賣</t></r><r><t>出</t></r></si>";
    }
    return test::buildXlsx(spec);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray bytes = input.startsWith("PK") ? input : workbookAround(input);
    const SheetGrid whole = readXlsx(bytes, {1 << 20, 1});
    const SheetGrid pieces = readXlsx(bytes, {64, 3});
    if (whole.rows != pieces.rows || whole.error != pieces.error || whole.sheetName != pieces.sheetName)
        __builtin_trap();
    if (!whole.error.isEmpty() && !whole.rows.isEmpty())
        __builtin_trap();
    importSourceFromBytes(bytes);
    return 0;
}
