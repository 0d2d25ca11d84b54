/*
 * Packs an instant and its UTC offset into one integer and derives calendar date and clock time
 * from it. The QDateTime constructor and local() both end in fromEpoch(), which checks the ranges
 * and packs; date() and time() add the offset back and split the sum into days and seconds. Input
 * out of range yields the invalid value instead of an error.
 */
#include "domain/trading/trade_time.h"

namespace pennaro {

namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kUnixEpochJulianDay = 2440588;
constexpr std::int64_t kSecondsLimit = std::int64_t(1) << 45;

// Rounds down for a positive b, where plain division goes toward zero: floorDiv(-1, 1000) is -(0 /
// 1000) - 1 = -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a - 1) / b) - 1; }

} // namespace

TradeTime::TradeTime(const QDateTime& value)
{
    if (!value.isValid())
        return;
    const qint64 ms = value.toMSecsSinceEpoch();
    *this = fromEpoch(floorDiv(ms, 1000), value.offsetFromUtc());
}

TradeTime TradeTime::fromEpoch(std::int64_t seconds, int offsetFromUtc)
{
    TradeTime out;
    if (seconds <= -kSecondsLimit || seconds >= kSecondsLimit)
        return out;
    if (offsetFromUtc < -kOffsetBias || offsetFromUtc >= kOffsetBias)
        return out;
    // The biased offset is non-negative and fills the low 18 bits: UTC+8 is stored as 28800 +
    // 131072 = 159872. The open lower bound on seconds keeps the result clear of kInvalid.
    out.m_packed = static_cast<std::int64_t>(static_cast<std::uint64_t>(seconds) << kOffsetBits) |
                   (offsetFromUtc + kOffsetBias);
    return out;
}

TradeTime TradeTime::local(std::int64_t seconds)
{
    if (seconds <= -kSecondsLimit || seconds >= kSecondsLimit)
        return {};
    return fromEpoch(seconds, QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).offsetFromUtc());
}

QDate TradeTime::date() const
{
    if (!isValid())
        return {};
    return QDate::fromJulianDay(floorDiv(toSecsSinceEpoch() + offsetFromUtc(), kSecondsPerDay) +
                                kUnixEpochJulianDay);
}

QTime TradeTime::time() const
{
    if (!isValid())
        return {};
    const std::int64_t local = toSecsSinceEpoch() + offsetFromUtc();
    // For local = -1 the day is -1, and -1 + 86400 leaves 86399 seconds, 23:59:59.
    return QTime::fromMSecsSinceStartOfDay(
        static_cast<int>((local - floorDiv(local, kSecondsPerDay) * kSecondsPerDay) * 1000));
}

QString TradeTime::toString(QStringView format) const
{
    if (!isValid())
        return {};
    return QDateTime(date(), time(), Qt::UTC).toString(format);
}

QDateTime TradeTime::toDateTime() const
{
    if (!isValid())
        return {};
    return QDateTime::fromSecsSinceEpoch(toSecsSinceEpoch(), Qt::LocalTime);
}

} // namespace pennaro
