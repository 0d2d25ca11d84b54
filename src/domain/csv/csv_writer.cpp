/*
 * Builds one CSV row at a time: csvRow sends its cells through csvCell and adds no line end. It
 * does not call spreadsheetSafe, so a caller that wants that guard applies it to the text first.
 */
#include "domain/csv/csv_writer.h"

namespace pennaro {

QString csvCell(const QString& text)
{
    const bool quote =
        text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r');
    if (!quote)
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, so that pair stays single.
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString spreadsheetSafe(const QString& text)
{
    if (text.isEmpty())
        return text;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return u'\'' + text;
    default:
        return text;
    }
}

QString csvRow(const QStringList& cells)
{
    QString row;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            row += u',';
        row += csvCell(cells[i]);
    }
    return row;
}

} // namespace pennaro
