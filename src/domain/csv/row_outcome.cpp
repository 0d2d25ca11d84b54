/*
 * Takes one data row of an imported table to a skip reason, an error text, or a built trade, fill
 * or preview line. Apart from the journal's own exports, which checkRow() and importRow() hand on
 * at once, a row is first judged by what it says it is, then read by readRow(), then judged by
 * verdict(), and only an accepted row is built. The settings are shared by these steps and not
 * changed by them, while the clocks belong to the caller and pass through. Fee, tax, currency and
 * asset class are read from the row by common helpers, which keeps check, import and preview in
 * agreement. fillsOfRows() runs the fill path over a whole table and keeps the counts.
 */
#include "domain/csv/import_rows.h"

#include "domain/csv/journal_export_rows.h"
#include "domain/csv/number_rules.h"
#include "domain/money/format.h"
#include "domain/trading/trade_service.h"

#include <QSet>

#include <algorithm>
#include <initializer_list>

// What becomes of each data row: the mapping fields of a mode, the row's own asset class, currency and
// costs, the skip and error verdicts, the build and the preview line.
namespace pennaro {
namespace importing {

// The keys named here are the same strings that the functions below pass to cell() and look up in
// the mapping, so a key has to change in both places or its column is no longer found.
QList<MappingField> fieldsFor(ImportMode mode)
{
    const MappingField datetime{QStringLiteral("datetime"), QStringLiteral("成交時間"), true};
    const MappingField date{QStringLiteral("date"), QStringLiteral("日期"), false};
    const MappingField time{QStringLiteral("time"), QStringLiteral("時間"), false};
    const MappingField symbol{QStringLiteral("symbol"), QStringLiteral("商品"), true};
    const MappingField month{QStringLiteral("contractMonth"), QStringLiteral("交割月份"), false};
    const MappingField openClose{QStringLiteral("openClose"), QStringLiteral("開平倉"), false};
    const MappingField quantity{QStringLiteral("quantity"), QStringLiteral("數量"), true};
    const MappingField assetClass{QStringLiteral("assetClass"), QStringLiteral("資產類別（逐列）"), false};
    const MappingField currency{QStringLiteral("currency"), QStringLiteral("計價幣別（逐列）"), false};
    const MappingField fee{QStringLiteral("fee"), QStringLiteral("手續費"), false};
    const MappingField tax{QStringLiteral("tax"), QStringLiteral("稅"), false};
    const MappingField orderId{QStringLiteral("orderId"), QStringLiteral("訂單編號（去重用）"), false};
    if (mode == ImportMode::roundTrip)
        return {datetime,
                date,
                time,
                {QStringLiteral("closeTime"), QStringLiteral("平倉時間"), false},
                symbol,
                month,
                {QStringLiteral("direction"), QStringLiteral("方向（多/空）"), false},
                openClose,
                quantity,
                {QStringLiteral("entry"), QStringLiteral("進場價"), false},
                {QStringLiteral("exit"), QStringLiteral("出場價"), false},
                {QStringLiteral("realizedPnl"), QStringLiteral("已實現損益"), false},
                fee,
                tax,
                assetClass,
                currency,
                orderId};
    // Fills make their own order field under the same key: its label drops the remark on
    // duplicates, and an execution number stands beside it.
    if (mode == ImportMode::fills)
        return {datetime,
                date,
                time,
                symbol,
                month,
                {QStringLiteral("side"), QStringLiteral("買/賣"), false},
                openClose,
                quantity,
                {QStringLiteral("lotKind"), QStringLiteral("盤別"), false},
                {QStringLiteral("price"), QStringLiteral("成交價"), true},
                fee,
                tax,
                assetClass,
                currency,
                {QStringLiteral("orderId"), QStringLiteral("訂單編號"), false},
                {QStringLiteral("executionId"), QStringLiteral("成交編號"), false}};
    // Single trades are what remains after the two tests above, so a new mode without its own
    // branch would get this list.
    return {datetime,
            date,
            time,
            symbol,
            month,
            {QStringLiteral("side"), QStringLiteral("買/賣"), false},
            openClose,
            quantity,
            {QStringLiteral("lotKind"), QStringLiteral("盤別"), false},
            {QStringLiteral("price"), QStringLiteral("單價"), true},
            fee,
            tax,
            assetClass,
            currency,
            orderId};
}

namespace {

// The absolute values of a field's cell and of further columns added up; none when none holds a number.
std::optional<Decimal> sumOf(const QStringList& row, const ImportSettings& s, const QString& field,
                             const QList<int>& more)
{
    // Signs are dropped before adding, so a cost written as -1.50 and another of 0.30 give 1.80,
    // and columns with opposite signs do not cancel out.
    Decimal sum;
    // Tells a stated zero from no number at all. buildParsed() depends on it: a fee of 0 replaces
    // the calculated costs, an absent one leaves them in place.
    bool found = false;
    const DecimalMark mark = s.columns.decimalMark;
    if (const auto value = parseNumber(cell(row, s, field), mark)) {
        sum += value->abs();
        found = true;
    }
    for (const int column : more) {
        // A column may be unset (-1), or lie past the end of a row shorter than the header; either
        // adds nothing.
        if (column < 0 || column >= row.size())
            continue;
        if (const auto value = parseNumber(row[column], mark)) {
            sum += value->abs();
            found = true;
        }
    }
    if (!found)
        return std::nullopt;
    return sum;
}

// Swap and funding, signed as the file has them: a credit is positive.
Decimal swapOf(const QStringList& row, const ImportSettings& s)
{
    // Unlike the cost sums, this has no "none": missing columns and a true zero both give 0, and
    // callers test for zero. Cells of -2.5 and 1 give -1.5.
    Decimal sum;
    for (const int column : s.swapColumns)
        if (column >= 0 && column < row.size())
            if (const auto value = parseNumber(row[column], s.columns.decimalMark))
                sum += *value;
    return sum;
}

// The word lists in assetClassOf() are in lower case and compared whole, so a category has to be
// folded this way before the comparison.
QString foldedCell(const QString& text) { return text.trimmed().toLower(); }

} // namespace

// None means that neither the mapped cell nor an extra column held a number; zero means the file
// states that there was no fee.
std::optional<Decimal> feeOf(const QStringList& row, const ImportSettings& settings)
{
    return sumOf(row, settings, QStringLiteral("fee"), settings.extraFeeColumns);
}

std::optional<Decimal> taxOf(const QStringList& row, const ImportSettings& settings)
{
    return sumOf(row, settings, QStringLiteral("tax"), settings.extraTaxColumns);
}

QString quoteCurrencyOf(const QStringList& row, const ImportSettings& settings)
{
    // The row's own code counts only if it is two to six letters A to Z: "usdt" becomes USDT,
    // while "US$" or "新台幣" falls back to the currency of the settings. Either way the result is in
    // upper case, the form in which build() enters its rate, so that the lookup in
    // ImportRates::of() matches.
    const QString own = cell(row, settings, QStringLiteral("currency")).toUpper();
    const bool code = own.size() >= 2 && own.size() <= 6 && std::all_of(own.begin(), own.end(), [](QChar c) {
                          return c.unicode() >= 'A' && c.unicode() <= 'Z';
                      });
    return code ? own : settings.quoteCurrency.trimmed().toUpper();
}

AssetClass assetClassOf(const QStringList& row, const ImportSettings& settings)
{
    // The class chosen for the file stands unless the row's category is one of the known words.
    // The match is on the whole cell: "Stocks" is recognised, "US Stocks" is not and keeps the
    // file's class.
    AssetClass result = settings.assetClass;
    const QString category = foldedCell(cell(row, settings, QStringLiteral("assetClass")));
    auto is = [&](std::initializer_list<QStringView> words) {
        return std::any_of(words.begin(), words.end(), [&](QStringView w) { return category == w; });
    };
    if (category.isEmpty()) {
        // nothing of its own
    } else if (is({u"stk",
                   u"stock",
                   u"stocks",
                   u"equity",
                   u"equities",
                   u"etf",
                   u"股票",
                   u"現股",
                   u"台股",
                   u"美股"})) {
        // The market follows from the row's currency and not from the word: TWD gives a Taiwan
        // stock, any other currency a US one.
        result = quoteCurrencyOf(row, settings) == u"TWD" ? AssetClass::stockTw : AssetClass::stockUs;
    } else if (is({u"cash", u"forex", u"fx", u"外匯", u"cfd"})) {
        result = AssetClass::forex;
    } else if (is({u"fut", u"futures", u"期貨", u"台指期"})) {
        // Only futures quoted in TWD get the Taiwan class; others keep the class set for the file.
        if (quoteCurrencyOf(row, settings) == u"TWD")
            result = AssetClass::twFutures;
    } else if (is({u"crypto", u"cryptocurrency", u"加密貨幣", u"coin"})) {
        result = AssetClass::crypto;
    } else if (is({u"cmdty", u"metal", u"metals", u"貴金屬"})) {
        result = AssetClass::metal;
    }
    // Runs after the category has been settled, so it also covers rows that are forex merely by
    // the file's setting. XAU and XAG are the currency codes of gold and silver: XAUUSD listed
    // under "cfd" ends up as metal.
    if (result == AssetClass::forex) {
        const QString symbol = cell(row, settings, QStringLiteral("symbol")).toUpper();
        if (symbol.startsWith(u"XAU") || symbol.startsWith(u"XAG"))
            result = AssetClass::metal;
    }
    return result;
}

namespace {

// What the row says of itself before its values are read: a section's total, a cash movement, an
// option, an order never filled.
SkipReason skipBeforeParsing(const QStringList& row, const ImportSettings& s, SkipReason mark)
{
    // The order decides which reason is counted: the caller's mark first, then an option, then the
    // kind columns. All of it happens before the values are read, so that such a row is not
    // reported as an error for lacking a price or quantity.
    if (mark != SkipReason::none)
        return mark;
    if (optionCategory(cell(row, s, QStringLiteral("assetClass"))) ||
        optionSymbol(cell(row, s, QStringLiteral("symbol"))))
        return SkipReason::option;
    return kindOfRow(row, s.kinds);
}

// The verdict on a row's values: skipped when what failed is a total or a text line, or when an order
// list shows no fill.
RowOutcome verdict(const QStringList& row, const ImportSettings& s, const RowValues& parsed)
{
    RowOutcome outcome;
    // Only a row that failed to read is tested for being a total or a text line; one that reads
    // cleanly as a trade is not put to this test.
    if (parsed.error) {
        outcome.skipped = totalOrNote(row, s.headerColumns);
        if (outcome.skipped != SkipReason::none)
            return outcome;
    }
    // Taken from the cell again because it is needed even when readRow() reported an error. A
    // blank or unreadable quantity counts the same as zero here.
    const auto quantity =
        parseNumber(quantityPart(cell(row, s, QStringLiteral("quantity"))), s.columns.decimalMark);
    // Comes before the error is passed on, so a cancelled order without a price is counted as
    // unfilled and not as unparsable. Without a status column (-1) the test is left out. An
    // outcome with neither a reason nor an error text means the row is accepted.
    if (s.kinds.status >= 0 && unfilledOrder(row, s.kinds, !quantity || quantity->isZero()))
        outcome.skipped = SkipReason::unfilled;
    else
        outcome.error = parsed.error.value_or(QString());
    return outcome;
}

// Call only for a row that verdict() accepted: the branch for single trades dereferences the price
// without testing it.
TradesCompanion buildParsed(const QStringList& row, const ImportSettings& s, const ImportRates& rates,
                            const RowValues& parsed)
{
    const QString& symbol = parsed.symbol;
    const QString quote = quoteCurrencyOf(row, s);
    const AssetClass assetClass = assetClassOf(row, s);
    const FxPair fx = rates.of(quote);
    const std::optional<Decimal> fee = feeOf(row, s);
    const std::optional<Decimal> tax = taxOf(row, s);
    const QString orderId = cell(row, s, QStringLiteral("orderId"));
    // A blank order number is passed on as an unset reference, not as an empty text.
    const OptText sourceRef = orderId.isEmpty() ? OptText() : OptText(orderId);
    const QString csv = QStringLiteral("csv");
    // A file says nothing of ETFs, but the exchange numbers every Taiwan ETF from "00" (0050, 00878,
    // 00631L): without this an ETF sale would be taxed as a share's.
    const bool isEtf = assetClass == AssetClass::stockTw && symbol.startsWith(QLatin1String("00"));

    if (!s.roundTrips()) {
        OneSidedTradeArgs args;
        args.assetClass = assetClass;
        args.fxToTwd = fx.toTwd;
        args.fxToUsd = fx.toUsd;
        args.openedAt = parsed.date;
        args.price = *parsed.price;
        args.quantity = parsed.quantity;
        args.quoteCurrency = quote;
        args.side = parsed.side;
        args.symbol = symbol;
        args.tradeFlag = parsed.dayTrade ? TradeFlag::dayTrade : TradeFlag::normal;
        args.isEtf = isEtf;
        args.source = csv;
        args.sourceRef = sourceRef;
        TradesCompanion companion = buildTradeCompanion(args, s.taxCalc);
        // One stated cost replaces both calculated ones. A row with a fee of 20 and no number for
        // tax is stored with fee 20 and tax 0, not with the calculator's tax.
        if (fee || tax) {
            // The broker's own costs win over the calculator, as the settings screen tells users.
            companion.fee = fee.value_or(Decimal()).toString();
            companion.tax = tax.value_or(Decimal()).toString();
        }
        return companion;
    }

    const Decimal swap = swapOf(row, s);
    RoundTripArgs args;
    args.assetClass = assetClass;
    args.direction = parsed.direction;
    args.dayTrade = parsed.dayTrade;
    // A round trip may come with its result but without prices. A missing price is passed as zero,
    // and the stated result goes along in realizedPnlOverride.
    args.entryPrice = parsed.entry.value_or(Decimal());
    args.exitPrice = parsed.exit.value_or(Decimal());
    args.fxToTwd = fx.toTwd;
    args.fxToUsd = fx.toUsd;
    args.openedAt = parsed.date;
    args.closedAt = parsed.closedAt;
    // Point values are looked up by the symbol in upper case, and a symbol without an entry counts
    // 1 per point.
    if (assetClass == AssetClass::twFutures)
        args.pointValue = s.pointValues.value(symbol.toUpper(), Decimal::fromInt(1));
    args.quantity = parsed.quantity;
    args.quoteCurrency = quote;
    args.symbol = symbol;
    args.isEtf = isEtf;
    args.realizedPnlOverride = parsed.realizedPnl;
    // Brings a result before costs down to a net one: 100 with fee 3, tax 1 and swap -2 gives 94.
    // previewLine() repeats this sum, so a change here belongs there too.
    if (parsed.realizedPnl && s.pnlBeforeCosts)
        args.realizedPnlOverride =
            *parsed.realizedPnl - fee.value_or(Decimal()) - tax.value_or(Decimal()) + swap;
    // A swap paid is a cost of the trade, a swap earned takes off from it.
    if (fee || tax || !swap.isZero()) {
        // Subtracting the signed swap raises the fee for a swap paid: fee 3 and swap -2 give 5,
        // which with tax 1 makes the same 6 that the net result above gave up. A swap earned that
        // exceeds the fee makes this value negative.
        args.feeOverride = fee.value_or(Decimal()) - swap;
        args.taxOverride = tax.value_or(Decimal());
    }
    args.source = csv;
    args.sourceRef = sourceRef;
    return buildIntradayTradeCompanion(args, s.taxCalc);
}

} // namespace

// Follows the steps of importRow() up to the verdict but builds nothing, so a row that passes here
// can still get an error on import if building it throws.
RowOutcome checkRow(const QStringList& row, const ImportSettings& s, SkipReason mark,
                    datetime::LocalClock* clock)
{
    // An export of the journal has its own reader. It is given no rates here, as nothing is to be
    // built, and the skip mark is not passed to it.
    if (!s.journalColumns.isEmpty())
        return journalExportRow(row, s, nullptr, clock);
    RowOutcome outcome;
    outcome.skipped = skipBeforeParsing(row, s, mark);
    if (outcome.skipped != SkipReason::none)
        return outcome;
    return verdict(row, s, readRow(row, s, clock));
}

// For rows that are not journal exports, the outcome holds exactly one of three things: a skip
// reason, an error text or a trade.
RowOutcome importRow(const QStringList& row, const ImportSettings& s, const ImportRates& rates,
                     SkipReason mark, datetime::LocalClock* clock)
{
    if (!s.journalColumns.isEmpty())
        return journalExportRow(row, s, &rates, clock);
    RowOutcome outcome;
    outcome.skipped = skipBeforeParsing(row, s, mark);
    if (outcome.skipped != SkipReason::none)
        return outcome;
    const RowValues parsed = readRow(row, s, clock);
    outcome = verdict(row, s, parsed);
    if (outcome.skipped != SkipReason::none || !outcome.error.isEmpty())
        return outcome;
    // An exception while building becomes the error of this one row, so the caller can go on with
    // the next. The trade is assigned only after the build has returned and stays unset on
    // failure.
    try {
        outcome.trade = buildParsed(row, s, rates, parsed);
    } catch (...) {
        outcome.error = QStringLiteral("此列格式無法解析");
    }
    return outcome;
}

QString baseCoinOf(const QString& symbol, const QString& quoteCurrency)
{
    // Gives BTC for "BTC-USDT", and also for "BTCUSDT" quoted in USDT. A symbol that fits neither
    // form comes back whole, in upper case.
    const QString upper = symbol.trimmed().toUpper();
    const QString quote = quoteCurrency.trimmed().toUpper();
    // Separators are tried in this order, not by their place in the text: "BTC/USDT:USDT" is cut
    // at the slash and gives BTC. One at the very start is ignored, as nothing would be left
    // before it.
    for (const QChar separator : {u'-', u'/', u'_', u'.', u':'}) {
        const qsizetype at = upper.indexOf(separator);
        if (at > 0)
            return upper.left(at);
    }
    // The symbol must be longer than the quote currency, so that "USDT" quoted in USDT stays as it
    // is and does not become empty.
    if (!quote.isEmpty() && upper.size() > quote.size() && upper.endsWith(quote))
        return upper.left(upper.size() - quote.size());
    return upper;
}

// Goes through the same skip and verdict steps as importRow(), then applies stricter tests of its
// own to quantity, sign, price and coin fee before a fill is handed out.
FillOutcome fillOfRow(const QStringList& row, const ImportSettings& s, const ImportRates& rates,
                      datetime::EpochClock& epochs, SkipReason mark, datetime::LocalClock* clock)
{
    FillOutcome outcome;
    outcome.skipped = skipBeforeParsing(row, s, mark);
    if (outcome.skipped != SkipReason::none)
        return outcome;
    const RowValues parsed = readRow(row, s, clock);
    const RowOutcome checked = verdict(row, s, parsed);
    outcome.skipped = checked.skipped;
    outcome.error = checked.error;
    if (outcome.skipped != SkipReason::none || !outcome.error.isEmpty())
        return outcome;
    try {
        // From here on the name means the decimal mark and hides the skip reason of the same name,
        // which has done its work above.
        const DecimalMark mark = s.columns.decimalMark;
        // verdict() treats a zero quantity as unfilled only when the table has a status column, so
        // a zero can still arrive here.
        if (parsed.quantity.isZero()) {
            outcome.error = QStringLiteral("數量必須大於 0");
            return outcome;
        }
        // A quantity written with a sign must agree with the side: a buy of -100 is a slip.
        const auto signedQuantity = parseNumber(quantityPart(cell(row, s, QStringLiteral("quantity"))), mark);
        // Only a buy is refused. A sale of -100 passes, and so does a row with a blank side cell,
        // which states no side for the sign to contradict.
        if (signedQuantity && signedQuantity->sign() < 0 && parsed.side == Side::buy &&
            !cell(row, s, QStringLiteral("side")).isEmpty()) {
            outcome.error = QStringLiteral("數量與買賣方向不符");
            return outcome;
        }
        // A price of exactly zero is let through; only one below zero is refused.
        if (parsed.price->sign() < 0) {
            outcome.error = QStringLiteral("價格不可為負數");
            return outcome;
        }
        Fill f;
        f.assetClass = assetClassOf(row, s);
        f.quoteCurrency = quoteCurrencyOf(row, s);
        f.symbol = parsed.symbol;
        f.contractMonth = parsed.contractMonth;
        f.side = parsed.side;
        // Whatever is neither an opening nor a closing is recorded as unknown.
        f.effect = parsed.effect == PositionEffect::open    ? FillEffect::open
                   : parsed.effect == PositionEffect::close ? FillEffect::close
                                                            : FillEffect::unknown;
        f.dayTrade = parsed.dayTrade;
        f.quantity = parsed.quantity.toString();
        f.price = parsed.price->toString();
        f.executedAt = epochs.at(parsed.date.toSecsSinceEpoch());
        if (f.assetClass == AssetClass::twFutures)
            f.pointValue = s.pointValues.value(f.symbol.toUpper(), Decimal::fromInt(1)).toString();
        const FxPair fx = rates.of(f.quoteCurrency);
        f.fxToTwd = fx.toTwd.toString();
        f.fxToUsd = fx.toUsd.toString();
        // Copied out of the cell: a fill outlives its file's cells, which a large run lets go once read.
        const QString orderId = cell(row, s, QStringLiteral("orderId"));
        // Assigning a QString only shares its buffer. Building one from the characters and the
        // length makes a buffer of its own.
        if (!orderId.isEmpty())
            f.orderRef = QString(orderId.constData(), orderId.size());
        const QString executionId = cell(row, s, QStringLiteral("executionId"));
        if (!executionId.isEmpty())
            f.executionRef = QString(executionId.constData(), executionId.size());

        // The broker's costs whenever the file has a cost column: a blank cell there is no cost.
        const bool fileCosts = s.mapping.contains(QStringLiteral("fee")) ||
                               s.mapping.contains(QStringLiteral("tax")) || !s.extraFeeColumns.isEmpty() ||
                               !s.extraTaxColumns.isEmpty();
        // Without any cost column the fee and tax of the fill are left untouched, which keeps "the
        // file says nothing" apart from a stated zero.
        if (fileCosts) {
            Decimal cash = feeOf(row, s).value_or(Decimal());
            // The mapped fee cell is read once more for its unit, which the sum above does not
            // keep.
            const auto fee = readNumber(cell(row, s, QStringLiteral("fee")), mark);
            const QString unit = fee ? fee->unit.toUpper() : QString();
            // A fee counts as paid in a coin only for crypto, and only when its unit is made of
            // letters and digits and differs from the quote currency. A sign such as "$" therefore
            // stays money.
            const bool inCoin = f.assetClass == AssetClass::crypto && fee && !unit.isEmpty() &&
                                unit != f.quoteCurrency && std::all_of(unit.begin(), unit.end(), [](QChar c) {
                                    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
                                });
            if (inCoin) {
                // Taken in the coin traded, it changes the position; in a third coin, it is left out.
                cash -= fee->value.abs();
                // On BTCUSDT quoted in USDT, a fee in BTC goes into coinFee. One in BNB is only
                // named in otherFeeAsset, from which fillsOfRows() counts it.
                if (unit == baseCoinOf(f.symbol, f.quoteCurrency))
                    f.coinFee = fee->value.abs().toString();
                else
                    outcome.otherFeeAsset = unit;
            }
            f.fee = cash.toString();
            f.tax = taxOf(row, s).value_or(Decimal()).toString();
        }
        // A buy whose coin fee reaches the quantity would leave nothing to hold: buying 0.001 at a
        // fee of 0.001 is refused. The first test also makes sure that the fee is present before
        // it is dereferenced.
        if (f.side == Side::buy && !f.coinFee.decimal().value_or(Decimal()).isZero() &&
            *f.coinFee.decimal() >= parsed.quantity) {
            outcome.error = QStringLiteral("手續費大於成交數量");
            return outcome;
        }
        // Set as the last step, so an outcome with an error carries no fill. fillsOfRows() relies
        // on this and tests the fill alone.
        outcome.fill = std::move(f);
    } catch (...) {
        outcome.error = QStringLiteral("此列格式無法解析");
    }
    return outcome;
}

TableFills fillsOfRows(const QList<QStringList>& rows, const ImportSettings& s, const ImportRates& rates,
                       const QHash<int, SkipReason>& marks, std::int64_t accountId)
{
    // Each row is counted once: as skipped, as unparsable or as a fill. The lists of fills and of
    // row numbers grow together, so entry n of one belongs to entry n of the other.
    TableFills out;
    // One pair of clocks serves the whole table and is handed to every row.
    datetime::EpochClock epochs;
    datetime::LocalClock clock;
    // A file names a few thousand symbols in a million rows: each text is kept once.
    QSet<QString> texts;
    // Points the text at the copy in the set, adding it on first sight. With the implicit sharing
    // of Qt, a thousand fills of AAPL then hold one buffer between them.
    const auto shared = [&texts](QString& text) {
        const auto found = texts.constFind(text);
        if (found != texts.cend())
            text = *found;
        else
            text = *texts.insert(QString(text.constData(), text.size())); // not the cell's own text
    };
    out.fills.reserve(std::size_t(rows.size()));
    out.rows.reserve(std::size_t(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        // Marks are keyed by the index in this list of rows; a row without an entry has no mark.
        FillOutcome outcome =
            fillOfRow(rows.at(i), s, rates, epochs, marks.value(i, SkipReason::none), &clock);
        if (outcome.skipped != SkipReason::none) {
            out.skipped.add(outcome.skipped);
            continue;
        }
        if (!outcome.fill) {
            ++out.unparsable;
            continue;
        }
        // Counts each fill whose fee was left out for being in a third coin, but keeps only the
        // first coin's name.
        if (!outcome.otherFeeAsset.isEmpty()) {
            ++out.otherCoinFees;
            if (out.otherFeeAsset.isEmpty())
                out.otherFeeAsset = outcome.otherFeeAsset;
        }
        // The account is filled in before the key is made, because fillKeyOf() is given the fill
        // as it stands at that moment.
        outcome.fill->accountId = accountId;
        outcome.fill->key = fillKeyOf(*outcome.fill, 1);
        shared(outcome.fill->symbol);
        shared(outcome.fill->quoteCurrency);
        out.fills.push_back(std::move(*outcome.fill));
        // The index in the list passed in, skipped and unparsable rows included, so a fill can be
        // traced back to its row.
        out.rows.push_back(i);
    }
    return out;
}

// A row that verdict() skips has no error text and gives none here, just like an accepted one.
std::optional<QString> rowError(const QStringList& row, const ImportSettings& s)
{
    const RowOutcome outcome = checkRow(row, s);
    if (outcome.error.isEmpty())
        return std::nullopt;
    return outcome.error;
}

std::optional<TradesCompanion> build(const QStringList& row, const ImportSettings& s, const FxPair& fx,
                                     datetime::LocalClock* clock)
{
    // Only the settings' currency gets the given rate. A row that names another currency of its
    // own takes the fallback rate from ImportRates::of().
    ImportRates rates;
    rates.known.insert(s.quoteCurrency.trimmed().toUpper(), fx);
    // A skipped row and a failed one both come back as none; importRow() itself tells them apart.
    return importRow(row, s, rates, SkipReason::none, clock).trade;
}

QString previewLine(const QStringList& row, const ImportSettings& s, SkipReason mark)
{
    const RowOutcome outcome = checkRow(row, s, mark);
    if (outcome.skipped != SkipReason::none)
        return QStringLiteral("略過：") + skipReasonLabel(outcome.skipped);
    if (!outcome.error.isEmpty())
        return QStringLiteral("✕ ") + outcome.error;
    if (!s.journalColumns.isEmpty())
        return journalExportPreview(row, s);
    // checkRow() returns only the verdict, so the values are read again for display.
    const RowValues v = readRow(row, s, nullptr);
    QString details;
    if (s.roundTrips()) {
        details = DirectionX::label(v.direction) + u' ' + cell(row, s, QStringLiteral("quantity")) +
                  QStringLiteral(" · ");
        // A stated result takes the place of the prices, which are shown only when there is none.
        if (auto pnl = v.realizedPnl) {
            // The result as it will be stored: one before costs takes them in.
            if (s.pnlBeforeCosts)
                pnl = *pnl - feeOf(row, s).value_or(Decimal()) - taxOf(row, s).value_or(Decimal()) +
                      swapOf(row, s);
            details += QStringLiteral("損益 ") + pnl->toString();
        } else {
            details += QStringLiteral("進 ") + cell(row, s, QStringLiteral("entry")) +
                       QStringLiteral(" → 出 ") + cell(row, s, QStringLiteral("exit"));
        }
    } else if (s.mode == ImportMode::fills && v.price) {
        // A fill as it will be stored: its size in shares (張 counted out) and its price.
        details = SideX::label(v.side) + u' ' + format::groupedExact(v.quantity) + QStringLiteral(" @ ") +
                  format::groupedExact(*v.price);
    } else {
        // Single trades, and fills without a price, show the cells as the file has them.
        details = SideX::label(v.side) + u' ' + cell(row, s, QStringLiteral("quantity")) +
                  QStringLiteral(" @ ") + cell(row, s, QStringLiteral("price"));
    }
    const QString symbol = v.contractMonth.isEmpty() ? v.symbol : v.symbol + u' ' + v.contractMonth;
    return QStringLiteral("✓ ") + v.date.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm")) +
           QStringLiteral("  ") + symbol + QStringLiteral("  ") + details;
}

} // namespace importing

FxPair ImportRates::of(const QString& currency) const
{
    // The key must match exactly, so callers pass the code in upper case, as quoteCurrencyOf()
    // returns it. constFind() adds no entry for an unknown currency.
    const auto found = known.constFind(currency);
    return found != known.cend() ? found.value() : importing::fallbackFx(currency);
}

QString ImportModeX::code(ImportMode mode)
{
    switch (mode) {
    case ImportMode::roundTrip:
        return QStringLiteral("roundtrip");
    case ImportMode::fills:
        return QStringLiteral("fills");
    case ImportMode::single:
        // Leaves the switch for the return below, which also gives the function a result for a
        // value outside the enum.
        break;
    }
    return QStringLiteral("single");
}

std::optional<ImportMode> ImportModeX::fromCode(QStringView text)
{
    // Compares against code(), so the two directions cannot drift apart. The match is exact:
    // "fills" is found, "Fills" gives none. A new mode has to be added to this list to be
    // readable.
    for (const ImportMode mode : {ImportMode::roundTrip, ImportMode::fills, ImportMode::single})
        if (code(mode) == text)
            return mode;
    return std::nullopt;
}

} // namespace pennaro
