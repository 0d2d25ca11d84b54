/*
 * Composes where a trade export goes and writes its CSV text there through QSaveFile; the two path
 * helpers only build strings, so no folder exists until writeTradeExport runs.
 */
#include "data/trade_export_file.h"

#include "domain/csv/trade_export.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace pennaro {

QString tradeExportDir(const QString& documents)
{
    return QDir(documents).filePath(QStringLiteral("exports"));
}

QString tradeExportPath(const QString& documents, const QDateTime& now)
{
    return QDir(tradeExportDir(documents)).filePath(tradeExportFileName(now));
}

TradeExportFile writeTradeExport(TradeRange trades, QStringView accountFilter, const QString& path)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the folder " + folder.toStdString());
    const TradeExportText text = tradeExportCsv(trades, accountFilter);
    QSaveFile file(target.absoluteFilePath());
    // The steps stop at the first failure, and a short write counts as one. Without commit,
    // QSaveFile drops its temporary file and an earlier export under that name stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.bytes) != text.bytes.size() || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    return TradeExportFile{target.absoluteFilePath(), text.trades};
}

} // namespace pennaro
