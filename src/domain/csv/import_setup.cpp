/*
 * Works out how an unknown table should be imported and reports what an import would do, without
 * storing anything. guessImport derives columns, mode and asset class from the headers and the
 * first rows; applyFileGuess copies them into the settings, and applyRemembered can then lay a
 * saved choice over them. summarizeRows runs the settings over the whole table: fills are built
 * into positions, while other rows are checked one by one. The remaining functions word those
 * counts for the screen. The settings carry the state from step to step, so mode and header count
 * must be set before the mapping is filled or restored.
 */
#include "domain/csv/import_setup.h"

#include "domain/csv/journal_export_rows.h"
#include "domain/trading/position_builder.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <QSet>

#include <algorithm>
#include <iterator>
#include <map>

namespace pennaro {

namespace {

constexpr int sampleRows = 20;
constexpr int assetSampleRows = 50;

// One leading minus among the first 20 rows is enough to say that the sign carries the side.
bool signedQuantities(const ImportTable& table, const CsvMappingResult& guess)
{
    const auto column = guess.columnOf(CsvField::quantity);
    if (!column)
        return false;
    for (const QStringList& row : table.rows.mid(0, sampleRows))
        if (*column < row.size() && row.at(*column).trimmed().startsWith(u'-'))
            return true;
    return false;
}

// The order of the tests decides mixed files. Entry with exit wins outright. Price with a side
// comes before realised P&L, so a list of fills that also shows a P&L column is still read as
// fills. Price alone gives single rows, and a table with none of these falls back to round trips.
ImportMode modeOf(const ImportTable& table, const CsvMappingResult& guess)
{
    auto has = [&](QStringView field) { return guess.columnOf(field).has_value(); };
    if (has(CsvField::entry) && has(CsvField::exit))
        return ImportMode::roundTrip;
    if (has(CsvField::price) && (has(CsvField::side) || signedQuantities(table, guess)))
        return ImportMode::fills;
    if (has(CsvField::realizedPnl))
        return ImportMode::roundTrip;
    if (has(CsvField::price))
        return ImportMode::single;
    return ImportMode::roundTrip;
}

QString headerText(const ImportTable& table)
{
    QString text;
    // The bar after each header keeps a search word from matching across two neighbouring headers.
    for (const QString& header : table.headers)
        text += normHeader(header) + u'|';
    return text;
}

QStringList symbolsOf(const ImportTable& table, const CsvMappingResult& guess)
{
    QStringList symbols;
    const auto column = guess.columnOf(CsvField::symbol);
    if (!column)
        return symbols;
    // Blank cells are left out so that they do not count against the majority. Upper case is
    // needed because the patterns below are written in capitals.
    for (const QStringList& row : table.rows.mid(0, assetSampleRows))
        if (*column < row.size() && !row.at(*column).trimmed().isEmpty())
            symbols << row.at(*column).trimmed().toUpper();
    return symbols;
}

// Most of the symbols match the pattern.
bool mostMatch(const QStringList& symbols, const QRegularExpression& pattern)
{
    if (symbols.isEmpty())
        return false;
    const auto n = std::count_if(
        symbols.begin(), symbols.end(), [&](const QString& s) { return pattern.match(s).hasMatch(); });
    // A strict majority: of 50 symbols 26 must match, and 25 are not enough.
    return n * 2 > symbols.size();
}

// Tries a class column first, then header words and symbol patterns from the most specific to the
// loosest. The patterns overlap, so the order of the tests is part of the result. None means
// nothing matched, and applyFileGuess then leaves the asset class and currency as they were.
std::optional<AssetClass> assetClassOfFile(const ImportTable& table, const CsvMappingResult& guess)
{
    // A column of its own names each row's class: the most frequent one stands for the file.
    if (guess.columnOf(CsvField::assetClass)) {
        ImportSettings probe;
        probe.mapping = guess.mapping;
        probe.quoteCurrency = QString();
        std::map<int, int> counts;
        for (const QStringList& row : table.rows.mid(0, assetSampleRows)) {
            // assetClassOf falls back to the settings' class when the row names none. Asking twice
            // with different fallbacks exposes that: a blank cell answers crypto and then stockTw,
            // so the row is not counted, while a cell that names a class gives the same answer
            // both times.
            probe.assetClass = AssetClass::crypto;
            const AssetClass a = importing::assetClassOf(row, probe);
            probe.assetClass = AssetClass::stockTw;
            if (importing::assetClassOf(row, probe) == a) // the row's own cell decided
                ++counts[int(a)];
        }
        if (!counts.empty()) {
            // The map runs in ascending enum order and max_element returns the first of equals, so
            // a tie goes to the class with the lower enum value.
            const auto most =
                std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                    return a.second < b.second;
                });
            return AssetClass(most->first);
        }
    }
    const QString headers = headerText(table);
    const QStringList symbols = symbolsOf(table, guess);
    static const QRegularExpression twFutures(QStringLiteral(
        "^(TXF|MXF|TMF|TX|MTX|大台|小台|微台|台指期|臺指期|臺股期貨|台股期貨|小型臺指|小型台指|微型臺指|微型台指)"));
    // Matches a code at the start, as in "2330 台積電", or in brackets at the end, as in "台積電(2330)".
    // Up to two more digits or letters may follow the four digits, so "00878" fits too.
    static const QRegularExpression twStock(
        QStringLiteral("^\\d{4}[0-9A-Z]{0,2}\\b|\\(\\d{4}[0-9A-Z]{0,2}\\)$"));
    static const QRegularExpression coin(
        QStringLiteral("(USDT|USDC|BUSD|PERP|XBT|BTC|ETH)$|^(BTC|ETH|SOL|XBT)|-USD"));
    static const QRegularExpression fxPair(
        QStringLiteral("^(EUR|GBP|USD|JPY|AUD|NZD|CAD|CHF|XAU|XAG)[./]?(EUR|GBP|USD|JPY|AUD|NZD|CAD|CHF)"));
    static const QRegularExpression metal(QStringLiteral("^(XAU|XAG)"));
    static const QRegularExpression usTicker(QStringLiteral("^([A-Z]+:)?[A-Z]{1,5}([./][A-Z])?$"));
    const auto headerHas = [&](std::initializer_list<QStringView> words) {
        return std::any_of(words.begin(), words.end(), [&](QStringView w) { return headers.contains(w); });
    };
    // Futures are tested before stocks, so a table whose headers hold words of both lists, such as
    // "口數" and "買賣別", is taken as futures.
    if (headerHas({u"口數", u"期貨", u"期交稅", u"倉別", u"交割月份"}) || mostMatch(symbols, twFutures))
        return AssetClass::twFutures;
    if (headerHas(
            {u"股票", u"證券", u"股數", u"張數", u"委託書號", u"證交稅", u"交易稅", u"買賣別", u"股名"}) ||
        mostMatch(symbols, twStock))
        return AssetClass::stockTw;
    // Must come before the currency pairs, whose pattern also accepts XAU and XAG: "XAUUSD"
    // matches both.
    if (mostMatch(symbols, metal))
        return AssetClass::metal;
    if (mostMatch(symbols, fxPair) || headerHas({u"s / l", u"t / p", u"swap", u"lots"}))
        return AssetClass::forex;
    // Must come before the US tickers: "BTC" or "ETH" is also a valid run of one to five letters.
    if (mostMatch(symbols, coin))
        return AssetClass::crypto;
    if (mostMatch(symbols, usTicker))
        return AssetClass::stockUs;
    return std::nullopt;
}

} // namespace

ImportGuess guessImport(const ImportTable& table)
{
    ImportGuess guess;
    const QList<QStringList> sample = table.rows.mid(0, sampleRows);
    guess.columns = guessCsvMapping(table.headers, sample);
    guess.headers = table.headers;
    guess.journalColumns = importing::journalExportColumns(table.headers);
    guess.notices = guess.columns.notices;
    // The program's own export is restored by its own columns, so the guesses for mode, asset
    // class and row kinds are skipped and its notice replaces the ones from the column guess.
    if (!guess.journalColumns.isEmpty()) {
        guess.notices = QStringList{QStringLiteral("這是本程式匯出的交易紀錄，每一筆會照原欄位還原")};
        return guess;
    }
    guess.mode = modeOf(table, guess.columns);
    guess.assetClass = assetClassOfFile(table, guess.columns);
    // Needs the guessed mapping, so it runs after guessCsvMapping.
    guess.kinds = findKindColumns(table.headers, sample, guess.columns.mapping);
    if (guess.mode == ImportMode::fills)
        guess.notices << fillsModeNotice;
    return guess;
}

QString defaultQuote(AssetClass assetClass)
{
    switch (assetClass) {
    case AssetClass::stockTw:
    case AssetClass::twFutures:
        return QStringLiteral("TWD");
    case AssetClass::crypto:
        return QStringLiteral("USDT");
    case AssetClass::stockUs:
    case AssetClass::forex:
    case AssetClass::metal:
        break;
    }
    return QStringLiteral("USD");
}

namespace {

// Headers of a fill's own id, and of its order's number: a file of fills may have both.
bool executionIdHeader(const QString& header)
{
    static constexpr QStringView words[] = {u"成交序號",
                                            u"成交編號",
                                            u"trade id",
                                            u"tradeid",
                                            u"execution id",
                                            u"exec id",
                                            u"deal id",
                                            u"fill id",
                                            u"transaction id",
                                            u"txid",
                                            u"tx id",
                                            u"deal",
                                            u"execid"};
    const QString norm = normHeader(header);
    return std::any_of(
        std::begin(words), std::end(words), [&](QStringView w) { return detail::hit(norm, w); });
}

bool orderNumberHeader(const QString& header)
{
    static constexpr QStringView words[] = {u"委託書號",
                                            u"委託序號",
                                            u"訂單編號",
                                            u"訂單號",
                                            u"委託單號",
                                            u"order no",
                                            u"order id",
                                            u"orderid",
                                            u"order number",
                                            u"order reference",
                                            u"ticket"};
    const QString norm = normHeader(header);
    return std::any_of(
        std::begin(words), std::end(words), [&](QStringView w) { return detail::hit(norm, w); });
}

// In a file of fills the guessed id column is the fill's own when its header says so, and a column of
// order numbers beside it (free of every other field) is the order's.
void splitFillIds(QMap<QString, int>& mapping, const QStringList& headers)
{
    // With "Order ID" in column 0, "Trade ID" in column 5 and the guess on column 5, column 5
    // becomes executionId and column 0 becomes orderId. When the guessed header is not a fill's
    // own id, the mapping stays as it was.
    const auto id = mapping.constFind(QStringLiteral("orderId"));
    if (id == mapping.cend() || id.value() >= headers.size() || !executionIdHeader(headers.at(id.value())))
        return;
    // Copied first, because removing the key invalidates the iterator.
    const int execution = id.value();
    mapping.remove(QStringLiteral("orderId"));
    mapping.insert(QStringLiteral("executionId"), execution);
    // Collected after the insert, so the execution column itself counts as taken.
    QSet<int> taken;
    for (const int column : mapping)
        taken.insert(column);
    for (int c = 0; c < headers.size(); ++c) {
        // A header that fits both word lists is passed over, since it may be another fill id. The
        // first column that qualifies wins.
        if (!taken.contains(c) && orderNumberHeader(headers.at(c)) && !executionIdHeader(headers.at(c))) {
            mapping.insert(QStringLiteral("orderId"), c);
            break;
        }
    }
}

} // namespace

// Rebuilds the mapping from the guess for the current mode, so `settings.mode` must be set first
// and a mode change calls for another run. Guessed columns for fields the mode does not offer are
// dropped. The column rules in the settings depend on the mapping, so fitToFile has to follow.
void applyMapping(ImportSettings& settings, const ImportGuess& guess)
{
    settings.mapping.clear();
    const CsvMappingResult& columns = guess.columns;
    for (const auto& field : importing::fieldsFor(settings.mode))
        if (const auto column = columns.mapping.constFind(field.key); column != columns.mapping.cend())
            settings.mapping.insert(field.key, column.value());
    // Fills keep the order id whether or not the mode's field list names it, and splitFillIds
    // needs it there to tell the two kinds of id apart.
    if (settings.mode == ImportMode::fills) {
        if (const auto column = columns.mapping.constFind(QStringLiteral("orderId"));
            column != columns.mapping.cend())
            settings.mapping.insert(QStringLiteral("orderId"), column.value());
        splitFillIds(settings.mapping, guess.headers);
    }
    settings.extraFeeColumns = columns.extraFeeColumns;
    settings.extraTaxColumns = columns.extraTaxColumns;
    settings.swapColumns = columns.swapColumns;
    settings.pnlBeforeCosts = columns.pnlBeforeCosts;
    settings.sideIsClosing = columns.sideIsClosing;
    settings.kinds = guess.kinds;
    settings.journalColumns = guess.journalColumns;
}

void applyFileGuess(ImportSettings& settings, const ImportGuess& guess, const ImportTable& table)
{
    settings.mode = guess.mode;
    // Class and currency change together; without a guess both keep the values the caller set.
    if (guess.assetClass) {
        settings.assetClass = *guess.assetClass;
        settings.quoteCurrency = defaultQuote(*guess.assetClass);
    }
    // applyRemembered checks saved column numbers against this count, so it has to be set before
    // that call.
    settings.headerColumns = int(table.headers.size());
    applyMapping(settings, guess);
}

// Files with the same normalised headers in the same order share one key, so a saved choice comes
// back for the next file of that layout. Changing normHeader or the digest would orphan the
// choices already saved.
QString rememberedKey(const QStringList& headers)
{
    QStringList cells;
    for (const QString& header : headers)
        cells << normHeader(header);
    // The separator keeps the cell borders in the digest: "ab", "c" and "a", "bc" would otherwise
    // give the same key.
    const QByteArray digest =
        QCryptographicHash::hash(cells.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha256).toHex();
    // 24 hex digits keep 96 bits of the digest.
    return QStringLiteral("import.mapping.") + QString::fromLatin1(digest.left(24));
}

// Saves mapping, mode and asset class. The currency is written when the user typed it; otherwise
// it is left out and applyRemembered derives it from the asset class. Fee, tax and swap columns
// are not saved, so they still come from the guess.
QString encodeRemembered(const ImportSettings& settings, bool quoteTyped)
{
    QJsonObject mapping;
    for (auto it = settings.mapping.cbegin(); it != settings.mapping.cend(); ++it)
        mapping.insert(it.key(), it.value());
    QJsonObject stored;
    stored.insert(QStringLiteral("mapping"), mapping);
    stored.insert(QStringLiteral("mode"), ImportModeX::code(settings.mode));
    stored.insert(QStringLiteral("asset"), AssetClassX::code(settings.assetClass));
    if (quoteTyped)
        stored.insert(QStringLiteral("quote"), settings.quoteCurrency);
    return QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact));
}

// Returns false before changing anything when the text is not valid JSON or lacks a mapping, a
// known mode or a known asset class, so the guessed settings survive. `quoteTyped` is untouched in
// that case too. On success the saved mapping replaces the guessed one completely.
bool applyRemembered(ImportSettings& settings, const QString& stored, bool* quoteTyped)
{
    const QJsonObject object = QJsonDocument::fromJson(stored.toUtf8()).object();
    const auto mode = ImportModeX::fromCode(object.value(QStringLiteral("mode")).toString());
    const auto asset = AssetClassX::tryFromCode(object.value(QStringLiteral("asset")).toString());
    if (!object.value(QStringLiteral("mapping")).isObject() || !mode || !asset)
        return false;
    settings.mode = *mode;
    settings.assetClass = *asset;
    settings.quoteCurrency = defaultQuote(*asset);
    const QJsonValue quote = object.value(QStringLiteral("quote"));
    if (quote.isString())
        settings.quoteCurrency = quote.toString();
    if (quoteTyped)
        *quoteTyped = quote.isString();
    settings.mapping.clear();
    const QJsonObject mapping = object.value(QStringLiteral("mapping")).toObject();
    // Drops numbers outside the current header: with 8 header cells, 0 to 7 are kept and 8 is
    // ignored. Rows are never asked for a column the header does not have.
    for (auto it = mapping.begin(); it != mapping.end(); ++it)
        if (it.value().isDouble() && it.value().toInt() >= 0 && it.value().toInt() < settings.headerColumns)
            settings.mapping.insert(it.key(), it.value().toInt());
    // readRow looks under "direction" for round trips and under "side" otherwise. Filling both
    // keys lets the saved column work after a mode switch; "side" wins when both were saved.
    if (settings.mapping.contains(QStringLiteral("side")))
        settings.mapping.insert(QStringLiteral("direction"), settings.mapping.value(QStringLiteral("side")));
    else if (settings.mapping.contains(QStringLiteral("direction")))
        settings.mapping.insert(QStringLiteral("side"), settings.mapping.value(QStringLiteral("direction")));
    return true;
}

namespace {

ImportSummary summarizeFills(const ImportTable& table, const ImportSettings& settings)
{
    ImportSummary summary;
    // Only counts leave this function, so the account id 1 and the empty rate table, which makes
    // each currency use its fallback rate, do not reach a saved trade.
    importing::TableFills read = importing::fillsOfRows(table.rows, settings, ImportRates{}, table.marks, 1);
    // fillsOfRows keys each fill as the first of its kind. Repeats and equal times have to be
    // settled over the whole table, before the fills are split into positions.
    numberOccurrences(read.fills);
    rankEqualTimes(read.fills);
    summary.rows = int(table.rows.size());
    summary.skipped = read.skipped;
    summary.unparsable = read.unparsable;
    FillsPreview fills;
    fills.otherCoinFees = read.otherCoinFees;
    fills.otherFeeAsset = read.otherFeeAsset;
    for (const std::vector<std::size_t>& position : groupByPosition(read.fills)) {
        // The position is copied out, so the indexes that buildPosition returns count within `own`
        // and not within the whole list of fills.
        std::vector<Fill> own;
        own.reserve(position.size());
        for (const std::size_t i : position)
            own.push_back(read.fills[i]);
        PositionBuild build;
        try {
            build = buildPosition(own, settings.taxCalc);
        } catch (const std::exception&) {
            summary.unparsable += int(own.size()); // a fee rate that is no number: nothing builds
            continue;
        }
        // Fills refused for their currency count as unparsable in the totals and also in a counter
        // of their own, which feeds the notice.
        summary.unparsable += int(build.otherCurrency.size());
        fills.otherCurrency += int(build.otherCurrency.size());
        // Goes back from a position to the table in two steps: if `i` is 2, `position[2]` is 7 and
        // `read.rows[7]` is 9, then table row 9 is marked.
        for (const std::size_t i : build.otherCurrency)
            fills.otherCurrencyRows.append(read.rows[position[i]]);
        fills.fills += int(own.size() - build.otherCurrency.size());
        for (const BuiltTrade& trade : build.trades) {
            // A single is counted apart, so `trades` stays the sum of `open` and `closed`.
            if (trade.single) {
                ++fills.singles;
                continue;
            }
            ++fills.trades;
            if (trade.row.status.value() == TradeStatusX::code(TradeStatus::open))
                ++fills.open;
            else
                ++fills.closed;
        }
        fills.unmatchedSales += build.unmatchedSales;
    }
    // Rows were collected position by position, so they are out of order; previewLineOf searches
    // them with binary_search, which needs them sorted.
    std::sort(fills.otherCurrencyRows.begin(), fills.otherCurrencyRows.end());
    // Counts fills, not the trades built from them, so it compares with the number of rows.
    summary.importable = fills.fills;
    summary.fills = fills;
    return summary;
}

} // namespace

// Fills that ended as singles are in the first number but not in the others: 5 fills giving two
// closed trades and one single read as 5, 2, 2 and 0.
QString fillsSummaryLine(const FillsPreview& fills)
{
    return QStringLiteral("%1 筆成交 → %2 筆交易（%3 筆已平倉、%4 筆持倉中）")
        .arg(fills.fills)
        .arg(fills.trades)
        .arg(fills.closed)
        .arg(fills.open);
}

QString unmatchedSalesNotice(int sales)
{
    return QStringLiteral("%1 筆賣出找不到先前的買進（可能在檔案期間之前買進），已記為單筆賣出").arg(sales);
}

QString otherCoinFeeNotice(const QString& coin, int fills)
{
    return QStringLiteral("手續費以 %1 計，未計入損益：%2 筆").arg(coin).arg(fills);
}

QString otherCurrencyNotice(int fills)
{
    return otherCurrencyReason + QStringLiteral("：%1 筆未匯入").arg(fills);
}

// A currency clash shows up only when a whole position is built, so the row alone would preview as
// valid. The summary must come from the same table and settings; without one, the row is judged by
// itself.
QString previewLineOf(const ImportTable& table, const ImportSettings& settings,
                      const std::optional<ImportSummary>& summary, int row)
{
    if (summary && summary->fills &&
        std::binary_search(
            summary->fills->otherCurrencyRows.cbegin(), summary->fills->otherCurrencyRows.cend(), row))
        return QStringLiteral("✕ ") + otherCurrencyReason;
    return importing::previewLine(table.rows.at(row), settings, table.marks.value(row));
}

// Empty for a summary made row by row, which has no `fills`.
QStringList fillsNotices(const ImportSummary& summary)
{
    QStringList notices;
    if (!summary.fills)
        return notices;
    if (summary.fills->unmatchedSales > 0)
        notices << unmatchedSalesNotice(summary.fills->unmatchedSales);
    if (summary.fills->otherCoinFees > 0)
        notices << otherCoinFeeNotice(summary.fills->otherFeeAsset, summary.fills->otherCoinFees);
    if (summary.fills->otherCurrency > 0)
        notices << otherCurrencyNotice(summary.fills->otherCurrency);
    return notices;
}

ImportSummary summarizeRows(const ImportTable& table, const ImportSettings& settings)
{
    // The program's own export is checked row by row even in fills mode, since its rows are
    // finished trades.
    if (settings.mode == ImportMode::fills && settings.journalColumns.isEmpty())
        return summarizeFills(table, settings);
    ImportSummary summary;
    // One clock serves the whole loop, so rows with similar local times ask the system less often.
    datetime::LocalClock clock;
    for (int i = 0; i < table.rows.size(); ++i) {
        const importing::RowOutcome outcome =
            importing::checkRow(table.rows.at(i), settings, table.marks.value(i, SkipReason::none), &clock);
        ++summary.rows;
        // Each row lands in exactly one of three counts, so skipped, unparsable and importable add
        // up to `rows`.
        if (outcome.skipped != SkipReason::none)
            summary.skipped.add(outcome.skipped);
        else if (!outcome.error.isEmpty())
            ++summary.unparsable;
        else
            ++summary.importable;
    }
    return summary;
}

QString summaryLine(const ImportSummary& summary)
{
    const QString rows = QStringLiteral("共 %1 列：%2 列可匯入、%3 列略過、%4 列無法解析")
                             .arg(summary.rows)
                             .arg(summary.importable)
                             .arg(summary.skipped.total())
                             .arg(summary.unparsable);
    // The second line appears for fills, where the number of rows says little about the number of
    // trades.
    return summary.fills ? rows + u'\n' + fillsSummaryLine(*summary.fills) : rows;
}

// Returns an empty string when no option row was skipped, so the caller can test for that before
// showing it.
QString optionNotice(const ImportSummary& summary)
{
    const int options = summary.skipped.of(SkipReason::option);
    return options > 0 ? QStringLiteral("選擇權列未匯入：%1 列").arg(options) : QString();
}

} // namespace pennaro
