/*
 * Turns the fills of a position into trade rows by replaying them in time order against a running
 * quantity. groupByPosition splits a mixed list into positions, and buildPosition then sorts one
 * of them, works out its costs, walks it into drafts and writes each draft as a row with its
 * parts. closingFill makes the fill for a close entered by hand, and closingResult replays the
 * position with that fill added to read off its profit. Fills are passed around as indices into
 * the caller's span, and their keys must be set beforehand, since both the order and the row
 * hashes rest on them.
 */
#include "domain/trading/position_builder.h"

#include "domain/trading/trade_service.h"

#include <QSet>

#include <set>

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>

namespace pennaro {

namespace {

// The places after which an average price and a split cost are cut.
constexpr int kPlaces = 8;

// Indexed by the fill's place in the caller's span, not by its sorted place. These stay whole when
// a fill is split across two trades; the shares are held in its FillPart entries.
struct FillNumbers {
    Decimal quantity, price, pointValue, coinFee;
    Decimal cashFee;                // the whole fill's
    std::optional<Decimal> fileTax; // the whole fill's, when the file gave its costs
};

// A trade while the walk collects it, with its legs in time order. A single is one unmatched stock
// fill: it counts as closed, never moves the position and leaves direction at its default.
struct Draft {
    std::vector<FillPart> legs;
    bool single = false;
    bool closed = false;
    Direction direction = Direction::long_;
};

// The position change of `quantity` traded with `coinFee` coins taken: a buy adds less than it
// bought, a sale takes more than it sold.
Decimal changeOf(Side side, const Decimal& quantity, const Decimal& coinFee)
{
    return side == Side::buy ? quantity - coinFee : -(quantity + coinFee);
}

QString text(const Decimal& value) { return value.toString(); }

// The instant at its own offset: the same instant and local date as the system's local time, without
// asking the system's zone (which Qt does under a lock shared by every thread).
QDateTime atOwnOffset(TradeTime time)
{
    return QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), Qt::OffsetFromUTC, time.offsetFromUtc());
}

} // namespace

// The key settles what time and rank leave equal, so fills with different keys sort the same way
// whatever order they arrive in. std::sort is not stable and would not promise that by itself.
bool fillBefore(const Fill& a, const Fill& b)
{
    if (a.executedAt != b.executedAt)
        return a.executedAt < b.executedAt;
    if (a.timeRank != b.timeRank)
        return a.timeRank < b.timeRank;
    return a.key < b.key;
}

// One fill starts at most one draft, so the hash tells the trades of a position apart, even when a
// fill closes one trade and opens the next. It stays the same when later fills extend the trade,
// and changes when an earlier fill becomes its first.
QString builtTradeHash(const Fill& first)
{
    return rowHash({QStringLiteral("fills"), fillKeyHex(first.key)});
}

// Groups come out in PositionKey order, and the indices within each ascend. The keys are dropped,
// so a caller learns a group's position from the fill at any of its indices.
std::vector<std::vector<std::size_t>> groupByPosition(std::span<const Fill> fills)
{
    std::map<PositionKey, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < fills.size(); ++i)
        groups[positionOf(fills[i])].push_back(i);
    std::vector<std::vector<std::size_t>> out;
    out.reserve(groups.size());
    for (auto& [key, indices] : groups)
        out.push_back(std::move(indices));
    return out;
}

// Expects the fills of one position and doesn't check it: account, symbol and asset class are read
// from individual fills and taken to hold for all. An empty span gives an empty result.
PositionBuild buildPosition(std::span<const Fill> fills, const TaxCalculator& calculator)
{
    PositionBuild out;
    if (fills.empty())
        return out;
    std::vector<std::size_t> order(fills.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return fillBefore(fills[a], fills[b]);
    });

    // One position is priced in one currency: that of its first fill.
    const QString& currency = fills[order.front()].quoteCurrency;
    std::vector<std::size_t> kept;
    kept.reserve(order.size());
    for (const std::size_t i : order) {
        if (fills[i].quoteCurrency == currency)
            kept.push_back(i);
        else
            out.otherCurrency.push_back(i);
    }
    // Gathered in time order, these are put back into the order of the caller's span.
    std::sort(out.otherCurrency.begin(), out.otherCurrency.end());

    // The first fill in time always matches its own currency, so kept has at least one entry here.
    const Fill& head = fills[kept.front()];
    const AssetClass asset = head.assetClass;
    const bool isStock = asset == AssetClass::stockTw || asset == AssetClass::stockUs;
    const bool isEtf = asset == AssetClass::stockTw && isTwEtfCode(head.symbol);

    // Each fill's numbers and its whole cash fee: the broker's, or the fee settings' with a Taiwan
    // stock's minimum per fill and a US order's fixed fee once per order number.
    std::vector<FillNumbers> numbers(fills.size());
    // Follows time order, so the earliest calculated fill of an order carries the fixed fee and
    // its later partial fills don't. A fill without an order number counts as an order of its own.
    QSet<QString> chargedOrders;
    for (const std::size_t i : kept) {
        const Fill& f = fills[i];
        FillNumbers& n = numbers[i];
        n.quantity = requireDecimal(f.quantity, QStringLiteral("quantity"));
        n.price = requireDecimal(f.price, QStringLiteral("price"));
        n.pointValue = requireDecimal(f.pointValue, QStringLiteral("point_value"));
        n.coinFee = requireDecimal(f.coinFee, QStringLiteral("coin_fee"));
        if (f.fee) {
            n.cashFee = requireDecimal(*f.fee, QStringLiteral("fee"));
            // A file that gives a fee but no tax means a tax of zero here. The value is still set,
            // which keeps the calculator from filling in a tax later.
            n.fileTax = f.tax ? requireDecimal(*f.tax, QStringLiteral("tax")) : Decimal();
        } else {
            bool chargesOrderFee = true;
            if (f.orderRef && !f.orderRef->isEmpty()) {
                chargesOrderFee = !chargedOrders.contains(*f.orderRef);
                chargedOrders.insert(*f.orderRef);
            }
            // Only the fee is taken here. The tax waits until the trade is complete, because its
            // rate can depend on whether the trade closed as a day trade.
            n.cashFee = calculator
                            .fillCost(asset,
                                      n.quantity * n.price * n.pointValue,
                                      n.quantity,
                                      f.side,
                                      isEtf,
                                      false,
                                      chargesOrderFee)
                            .fee;
        }
    }

    // The walk: each fill joins the open trade, opens one, closes it, or crosses zero and does both.
    std::vector<Draft> drafts;
    // Signed: above zero is long, below zero short. While it isn't zero, the last draft is the
    // open trade, because singles are added only when the position is flat.
    Decimal position;
    for (const std::size_t i : kept) {
        const Fill& f = fills[i];
        const FillNumbers& n = numbers[i];
        Decimal quantity = n.quantity;
        Decimal coinFee = n.coinFee;
        Decimal fee = n.cashFee;
        std::optional<Decimal> tax = n.fileTax;
        int part = 0;
        const auto leg =
            [&](bool opening, const Decimal& q, const Decimal& c, const Decimal& cash, const Decimal& t) {
                FillPart p;
                p.fill = i;
                p.part = part;
                p.opening = opening;
                p.quantity = q;
                p.coinFee = c;
                p.fee = cash; // the coin fee's value is added when the trade is written
                p.tax = t;
                return p;
            };
        // Runs once for most outcomes. It repeats after a crossing, with the rest of the fill and
        // a flat position, or after dropping a coin fee that made the split impossible.
        for (;;) {
            const Decimal change = changeOf(f.side, quantity, coinFee);
            const Decimal fileTax = tax.value_or(Decimal());
            if (position.isZero()) {
                // From flat, a stock sale opens a short only when its row says so, while a stock
                // buy opens a long unless its row says it closes. Other asset classes open a trade
                // either way.
                const bool unmatchedSale = f.side == Side::sell && f.effect != FillEffect::open;
                const bool unmatchedBuy = f.side == Side::buy && f.effect == FillEffect::close;
                if (isStock && (unmatchedSale || unmatchedBuy)) {
                    Draft single;
                    single.single = true;
                    single.closed = true;
                    single.legs.push_back(leg(f.side == Side::buy, quantity, coinFee, fee, fileTax));
                    drafts.push_back(std::move(single));
                    (unmatchedSale ? out.unmatchedSales : out.unmatchedBuys) += 1;
                    break;
                }
                Draft trade;
                trade.direction = f.side == Side::buy ? Direction::long_ : Direction::short_;
                trade.legs.push_back(leg(true, quantity, coinFee, fee, fileTax));
                drafts.push_back(std::move(trade));
                position = change;
                break;
            }
            Draft& trade = drafts.back();
            if (change.sign() == position.sign()) {
                trade.legs.push_back(leg(true, quantity, coinFee, fee, fileTax));
                position += change;
                break;
            }
            if (change.abs() <= position.abs()) {
                trade.legs.push_back(leg(false, quantity, coinFee, fee, fileTax));
                position += change;
                trade.closed = position.isZero();
                break;
            }
            // Crossing zero: the part that makes the position flat, with the coin fee, closes this
            // trade; the rest of the fill opens the next one. Costs split by the quantity traded.
            const Decimal closing = f.side == Side::buy ? position.abs() + coinFee : position.abs() - coinFee;
            // Without a coin fee, closing equals the position's size, which is below the quantity
            // whenever this point is reached, so the retry can't repeat forever.
            if (closing.sign() <= 0 || closing >= quantity) {
                coinFee = Decimal(); // a coin fee larger than the position: let the fill's size decide
                continue;
            }
            // Selling 15 against a long of 10 with a fee of 30 closes 10 with 30 × 10 / 15 = 20.
            // The remaining 5 take 30 − 20 = 10 by subtraction, so a share cut at kPlaces loses
            // nothing from the total.
            const Decimal feeShare = (fee * closing).divide(quantity, kPlaces);
            const Decimal taxShare = (fileTax * closing).divide(quantity, kPlaces);
            trade.legs.push_back(leg(false, closing, coinFee, feeShare, taxShare));
            trade.closed = true;
            position = Decimal();
            quantity -= closing;
            coinFee = Decimal();
            fee -= feeShare;
            if (tax)
                tax = fileTax - taxShare;
            part = 1;
        }
    }

    // Each draft becomes its row.
    for (Draft& draft : drafts) {
        const FillPart& firstLeg = draft.legs.front();
        const Fill& first = fills[firstLeg.fill];
        const Fill& last = fills[draft.legs.back().fill];
        bool marked = false;
        for (const FillPart& p : draft.legs)
            marked = marked || fills[p.fill].dayTrade;
        const bool sameDay = draft.closed && first.executedAt.date() == last.executedAt.date();
        // A single has the same fill as first and last, so its dates always agree and prove
        // nothing; only the row's own mark counts.
        const bool dayTrade = draft.single ? marked : (marked || sameDay);
        const bool taxDayTrade = draft.single || !draft.closed
                                     ? marked
                                     : isDayTradeRoundTrip(asset,
                                                           marked,
                                                           atOwnOffset(first.executedAt),
                                                           OptDateTime(atOwnOffset(last.executedAt)));

        Decimal fees, cashFees, taxes;
        Decimal openQty, openNotional, openValue, openChange;
        Decimal closeQty, closeNotional, closeValue, closeChange;
        for (FillPart& p : draft.legs) {
            const Fill& f = fills[p.fill];
            const FillNumbers& n = numbers[p.fill];
            const Decimal notional = p.quantity * n.price;
            const Decimal value = notional * n.pointValue;
            // Taxes each part on its own value and with its own trade's day-trade status, so the
            // two halves of a split fill may be taxed differently.
            if (!n.fileTax)
                p.tax = calculator.fillCost(asset, value, p.quantity, f.side, isEtf, taxDayTrade, false).tax;
            cashFees += p.fee;
            // From here the part's fee includes the coin fee's value, so the parts' fees and taxes
            // add up to the row's. cashFees has already taken the cash share alone, which the
            // profit needs.
            p.fee += p.coinFee * n.price * n.pointValue;
            fees += p.fee;
            taxes += p.tax;
            const Decimal change = changeOf(f.side, p.quantity, p.coinFee).abs();
            if (p.opening) {
                openQty += p.quantity;
                openNotional += notional;
                openValue += value;
                openChange += change;
            } else {
                closeQty += p.quantity;
                closeNotional += notional;
                closeValue += value;
                closeChange += change;
            }
        }

        BuiltTrade& built = out.trades.emplace_back();
        TradesCompanion& row = built.row;
        built.single = draft.single;
        row.accountId = first.accountId;
        row.assetClass = AssetClassX::code(asset);
        row.symbol = first.symbol;
        row.kind = TradeKindX::code(TradeKind::trade);
        row.tradeFlag = TradeFlagX::code(dayTrade ? TradeFlag::dayTrade : TradeFlag::normal);
        row.quoteCurrency = currency;
        row.feeCurrency = currency;
        row.fee = text(fees);
        row.tax = text(taxes);
        row.openedAt = atOwnOffset(first.executedAt);
        row.fxToTwd = first.fxToTwd.toString();
        row.fxToUsd = first.fxToUsd.toString();
        row.source = first.source;
        row.sourceRef = first.orderRef;
        row.rowHash = builtTradeHash(first);
        row.extras = asset == AssetClass::stockTw ? encodeEtfExtras(isEtf) : OptText();
        if (draft.single) {
            const Decimal& price = numbers[firstLeg.fill].price;
            row.side = OptText(SideX::code(first.side));
            row.quantity = text(firstLeg.quantity);
            row.price = text(price);
            row.grossAmount = text(firstLeg.quantity * price);
            row.direction = OptText();
            row.exitPrice = OptText();
            row.realizedPnl = OptText();
            row.status = TradeStatusX::code(TradeStatus::closed);
            row.closedAt = OptDateTime();
        } else {
            const bool isShort = draft.direction == Direction::short_;
            // Net of coin fees: buying 10 with 0.1 taken counts as 9.9. A closed trade shows all
            // it opened; an open one shows what is left, so selling 4 of those leaves 5.9.
            const Decimal quantity = draft.closed ? openChange : openChange - closeChange;
            // Weighted by quantity and without the point value: 2 at 100 and 1 at 103 give 303 / 3
            // = 101.
            const Decimal price = openNotional.divide(openQty, kPlaces);
            row.side = OptText(SideX::code(isShort ? Side::sell : Side::buy));
            row.direction = OptText(DirectionX::code(draft.direction));
            row.quantity = text(quantity);
            row.price = text(price);
            row.grossAmount = text(quantity * price * numbers[firstLeg.fill].pointValue);
            if (draft.closed) {
                const Decimal gross = isShort ? openValue - closeValue : closeValue - openValue;
                row.exitPrice = OptText(text(closeNotional.divide(closeQty, kPlaces)));
                // Coin fees are left out because the quantities already carry them. Buying 10 at
                // 100 with 0.1 taken and selling 9.9 at 110 gives 1089 − 1000 = 89; subtracting
                // the fee's value of 10 as well would count it twice.
                row.realizedPnl = OptText(text(gross - cashFees - taxes));
                row.status = TradeStatusX::code(TradeStatus::closed);
                row.closedAt = OptDateTime(atOwnOffset(last.executedAt));
            } else {
                row.exitPrice = OptText();
                row.realizedPnl = OptText();
                row.status = TradeStatusX::code(TradeStatus::open);
                row.closedAt = OptDateTime();
            }
        }
        built.parts = std::move(draft.legs);
    }
    return out;
}

// Fee and tax stay absent, so buildPosition costs this fill from the calculator. With an empty
// position, the account, asset class and currency fields keep their defaults.
Fill closingFill(std::span<const Fill> position, Direction direction, const Decimal& quantity,
                 const Decimal& price, TradeTime at)
{
    Fill close;
    if (!position.empty()) {
        const Fill& model = position.front();
        close.accountId = model.accountId;
        close.assetClass = model.assetClass;
        close.symbol = model.symbol;
        close.contractMonth = model.contractMonth;
        close.quoteCurrency = model.quoteCurrency;
        close.pointValue = model.pointValue;
        close.fxToTwd = model.fxToTwd;
        close.fxToUsd = model.fxToUsd;
    }
    close.side = direction == Direction::short_ ? Side::buy : Side::sell;
    close.effect = FillEffect::close;
    close.quantity = quantity.toString();
    close.price = price.toString();
    close.source = QString::fromLatin1(TradeSourceX::manual);
    close.executedAt = at;
    std::set<FillKey> keys;
    for (const Fill& f : position) {
        keys.insert(f.key);
        // Ranks the close after the fills already in its second: ranks 0 and 2 there give it 3.
        // Otherwise it could sort ahead of the fill it is meant to close.
        if (f.executedAt.toSecsSinceEpoch() == at.toSecsSinceEpoch())
            close.timeRank = std::max(close.timeRank, f.timeRank + 1);
    }
    // The key is computed last, once the fields it covers are set. A second identical close gets
    // occurrence 2, so it isn't taken for the first.
    int occurrence = 1;
    do
        close.key = fillKeyOf(close, occurrence++);
    while (keys.count(close.key));
    return close;
}

// Gives nothing when the close leaves part of the trade open, or when later fills follow it in the
// same trade.
std::optional<Decimal> closingResult(std::span<const Fill> position, const Fill& close,
                                     const TaxCalculator& calculator)
{
    std::vector<Fill> fills(position.begin(), position.end());
    fills.push_back(close);
    const PositionBuild build = buildPosition(fills, calculator);
    for (const BuiltTrade& trade : build.trades) {
        // The close was appended last, so its index is fills.size() - 1. The trade it ended is the
        // one whose final part carries that index; a remainder that opened a new trade matches
        // too, but has no profit and is passed over.
        if (trade.single || trade.parts.empty() || trade.parts.back().fill != fills.size() - 1)
            continue;
        const Value<OptText>& pnl = trade.row.realizedPnl;
        if (pnl.present() && pnl.value())
            return Decimal::parse(QStringView(*pnl.value()));
    }
    return std::nullopt;
}

} // namespace pennaro
