#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <compare>
#include <cstdint>
#include <limits>
#include <optional>

namespace pennaro {

// A trade's date-time: whole seconds since the Unix epoch and the local offset from UTC at that
// instant, packed in eight bytes. A million of them take no heap storage (a QDateTime at a fixed
// offset allocates), compare as integers, and give their local date and time by arithmetic alone,
// without asking the system's zone. The offset is the one in force when the value was made, as a
// journal read keeps the zone it was read in.
class TradeTime
{
public:
    TradeTime() = default; // invalid, like a default QDateTime
    // Whole seconds of the instant (a fraction is dropped toward the earlier second) and its offset.
    TradeTime(const QDateTime& value); // NOLINT(google-explicit-constructor): records are filled from either
    static TradeTime fromEpoch(std::int64_t seconds, int offsetFromUtc);
    // The instant with the system's local offset at it.
    static TradeTime local(std::int64_t seconds);

    bool isValid() const { return m_packed != kInvalid; }
    std::int64_t toSecsSinceEpoch() const { return m_packed >> kOffsetBits; }
    std::int64_t toMSecsSinceEpoch() const { return toSecsSinceEpoch() * 1000; }
    int offsetFromUtc() const
    {
        return static_cast<int>(m_packed & ((std::int64_t(1) << kOffsetBits) - 1)) - kOffsetBias;
    }
    // Local date and time at the kept offset; invalid for an invalid value.
    QDate date() const;
    QTime time() const;
    // The local date and time formatted by QDateTime's pattern; a zone in the pattern reads as UTC.
    QString toString(QStringView format) const;
    // The instant as a local QDateTime, for code that works with Qt's own date-times.
    QDateTime toDateTime() const;

    friend bool operator==(TradeTime a, TradeTime b) { return a.toSecsSinceEpoch() == b.toSecsSinceEpoch(); }
    friend std::strong_ordering operator<=>(TradeTime a, TradeTime b)
    {
        return a.toSecsSinceEpoch() <=> b.toSecsSinceEpoch();
    }

private:
    // Offsets within ±36 hours; seconds within ±2^45 (a million years either side of 1970).
    static constexpr int kOffsetBits = 18;
    static constexpr int kOffsetBias = 1 << (kOffsetBits - 1);
    static constexpr std::int64_t kInvalid = std::numeric_limits<std::int64_t>::min();
    std::int64_t m_packed = kInvalid;
};

using OptTradeTime = std::optional<TradeTime>;

} // namespace pennaro
