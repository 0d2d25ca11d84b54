/*
 * Builds Trade values for tests through a chain of setters. Each setter changes the one Trade held
 * in the Row and returns the same Row, and the conversion at the end copies that Trade into a list
 * or variable. Setters act in the order written, so a later call wins: entry() followed by gross()
 * keeps the hand-written gross, while closed() followed by at() loses the closing time. Texts are
 * stored as given, which lets tests feed unreadable numbers to the engine.
 */
#pragma once

// Small trade rows for the analytics and insights tests, each made in one line:
//   Row("120").closed(day(5, 10)).stop("95")
// A row is a closed TWD round trip of one unit entered at 100, with a TWD rate of 1 and a USD rate
// of 1/32, unless a setter says otherwise.

#include "domain/money/decimal.h"
#include "domain/trading/records.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTime>

#include <string>
#include <string_view>
#include <vector>

namespace pennaro::test {

// Takes the parsed value without a check, so the text has to be a valid decimal; unreadable
// figures go into a Row as text instead.
inline Decimal dec(const char* text) { return Decimal::parse(std::string_view(text)).value(); }
inline std::string str(const Decimal& value) { return value.toStdString(); }

// A local time in March 2024 (the 4th is a Monday).
inline QDateTime day(int dayOfMonth, int hour, int minute = 0, int second = 0)
{
    // Local time ties these instants to the time zone of the running machine, so expected times
    // are best built with this helper too.
    return QDateTime(QDate(2024, 3, dayOfMonth), QTime(hour, minute, second), Qt::LocalTime);
}

class Row
{
public:
    // The result stays text and is not parsed here, so "x" makes a closed trade with an unreadable
    // result. closedAt is left unset: until closed() is called, the result time is the opening, 4
    // March 09:00.
    explicit Row(const char* pnl)
    {
        m_trade.assetClass = QStringLiteral("stock_tw");
        m_trade.symbol = QStringLiteral("2330");
        m_trade.kind = QStringLiteral("trade");
        m_trade.side = QStringLiteral("buy");
        m_trade.tradeFlag = QStringLiteral("normal");
        m_trade.quantity = QStringLiteral("1");
        m_trade.price = QStringLiteral("100");
        m_trade.quoteCurrency = QStringLiteral("TWD");
        m_trade.grossAmount = QStringLiteral("100");
        m_trade.fee = QStringLiteral("0");
        m_trade.feeCurrency = QStringLiteral("TWD");
        m_trade.tax = QStringLiteral("0");
        m_trade.openedAt = day(4, 9);
        m_trade.fxToTwd = QStringLiteral("1");
        m_trade.fxToUsd = QStringLiteral("0.03125");
        m_trade.source = QStringLiteral("manual");
        m_trade.rowHash = QStringLiteral("hash");
        m_trade.direction = QStringLiteral("long");
        m_trade.realizedPnl = QString::fromLatin1(pnl);
        m_trade.status = QStringLiteral("closed");
    }

    // Opened at `at` with no closedAt, so `at` is also its result time.
    Row& at(const QDateTime& at)
    {
        m_trade.openedAt = at;
        // Without this reset a closing time set earlier in the chain would stay and go on deciding
        // the result time.
        m_trade.closedAt.reset();
        return *this;
    }
    Row& opened(const QDateTime& at)
    {
        m_trade.openedAt = at;
        return *this;
    }
    Row& closed(const QDateTime& at)
    {
        m_trade.closedAt = at;
        return *this;
    }
    Row& symbol(const char* text)
    {
        m_trade.symbol = QString::fromUtf8(text);
        return *this;
    }
    Row& open()
    {
        // Clears the result along with the status. For tests that need one condition alone,
        // status() changes just the code and noPnl() just the result.
        m_trade.status = QStringLiteral("open");
        m_trade.realizedPnl.reset();
        return *this;
    }
    Row& status(const char* code)
    {
        m_trade.status = QString::fromLatin1(code);
        return *this;
    }
    Row& noPnl()
    {
        m_trade.realizedPnl.reset();
        return *this;
    }
    Row& rates(const char* toTwd, const char* toUsd)
    {
        m_trade.fxToTwd = QString::fromLatin1(toTwd);
        m_trade.fxToUsd = QString::fromLatin1(toUsd);
        return *this;
    }
    Row& shortSide()
    {
        m_trade.direction = QStringLiteral("short");
        m_trade.side = QStringLiteral("sell");
        return *this;
    }
    Row& direction(const OptText& code)
    {
        // An empty optional removes the direction altogether, which shortSide() cannot do; the
        // side stays as it was.
        m_trade.direction = std::optional<QString>(code);
        return *this;
    }
    // Entry price and quantity; the gross amount follows with the multiplier (1 unless given).
    Row& entry(const char* price, const char* quantity = "1", const char* multiplier = "1")
    {
        m_trade.price = QString::fromLatin1(price);
        m_trade.quantity = QString::fromLatin1(quantity);
        const auto parsed = [](const QString& text) { return Decimal::parse(QStringView(text)); };
        // The multiplier is not stored; it survives as the ratio of gross to price times quantity.
        // entry("20000", "1", "200") gives a gross of 4000000, and 4000000 ÷ 20000 is 200 again.
        // When the price or quantity does not parse, the gross keeps its former value.
        if (const auto p = parsed(m_trade.price), q = parsed(m_trade.quantity); p && q)
            m_trade.grossAmount = (*p * *q * dec(multiplier)).toString();
        return *this;
    }
    Row& gross(const char* text)
    {
        m_trade.grossAmount = QString::fromLatin1(text);
        return *this;
    }
    Row& stop(const char* price)
    {
        m_trade.stopLoss = QString::fromLatin1(price);
        return *this;
    }
    Row& exit(const char* price)
    {
        m_trade.exitPrice = QString::fromLatin1(price);
        return *this;
    }
    Row& targets(const char* storedText)
    {
        // Kept as raw text, so a test can pass a JSON list, a single plain price or a list with an
        // unreadable item.
        m_trade.takeProfit = QString::fromUtf8(storedText);
        return *this;
    }
    Row& strategies(const char* storedText)
    {
        m_trade.strategyTag = QString::fromUtf8(storedText);
        return *this;
    }
    Row& mistakes(const char* storedText)
    {
        m_trade.mistakeTags = QString::fromUtf8(storedText);
        return *this;
    }
    Row& rating(std::int64_t stars)
    {
        m_trade.rating = stars;
        return *this;
    }
    Row& leverage(const char* text)
    {
        m_trade.leverage = QString::fromLatin1(text);
        return *this;
    }
    Row& asset(const char* code)
    {
        m_trade.assetClass = QString::fromLatin1(code);
        return *this;
    }
    Row& note(const char* text)
    {
        m_trade.note = QString::fromUtf8(text);
        return *this;
    }
    Row& account(std::int64_t id)
    {
        m_trade.accountId = id;
        return *this;
    }
    Row& costs(const char* fee, const char* tax)
    {
        m_trade.fee = QString::fromLatin1(fee);
        m_trade.tax = QString::fromLatin1(tax);
        return *this;
    }
    Row& excursion(const char* highest, const char* lowest)
    {
        // The direction plays no part: the highest price goes to mfePrice for a short row as well.
        m_trade.mfePrice = QString::fromLatin1(highest);
        m_trade.maePrice = QString::fromLatin1(lowest);
        return *this;
    }

    operator Trade() const { return m_trade; } // NOLINT: rows read as trades in lists

private:
    Trade m_trade;
};

// Closed trades with these results, one hour apart from 4 March 00:00 on, in that order.
inline QList<Trade> series(const std::vector<const char*>& pnls)
{
    QList<Trade> trades;
    QDateTime at = day(4, 0);
    for (const char* pnl : pnls) {
        // at() leaves closedAt empty, so opening and result time agree and list order is result
        // order. The hour between trades is longer than the 30 minutes in which a trade after a
        // loss counts as revenge.
        trades.append(Row(pnl).at(at));
        at = at.addSecs(3600);
    }
    return trades;
}

} // namespace pennaro::test
