#pragma once

// The trade export: every trade of an account filter as a CSV file that a spreadsheet program opens
// directly, with values in both TWD and USD. Pure text building; writing the file is the data
// layer's (data/trade_export_file.h).

#include "domain/trading/records.h"
#include "domain/trading/trade_range.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace pennaro {

// The 24 header texts, in column order: the close time last, after the columns of older exports.
QStringList tradeExportHeader();

// One trade's cells before quoting. The free text columns (商品, 策略, 錯誤標籤, 筆記) are made
// spreadsheet-safe; number columns are written as stored. A row whose stored amounts or rates are
// not decimals gets empty value columns instead of stopping the export.
QStringList tradeExportRow(const Trade& trade);

struct TradeExportText {
    QByteArray bytes; // UTF-8 with a byte-order mark
    int trades = 0;   // data rows written
};

// The whole file: the byte-order mark, the header row and one row per trade that passes the account
// filter, in the given order; rows end with CR LF except the last.
TradeExportText tradeExportCsv(TradeRange trades, QStringView accountFilter);

// "trades_" + local time as yyyyMMdd_HHmmss + ".csv".
QString tradeExportFileName(const QDateTime& now);

} // namespace pennaro
