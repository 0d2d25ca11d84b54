/*
 * Builds the export in memory: the header cells and the cells of each accepted trade pass through
 * csvRow, are joined with CR LF and are then converted to UTF-8 behind a byte-order mark. The
 * header list and the row list are tied only by position, so a column added, moved or removed in
 * one must change at the same place in the other. Nothing is kept between calls.
 */
#include "domain/csv/trade_export.h"

#include "domain/analytics/analytics.h"
#include "domain/csv/csv_writer.h"
#include "domain/money/format.h"
#include "domain/trading/datetime.h"
#include "domain/trading/enums.h"
#include "domain/trading/tax_calculator.h"
#include "domain/trading/trade_service.h"

namespace pennaro {

namespace {

QString orEmpty(const OptText& text) { return text ? *text : QString(); }

} // namespace

QStringList tradeExportHeader()
{
    return {QStringLiteral("成交時間"),   QStringLiteral("資產類別"), QStringLiteral("商品"),
            QStringLiteral("種類"),       QStringLiteral("方向"),     QStringLiteral("數量"),
            QStringLiteral("單價/進場"),  QStringLiteral("出場價"),   QStringLiteral("槓桿"),
            QStringLiteral("計價幣別"),   QStringLiteral("手續費"),   QStringLiteral("稅"),
            QStringLiteral("已實現損益"), QStringLiteral("值(TWD)"),  QStringLiteral("值(USD)"),
            QStringLiteral("停利TP"),     QStringLiteral("停損SL"),   QStringLiteral("策略"),
            QStringLiteral("錯誤標籤"),   QStringLiteral("評分"),     QStringLiteral("狀態"),
            QStringLiteral("來源"),       QStringLiteral("筆記"),     QStringLiteral("平倉時間")};
}

QStringList tradeExportRow(const Trade& trade)
{
    QString valueTwd;
    QString valueUsd;
    try {
        valueTwd = format::fixed(TradeMath::valueIn(trade, u"TWD"), 2);
        valueUsd = format::fixed(TradeMath::valueIn(trade, u"USD"), 2);
    } catch (const DecimalFormatError&) {
        // The first conversion may have succeeded before the second one threw, so both are
        // cleared: a row shows both values or neither.
        valueTwd.clear();
        valueUsd.clear();
    }
    // The direction wins when it is set, the side stands in for it, and a trade with neither gets
    // an empty cell.
    const QString direction = trade.direction ? *trade.direction : trade.side.value_or(QString());
    return {datetime::isoWithMillis(trade.openedAt),
            AssetClassX::label(AssetClassX::fromCode(trade.assetClass)),
            spreadsheetSafe(trade.symbol),
            trade.kind,
            direction,
            trade.quantity,
            trade.price,
            orEmpty(trade.exitPrice),
            orEmpty(trade.leverage),
            trade.quoteCurrency,
            trade.fee,
            trade.tax,
            orEmpty(trade.realizedPnl),
            valueTwd,
            valueUsd,
            parseTakeProfits(trade.takeProfit).join(u' '),
            orEmpty(trade.stopLoss),
            spreadsheetSafe(parseStrategyTags(trade.strategyTag).join(u' ')),
            spreadsheetSafe(parseMistakeTags(trade.mistakeTags).join(u' ')),
            trade.rating ? QString::number(*trade.rating) : QString(),
            trade.status,
            trade.source,
            spreadsheetSafe(orEmpty(trade.note)),
            trade.closedAt ? datetime::isoWithMillis(*trade.closedAt) : QString()};
}

TradeExportText tradeExportCsv(TradeRange trades, QStringView accountFilter)
{
    QString text = csvRow(tradeExportHeader());
    int count = 0;
    for (const Trade& trade : trades) {
        if (!tradeInAccount(trade, accountFilter))
            continue;
        // The break goes before each data row, so the text does not end in one, and an export
        // without a matching trade is the header alone.
        text += QStringLiteral("\r\n");
        text += csvRow(tradeExportRow(trade));
        ++count;
    }
    TradeExportText file;
    file.bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    file.trades = count;
    return file;
}

QString tradeExportFileName(const QDateTime& now)
{
    // Seconds are the finest part of the name, so two exports within the same local second get the
    // same name.
    return QStringLiteral("trades_") + now.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".csv");
}

} // namespace pennaro
