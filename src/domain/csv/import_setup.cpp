#include "domain/csv/import_setup.h"

#include "domain/csv/journal_export_rows.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace pennaro {

namespace {

constexpr int sampleRows = 20;
constexpr int assetSampleRows = 50;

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
    return n * 2 > symbols.size();
}

std::optional<AssetClass> assetClassOfFile(const ImportTable& table, const CsvMappingResult& guess)
{
    // A column of its own names each row's class: the most frequent one stands for the file.
    if (guess.columnOf(CsvField::assetClass)) {
        ImportSettings probe;
        probe.mapping = guess.mapping;
        probe.quoteCurrency = QString();
        std::map<int, int> counts;
        for (const QStringList& row : table.rows.mid(0, assetSampleRows)) {
            probe.assetClass = AssetClass::crypto;
            const AssetClass a = importing::assetClassOf(row, probe);
            probe.assetClass = AssetClass::stockTw;
            if (importing::assetClassOf(row, probe) == a) // the row's own cell decided
                ++counts[int(a)];
        }
        if (!counts.empty()) {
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
    if (headerHas({u"口數", u"期貨", u"期交稅", u"倉別", u"交割月份"}) || mostMatch(symbols, twFutures))
        return AssetClass::twFutures;
    if (headerHas(
            {u"股票", u"證券", u"股數", u"張數", u"委託書號", u"證交稅", u"交易稅", u"買賣別", u"股名"}) ||
        mostMatch(symbols, twStock))
        return AssetClass::stockTw;
    if (mostMatch(symbols, metal))
        return AssetClass::metal;
    if (mostMatch(symbols, fxPair) || headerHas({u"s / l", u"t / p", u"swap", u"lots"}))
        return AssetClass::forex;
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
    guess.journalColumns = importing::journalExportColumns(table.headers);
    guess.notices = guess.columns.notices;
    if (!guess.journalColumns.isEmpty()) {
        guess.notices = QStringList{QStringLiteral("這是本程式匯出的交易紀錄，每一筆會照原欄位還原")};
        return guess;
    }
    guess.mode = modeOf(table, guess.columns);
    guess.assetClass = assetClassOfFile(table, guess.columns);
    guess.kinds = findKindColumns(table.headers, sample, guess.columns.mapping);
    if (guess.mode == ImportMode::fills)
        guess.notices << QStringLiteral("偵測到逐筆成交紀錄，每列匯入為一筆買賣");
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

void applyMapping(ImportSettings& settings, const ImportGuess& guess)
{
    settings.mapping.clear();
    const CsvMappingResult& columns = guess.columns;
    for (const auto& field : importing::fieldsFor(settings.mode))
        if (const auto column = columns.mapping.constFind(field.key); column != columns.mapping.cend())
            settings.mapping.insert(field.key, column.value());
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
    if (guess.assetClass) {
        settings.assetClass = *guess.assetClass;
        settings.quoteCurrency = defaultQuote(*guess.assetClass);
    }
    settings.headerColumns = int(table.headers.size());
    applyMapping(settings, guess);
}

QString rememberedKey(const QStringList& headers)
{
    QStringList cells;
    for (const QString& header : headers)
        cells << normHeader(header);
    const QByteArray digest =
        QCryptographicHash::hash(cells.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("import.mapping.") + QString::fromLatin1(digest.left(24));
}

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
    for (auto it = mapping.begin(); it != mapping.end(); ++it)
        if (it.value().isDouble() && it.value().toInt() >= 0 && it.value().toInt() < settings.headerColumns)
            settings.mapping.insert(it.key(), it.value().toInt());
    if (settings.mapping.contains(QStringLiteral("side")))
        settings.mapping.insert(QStringLiteral("direction"), settings.mapping.value(QStringLiteral("side")));
    else if (settings.mapping.contains(QStringLiteral("direction")))
        settings.mapping.insert(QStringLiteral("side"), settings.mapping.value(QStringLiteral("direction")));
    return true;
}

ImportSummary summarizeRows(const ImportTable& table, const ImportSettings& settings)
{
    ImportSummary summary;
    datetime::LocalClock clock;
    for (int i = 0; i < table.rows.size(); ++i) {
        const importing::RowOutcome outcome =
            importing::checkRow(table.rows.at(i), settings, table.marks.value(i, SkipReason::none), &clock);
        ++summary.rows;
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
    return QStringLiteral("共 %1 列：%2 列可匯入、%3 列略過、%4 列無法解析")
        .arg(summary.rows)
        .arg(summary.importable)
        .arg(summary.skipped.total())
        .arg(summary.unparsable);
}

QString optionNotice(const ImportSummary& summary)
{
    const int options = summary.skipped.of(SkipReason::option);
    return options > 0 ? QStringLiteral("選擇權列未匯入：%1 列").arg(options) : QString();
}

} // namespace pennaro
