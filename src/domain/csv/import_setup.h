#pragma once

// Table to mapping: the column guess over the trade table, the mode the file's columns call for, the
// asset class the whole file looks like, the mappings remembered for a header, and the summary of
// what an import of every row would do.

#include "domain/csv/csv_mapping.h"
#include "domain/csv/import_rows.h"
#include "domain/csv/import_table.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pennaro {

struct ImportGuess {
    CsvMappingResult columns;                // the guess over the headers and the first rows
    ImportMode mode = ImportMode::roundTrip; // what the columns call for
    std::optional<AssetClass> assetClass;    // what the whole file looks like; none: nothing tells
    RowKindColumns kinds;
    QHash<QString, int> journalColumns; // the program's own export; empty for other files
    QStringList headers;                // the table's header cells
    QStringList notices;                // the guess's, then those of the mode and the file
};

ImportGuess guessImport(const ImportTable& table);

// The quote currency an asset class starts with: TWD for Taiwan, USDT for crypto, else USD.
QString defaultQuote(AssetClass assetClass);

// The whole guess as a run's settings: mode, asset class and its quote currency, then the mapping.
void applyFileGuess(ImportSettings& settings, const ImportGuess& guess, const ImportTable& table);
// The guessed columns of the settings' mode, with the fee, tax and swap columns and the row kinds;
// the other options stay.
void applyMapping(ImportSettings& settings, const ImportGuess& guess);

// Remembered mappings live in the settings store under a key of the header cells.
QString rememberedKey(const QStringList& headers);
// The mapping and the options as stored; the quote currency only when it was typed.
QString encodeRemembered(const ImportSettings& settings, bool quoteTyped);
// Applies a stored mapping and its options; false for text that is no stored mapping, which is then
// left alone. `quoteTyped` tells whether the stored options include a typed quote currency.
bool applyRemembered(ImportSettings& settings, const QString& stored, bool* quoteTyped = nullptr);
inline const QString rememberedNotice = QStringLiteral("已套用上次此格式的欄位對應");
// The notice of a file read as fills.
inline const QString fillsModeNotice = QStringLiteral("偵測到逐筆成交紀錄，將依部位組成交易");

// What the fills of a file make by themselves, before the journal's own fills join them.
struct FillsPreview {
    int fills = 0;
    int trades = 0; // round trips, closed or still open
    int closed = 0;
    int open = 0;
    int singles = 0;
    int unmatchedSales = 0;
    int otherCoinFees = 0;
    QString otherFeeAsset;
    int otherCurrency = 0;        // fills refused: their position is priced in another currency
    QList<int> otherCurrencyRows; // the table rows of those fills, in ascending order
    bool operator==(const FillsPreview&) const = default;
};

// What importing every row of a table would do, before duplicates are looked up.
struct ImportSummary {
    int rows = 0;
    int importable = 0;
    int unparsable = 0;
    SkipCounts skipped;
    std::optional<FillsPreview> fills; // a file read as fills
    bool operator==(const ImportSummary&) const = default;
};
ImportSummary summarizeRows(const ImportTable& table, const ImportSettings& settings);
// "共 N 列：M 列可匯入、S 列略過、U 列無法解析"; for fills a second line, fillsSummaryLine.
QString summaryLine(const ImportSummary& summary);
// "N 筆成交 → M 筆交易（K 筆已平倉、J 筆持倉中）"
QString fillsSummaryLine(const FillsPreview& fills);
// "N 筆賣出找不到先前的買進（可能在檔案期間之前買進），已記為單筆賣出"
QString unmatchedSalesNotice(int sales);
// "手續費以 BNB 計，未計入損益：N 筆"
QString otherCoinFeeNotice(const QString& coin, int fills);
// Why a fill of a position first priced in another currency is not imported.
inline const QString otherCurrencyReason = QStringLiteral("同一商品出現兩種計價幣別");
// "同一商品出現兩種計價幣別：N 筆未匯入"
QString otherCurrencyNotice(int fills);
// The preview line of the table's row `row`: importing::previewLine's, or "✕" and otherCurrencyReason
// for a fill that `summary` (when known) refuses for its currency, which no row shows by itself.
QString previewLineOf(const ImportTable& table, const ImportSettings& settings,
                      const std::optional<ImportSummary>& summary, int row);
// The notices of a file's fills by themselves: its unmatched sales and its fees in a third coin.
QStringList fillsNotices(const ImportSummary& summary);
// "選擇權列未匯入：N 列" when the table has option rows, else empty.
QString optionNotice(const ImportSummary& summary);
// The message of a file without a single data row.
inline const QString noDataRowsMessage = QStringLiteral("檔案沒有資料列");

} // namespace pennaro
