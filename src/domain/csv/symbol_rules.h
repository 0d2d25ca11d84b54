#pragma once

// Symbols as exports write them: a code, "code name" ("2351 順德"), "name(code)" ("國票金(2884)"),
// an exchange prefix ("NASDAQ:AAPL"), a name only ("台積電"), and Taiwan index futures by name or code
// with the contract month in the name or the code. Pure functions over cell texts.

#include "domain/trading/enums.h"

#include <QDate>
#include <QString>
#include <QStringView>

namespace pennaro::importing {

struct SymbolReading {
    QString symbol;
    QString contractMonth; // "2024-03" when the symbol names one; empty otherwise
};

// The code a symbol cell names. Taiwan index futures become their instrument code (臺股期貨, 台指期,
// 大台 → TX; 小型臺指, 小台 → MTX; 微型臺指, 微台 → TMF; the codes TXF, MXF and TMF only for the asset
// class twFutures, where they cannot be a stock's), so that the point value is found. A month in the
// name ("小型台指106": October, year ending in 6) or the code ("TXFC4": March, year ending in 4) is
// read as the first such month from the year before the trade's on.
SymbolReading readSymbol(QStringView text, AssetClass assetClass, QDate tradeDate);

// A contract month column's cell as "yyyy-MM": "2024/03", "2024-03", "202403", "113/03" (ROC year),
// "03/2024", with a week after it kept ("202403W2" → "2024-03W2"). Another text comes back trimmed,
// so that two months still never read as one; blank stays blank.
QString contractMonthOf(QStringView text);

} // namespace pennaro::importing
