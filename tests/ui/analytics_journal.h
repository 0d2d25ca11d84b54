/*
 * Generates repeatable trading data for the analytics tests from one random generator. Each pass
 * of the loop picks a market, fills in the round-trip arguments, hands them to the trade builder
 * with the fee calculator, and sets the account on the row it gets back. Every value comes from
 * the same stream of draws, so adding, dropping or moving a draw changes the trades after it. One
 * open position closes the list.
 */
#pragma once

// A journal worth analysing, for the analytics screen tests: closed round trips from January two
// years back until today in Taiwan stocks, index futures, US stocks and crypto, with strategies,
// mistakes, stops, targets, ratings and leverage, built by the trade builders as the entry screen
// builds them; a few open positions besides. The same seed gives the same journal.

#include "domain/trading/tax_calculator.h"
#include "domain/trading/trade_service.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QTime>

#include <random>
#include <string_view>

namespace pennaro::test {

// Returns closedTrades + 1 rows, because the open position is appended even when closedTrades is
// 0. The rows depend on today as well as on the seed, since the dates are spread up to it.
inline QList<TradesCompanion> richJournal(int closedTrades, QDate today, unsigned seed = 7)
{
    std::mt19937 random(seed);
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const auto chance = [&](double p) { return uniform(0, 1) < p; };
    // Rounds through fixed-place text, so the decimal carries a set number of places and not the
    // tail of a double: dec(0.05, 2) parses "0.05".
    const auto dec = [](double value, int places) {
        return Decimal::parse(QString::number(value, 'f', places)).value();
    };
    const QStringList strategies = {QStringLiteral("突破"),
                                    QStringLiteral("順勢"),
                                    QStringLiteral("回檔"),
                                    QStringLiteral("均線"),
                                    QStringLiteral("消息面")};
    const QStringList mistakes = {
        QStringLiteral("追高"), QStringLiteral("凹單"), QStringLiteral("提早出場"), QStringLiteral("重倉")};
    const TaxCalculator fees;
    const QDate first(today.year() - 2, 1, 3);
    const qint64 days = first.daysTo(today);

    QList<TradesCompanion> rows;
    for (int i = 0; i < closedTrades; ++i) {
        // Evenly spread, the last one on today's date, between 09:00 and 13:00.
        const QDate day = first.addDays(days * (i + 1) / closedTrades);
        // The latest opening is just before 13:00 and the longest holding time is five hours, so a
        // trade closes on the day it was opened.
        const QDateTime opened(day, QTime(9, 0).addSecs(int(uniform(0, 4 * 3600))), Qt::LocalTime);
        RoundTripArgs args;
        const int market = int(random() % 4);
        double price = 0;
        int places = 2;
        switch (market) {
        case 0:
            args.assetClass = AssetClass::stockTw;
            args.symbol =
                QStringList{QStringLiteral("2330"), QStringLiteral("2317"), QStringLiteral("0050")}[i % 3];
            args.quoteCurrency = QStringLiteral("TWD");
            args.quantity = dec(1000, 0);
            price = uniform(50, 600);
            break;
        case 1:
            args.assetClass = AssetClass::twFutures;
            args.symbol = QStringLiteral("MTX");
            args.quoteCurrency = QStringLiteral("TWD");
            args.quantity = dec(1, 0);
            args.pointValue = dec(50, 0);
            price = uniform(15000, 18000);
            // Futures prices are whole points; this also rounds the exit, stop and target below.
            places = 0;
            break;
        case 2:
            args.assetClass = AssetClass::stockUs;
            args.symbol = QStringList{QStringLiteral("AAPL"), QStringLiteral("NVDA")}[i % 2];
            args.quoteCurrency = QStringLiteral("USD");
            args.quantity = dec(20, 0);
            price = uniform(100, 450);
            break;
        default:
            args.assetClass = AssetClass::crypto;
            args.symbol = QStringLiteral("BTCUSDT");
            args.quoteCurrency = QStringLiteral("USDT");
            args.quantity = dec(0.05, 2);
            args.leverage = dec(chance(0.5) ? 5 : 10, 0);
            price = uniform(25000, 60000);
            break;
        }
        const bool twd = args.quoteCurrency == u"TWD";
        // A dollar or USDT trade gets its own rate between 30.50 and 32.50, while TWD rows use the
        // fixed 0.03125, which is 1/32.
        args.fxToTwd = twd ? dec(1, 0) : dec(31.5 + uniform(-1, 1), 2);
        args.fxToUsd = twd ? dec(0.03125, 5) : dec(1, 0);
        const bool isShort = chance(0.3);
        args.direction = isShort ? Direction::short_ : Direction::long_;
        const bool win = chance(0.56);
        // The sign flips for shorts, so a winning short has a falling price: from 100, a move of
        // 0.02 exits at 102 when long and at 98 when short.
        const double move = (win ? uniform(0.004, 0.03) : -uniform(0.003, 0.022)) * (isShort ? -1 : 1);
        args.entryPrice = dec(price, places);
        args.exitPrice = dec(price * (1 + move), places);
        args.openedAt = opened;
        args.closedAt = opened.addSecs(int(uniform(600, 5 * 3600)));
        if (chance(0.65)) {
            // With a price of 100 and a risk of 1, a long gets its stop at 99 and its target at
            // 102, a short 101 and 98. The target is twice the risk away and is set only where a
            // stop exists.
            const double risk = price * uniform(0.008, 0.02);
            args.stopLoss = dec(isShort ? price + risk : price - risk, places);
            if (chance(0.5))
                args.takeProfits = {dec(isShort ? price - 2 * risk : price + 2 * risk, places)};
        }
        if (chance(0.85))
            args.strategyTags = {strategies[int(random() % strategies.size())]};
        // Mistakes are tagged on losing trades only; for a winner the chance is not even drawn.
        if (!win && chance(0.45))
            args.mistakeTags = {mistakes[int(random() % mistakes.size())]};
        if (chance(0.7))
            args.rating = std::int64_t(1 + random() % 5);
        rows.append(buildIntradayTradeCompanion(args, fees));
        // US stocks go to account 2 and the other markets to account 1, so the database must hold
        // both accounts.
        rows.last().accountId = market == 2 ? std::int64_t(2) : std::int64_t(1);
    }
    ActivePositionArgs open;
    open.assetClass = AssetClass::stockTw;
    open.symbol = QStringLiteral("2603");
    open.quoteCurrency = QStringLiteral("TWD");
    open.fxToTwd = dec(1, 0);
    open.fxToUsd = dec(0.03125, 5);
    open.entryPrice = dec(168, 0);
    open.quantity = dec(2000, 0);
    open.openedAt = QDateTime(today, QTime(9, 5), Qt::LocalTime);
    rows.append(buildActiveIntradayCompanion(open));
    return rows;
}

} // namespace pennaro::test
