// libFuzzer target over the reader of web-page ".xls" files: any bytes, read as the page they may be,
// and through the import's dispatch. A page gives rows or a reason, never both.
// Build and run with scripts/fuzz.
#include "domain/csv/html_table_reader.h"
#include "domain/csv/import_source.h"

#include <cstddef>
#include <cstdint>

using namespace pennaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const SheetGrid grid = readHtmlTable(bytes);
    if (!grid.error.isEmpty() && !grid.rows.isEmpty())
        __builtin_trap();
    for (const QStringList& row : grid.rows)
        if (row.isEmpty() || row.last().isEmpty())
            __builtin_trap(); // rows end with a cell of text
    importSourceFromBytes(bytes);
    return 0;
}
