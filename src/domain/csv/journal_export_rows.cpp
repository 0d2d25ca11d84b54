/*
 * Reads a trade export back in two stages: the header match yields a map from header text to
 * column, and each row is then looked up through settings.journalColumns by header, not by
 * position. Parsing comes first and touches no rates, so the same reader serves checking,
 * previewing and importing. A row that parses goes to one of two trade builders, chosen by its
 * direction cell, and the file's own values are written over the builder's result last. An error
 * is a text inside the parsed row, and callers must look at it before they use the other values.
 */
#include "domain/csv/journal_export_rows.h"

#include "domain/trading/trade_service.h"

#include <algorithm>

namespace pennaro::importing {

namespace {

// The export's header texts that a file must hold to be read as one.
const QStringList& requiredHeaders()
{
    // Columns such as 平倉時間, 槓桿, 停損SL, 停利TP, 評分 and 筆記 are read below but not demanded here: a file
    // without them still matches, and their cells read as blank.
    static const QStringList headers{QStringLiteral("成交時間"),
                                     QStringLiteral("資產類別"),
                                     QStringLiteral("商品"),
                                     QStringLiteral("種類"),
                                     QStringLiteral("方向"),
                                     QStringLiteral("數量"),
                                     QStringLiteral("單價/進場"),
                                     QStringLiteral("出場價"),
                                     QStringLiteral("計價幣別"),
                                     QStringLiteral("手續費"),
                                     QStringLiteral("稅"),
                                     QStringLiteral("已實現損益"),
                                     QStringLiteral("狀態"),
                                     QStringLiteral("來源")};
    return headers;
}

QString at(const QStringList& row, const ImportSettings& s, const char* header)
{
    // A header that is not in the map, a row too short for its column and a blank cell all come
    // back as an empty string, so callers cannot tell them apart. The header must equal the map's
    // key exactly.
    const int column = s.journalColumns.value(QString::fromUtf8(header), -1);
    return column >= 0 && column < row.size() ? row.at(column).trimmed() : QString();
}

// The export guards text that a spreadsheet would run as a formula with a leading apostrophe.
QString unguarded(const QString& text)
{
    if (text.size() < 2 || text.front() != u'\'')
        return text;
    // The apostrophe goes only when a formula character follows: "'=A1" becomes "=A1", while
    // "'90s" keeps its own. One apostrophe at most is removed.
    const char16_t next = text.at(1).unicode();
    const bool guarded =
        next == u'=' || next == u'+' || next == u'-' || next == u'@' || next == u'\t' || next == u'\r';
    return guarded ? text.mid(1) : text;
}

// The guard belongs to the whole cell, so it is taken off before the split: "'-a b" gives "-a" and
// "b".
QStringList words(const QString& text) { return unguarded(text).split(u' ', Qt::SkipEmptyParts); }

AssetClass assetClassFromLabel(const QString& label)
{
    // Labels are compared exactly; a blank or unknown one falls through to crypto, the same
    // default that ExportRow starts with.
    for (const AssetClass value : AssetClassX::values)
        if (AssetClassX::label(value) == label)
            return value;
    return AssetClass::crypto;
}

// The row's values, read and checked; `error` says which cell could not be read.
struct ExportRow {
    // Empty means that the whole row was read. Otherwise the fields after the failing cell still
    // hold their defaults.
    QString error;
    QDateTime openedAt;
    std::optional<QDateTime> closedAt;
    AssetClass assetClass = AssetClass::crypto;
    QString symbol, kind, direction, status, source, quote;
    Decimal quantity, price;
    // Unset means a blank cell, which is not the same as zero: buildRow leaves a blank profit or
    // exit price blank in the trade.
    std::optional<Decimal> exit, leverage, fee, tax, pnl, stop;
    std::vector<Decimal> takeProfits;
    std::optional<int> rating;
};

ExportRow readExportRow(const QStringList& row, const ImportSettings& s, datetime::LocalClock* clock)
{
    ExportRow r;
    // `fail` writes into r by reference and returns a copy, so `return fail(...)` ends the reading
    // at the first bad cell. The text is appended when there is one: "時間無法解析：abc".
    auto fail = [&r](const char* what, const QString& text) {
        r.error = QString::fromUtf8(what) + (text.isEmpty() ? QString() : u'：' + text);
        return r;
    };
    const QString opened = at(row, s, "成交時間");
    const auto openedAt = parseDate(opened, clock);
    if (!openedAt)
        return fail("時間無法解析", opened);
    r.openedAt = *openedAt;
    const QString closed = at(row, s, "平倉時間");
    // Blank is allowed and leaves closedAt unset; only text that is there has to parse.
    if (!closed.isEmpty()) {
        r.closedAt = parseDate(closed, clock);
        if (!r.closedAt)
            return fail("平倉時間無法解析", closed);
    }
    r.symbol = unguarded(at(row, s, "商品"));
    if (r.symbol.isEmpty())
        return fail("缺商品", QString());
    r.assetClass = assetClassFromLabel(at(row, s, "資產類別"));
    r.kind = at(row, s, "種類");
    // Lower case here and upper case for the currency, because buildRow and the preview compare
    // the direction with "long", "short" and "sell". Kind, status and source keep their spelling,
    // as they are stored again as codes.
    r.direction = at(row, s, "方向").toLower();
    r.status = at(row, s, "狀態");
    r.source = at(row, s, "來源");
    r.quote = at(row, s, "計價幣別").toUpper();
    const QString quantity = at(row, s, "數量");
    const auto q = parseDec(quantity);
    if (!q)
        return fail("數量無法解析", quantity);
    r.quantity = *q;
    const QString price = at(row, s, "單價/進場");
    const auto p = parseDec(price);
    if (!p)
        return fail("單價無法解析", price);
    r.price = *p;
    // Number cells that may be blank, each with the field it fills. Quantity and price stay out of
    // this table because a row without them is an error. The header doubles as the start of the
    // error text.
    const std::pair<const char*, std::optional<Decimal>*> optional[] = {{"出場價", &r.exit},
                                                                        {"槓桿", &r.leverage},
                                                                        {"手續費", &r.fee},
                                                                        {"稅", &r.tax},
                                                                        {"已實現損益", &r.pnl},
                                                                        {"停損SL", &r.stop}};
    for (const auto& [header, value] : optional) {
        const QString text = at(row, s, header);
        if (text.isEmpty())
            continue;
        *value = parseDec(text);
        if (!*value)
            return fail((std::string(header) + "無法解析").c_str(), text);
    }
    // One cell holds all targets, separated by spaces: "110 120" gives two prices in that order. A
    // single unreadable target rejects the row.
    for (const QString& target : words(at(row, s, "停利TP"))) {
        const auto value = parseDec(target);
        if (!value)
            return fail("停利TP無法解析", target);
        r.takeProfits.push_back(*value);
    }
    const QString rating = at(row, s, "評分");
    if (!rating.isEmpty()) {
        bool ok = false;
        r.rating = rating.toInt(&ok);
        if (!ok)
            return fail("評分無法解析", rating);
    }
    return r;
}

// Fields that every kind of row takes back from the file as they were written.
void keepWritten(TradesCompanion& c, const ExportRow& r, const QStringList& row, const ImportSettings& s)
{
    // Runs after the builder, so these assignments replace whatever it worked out. A blank fee or
    // tax is stored as zero, a blank status as closed and a blank kind as trade.
    c.fee = r.fee.value_or(Decimal()).toString();
    c.tax = r.tax.value_or(Decimal()).toString();
    c.status = r.status.isEmpty() ? TradeStatusX::code(TradeStatus::closed) : r.status;
    c.kind = r.kind.isEmpty() ? TradeKindX::code(TradeKind::trade) : r.kind;
    c.strategyTag = encodeStrategyTags(words(at(row, s, "策略")));
    c.mistakeTags = encodeMistakeTags(words(at(row, s, "錯誤標籤")));
    const QString note = unguarded(at(row, s, "筆記"));
    c.note = note.isEmpty() ? OptText() : OptText(note);
    c.leverage = r.leverage ? OptText(r.leverage->toString()) : OptText();
}

TradesCompanion buildRow(const ExportRow& r, const QStringList& row, const ImportSettings& s,
                         const FxPair& fx)
{
    // Only "long" and "short" lead to the round-trip builder. Everything else, a blank cell
    // included, is built as a one-sided trade.
    const bool hasDirection = r.direction == u"long" || r.direction == u"short";
    const QString source = r.source.isEmpty() ? QStringLiteral("csv") : r.source;
    TradesCompanion c;
    if (hasDirection) {
        RoundTripArgs args;
        args.assetClass = r.assetClass;
        args.direction = r.direction == u"short" ? Direction::short_ : Direction::long_;
        args.entryPrice = r.price;
        // Zero fills in for a missing exit price only while the builder runs; c.exitPrice is
        // cleared again afterwards.
        args.exitPrice = r.exit.value_or(Decimal());
        args.fxToTwd = fx.toTwd;
        args.fxToUsd = fx.toUsd;
        args.openedAt = r.openedAt;
        args.closedAt = r.closedAt;
        // Point values are looked up by upper-case symbol, and a symbol without a setting counts 1
        // per point. Other asset classes keep the default of the arguments.
        if (r.assetClass == AssetClass::twFutures)
            args.pointValue = s.pointValues.value(r.symbol.toUpper(), Decimal::fromInt(1));
        args.quantity = r.quantity;
        args.quoteCurrency = r.quote;
        args.symbol = r.symbol;
        // A blank fee or tax is passed as zero, in line with what keepWritten stores later.
        args.feeOverride = r.fee.value_or(Decimal());
        args.taxOverride = r.tax.value_or(Decimal());
        args.realizedPnlOverride = r.pnl;
        args.stopLoss = r.stop;
        args.takeProfits = r.takeProfits;
        args.rating = r.rating;
        args.source = source;
        c = buildIntradayTradeCompanion(args, s.taxCalc);
        // Must come after the builder, which was given zero: without this a position with no exit
        // price would be stored as closed at 0.
        if (!r.exit)
            c.exitPrice = OptText();
        // The profit is the file's or none at all; a value calculated by the builder does not
        // survive a blank cell.
        c.realizedPnl = r.pnl ? OptText(r.pnl->toString()) : OptText();
    } else {
        OneSidedTradeArgs args;
        args.assetClass = r.assetClass;
        args.fxToTwd = fx.toTwd;
        args.fxToUsd = fx.toUsd;
        args.kind = TradeKindX::fromCode(r.kind);
        args.openedAt = r.openedAt;
        args.price = r.price;
        args.quantity = r.quantity;
        args.quoteCurrency = r.quote;
        // "sell" is the only word for a sale; any other direction that gets here counts as a buy.
        args.side = r.direction == u"sell" ? Side::sell : Side::buy;
        args.symbol = r.symbol;
        args.stopLoss = r.stop;
        args.takeProfits = r.takeProfits;
        args.rating = r.rating;
        args.source = source;
        c = buildTradeCompanion(args, s.taxCalc);
        c.realizedPnl = r.pnl ? OptText(r.pnl->toString()) : OptText();
        // The closing time is set on the result because the one-sided arguments are not given it.
        c.closedAt = r.closedAt;
    }
    // Has to stay behind both branches, since each of them assigns c as a whole.
    keepWritten(c, r, row, s);
    return c;
}

} // namespace

QHash<QString, int> journalExportColumns(const QStringList& headers)
{
    QHash<QString, int> columns;
    for (int col = 0; col < headers.size(); ++col) {
        const QString header = headers.at(col).trimmed();
        // The first of two equal headers wins: 筆記 in columns 5 and 9 is read from 5. Headers that
        // the export does not know stay in the map and do not spoil the match.
        if (!columns.contains(header))
            columns.insert(header, col);
    }
    const bool ours = std::all_of(requiredHeaders().begin(), requiredHeaders().end(), [&](const QString& h) {
        return columns.contains(h);
    });
    return ours ? columns : QHash<QString, int>();
}

RowOutcome journalExportRow(const QStringList& row, const ImportSettings& settings, const ImportRates* rates,
                            datetime::LocalClock* clock)
{
    RowOutcome outcome;
    const ExportRow r = readExportRow(row, settings, clock);
    if (!r.error.isEmpty()) {
        // Only a row that failed is tested for being a total or a note. A 合計 line is therefore
        // skipped without an error, while a readable trade whose note contains 合計 is still
        // imported.
        outcome.skipped = totalOrNote(row, settings.headerColumns);
        if (outcome.skipped == SkipReason::none)
            outcome.error = r.error;
        return outcome;
    }
    // Without rates the outcome stays empty, with neither trade nor error, which tells the caller
    // that the row was readable.
    if (rates) {
        // Both the rate lookup and the builders run inside the try, so an exception becomes this
        // row's error and does not leave the function.
        try {
            outcome.trade = buildRow(r, row, settings, rates->of(r.quote));
        } catch (...) {
            outcome.error = QStringLiteral("此列格式無法解析");
        }
    }
    return outcome;
}

QString journalExportPreview(const QStringList& row, const ImportSettings& settings)
{
    // The error is not looked at here, so call this only for a row that journalExportRow accepted.
    const ExportRow r = readExportRow(row, settings, nullptr);
    // Same test as in buildRow: long and short get a direction label, the rest a side label. Keep
    // the two in step, or the preview shows something other than what is imported.
    QString details = r.direction == u"long" || r.direction == u"short"
                          ? DirectionX::label(r.direction == u"short" ? Direction::short_ : Direction::long_)
                          : SideX::label(r.direction == u"sell" ? Side::sell : Side::buy);
    details += u' ' + r.quantity.toString() + QStringLiteral(" @ ") + r.price.toString();
    if (r.pnl)
        details += QStringLiteral(" · 損益 ") + r.pnl->toString();
    return QStringLiteral("✓ ") + r.openedAt.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm")) +
           QStringLiteral("  ") + r.symbol + QStringLiteral("  ") + details;
}

} // namespace pennaro::importing
