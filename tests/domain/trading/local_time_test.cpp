// Local time as the program reads it back (stored seconds since the epoch) follows the machine's own
// zone. On Windows that zone comes from Windows' own time-zone data, with no TZ variable.
#include "domain/trading/datetime.h"
#include "domain/trading/trade_time.h"
#include "support/time_zone.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace pennaro;

namespace {

// Noon on the 1st of each month and either side of each clock change, 2019 to 2025.
QList<qint64> sampleInstants(const QTimeZone& zone = QTimeZone::systemTimeZone())
{
    QList<qint64> out;
    const QDateTime from(QDate(2019, 1, 1), QTime(12, 0), Qt::UTC);
    for (int month = 0; month < 7 * 12; ++month)
        out << from.addMonths(month).toSecsSinceEpoch();
    for (const QTimeZone::OffsetData& change : zone.transitions(from, from.addYears(7)))
        out << change.atUtc.toSecsSinceEpoch() - 1 << change.atUtc.toSecsSinceEpoch();
    return out;
}

} // namespace

TEST(LocalTime, ReadBackTimesFollowTheMachinesZone)
{
    for (const qint64 seconds : sampleInstants()) {
        const QDateTime local = datetime::fromEpochSeconds(seconds);
        EXPECT_EQ(local.toSecsSinceEpoch(), seconds);
        EXPECT_EQ(local.offsetFromUtc(),
                  QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)))
            << seconds;
    }
}

// A journal read keeps each date-time as seconds and the offset of its day: the wall clock, instant
// and texts are those of Qt's own local date-time, on the days of a clock change too.
TEST(LocalTime, ReadBackTradeTimesAreTheLocalDateTimes)
{
    for (const auto& [zone, changes] : {std::pair{"Asia/Taipei", false},
                                        std::pair{"America/New_York", true},
                                        std::pair{"Australia/Lord_Howe", true}}) { // half-hour changes
        test::inTimeZone(zone, [&] {
            datetime::EpochClock clock;
            const QList<qint64> instants = sampleInstants(QTimeZone(zone));
            EXPECT_EQ(instants.size() > 7 * 12, changes); // the zone's clock changes are among them
            for (const qint64 seconds : instants) {
                const TradeTime time = clock.at(seconds);
                const QDateTime local = datetime::fromEpochSeconds(seconds);
                SCOPED_TRACE(testing::Message() << zone << " " << seconds);
                EXPECT_EQ(time.toSecsSinceEpoch(), seconds);
                EXPECT_EQ(time.offsetFromUtc(), local.offsetFromUtc());
                EXPECT_EQ(time.date(), local.date());
                EXPECT_EQ(time.time(), local.time());
                EXPECT_EQ(time.toString(u"yyyy/MM/dd HH:mm:ss"), local.toString(u"yyyy/MM/dd HH:mm:ss"));
                EXPECT_EQ(datetime::localIso(time), datetime::localIso(local));
                EXPECT_EQ(datetime::isoWithMillis(time), datetime::isoWithMillis(local));
                EXPECT_EQ(time.toDateTime(), local);
                EXPECT_EQ(TradeTime(local), time);
            }
        });
    }
}

// Trades built from fills are stored position by position: a read in id order runs through years of
// days again for each position. The system is asked about each day once, not once a row.
TEST(LocalTime, AReadAsksTheSystemOncePerDayInAnyOrder)
{
    test::inTimeZone("Asia/Taipei", [] {
        datetime::EpochClock clock;
        const qint64 first = QDateTime(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
        constexpr int days = 2000;
        for (int position = 0; position < 3; ++position)
            for (int day = 0; day < days; ++day) {
                const qint64 seconds = first + qint64(day) * 86400 + position * 600;
                const TradeTime time = clock.at(seconds);
                ASSERT_EQ(time.toDateTime(), datetime::fromEpochSeconds(seconds)) << seconds;
            }
        EXPECT_EQ(clock.systemLookups(), 2 * days); // each day's first and last second
    });
}

// A broker's file sorted by symbol runs through its years again for each symbol: each day's offset is
// asked once, and every time is the local one.
TEST(LocalTime, AFileSortedBySymbolAsksTheSystemOncePerDay)
{
    test::inTimeZone("America/New_York", [] {
        datetime::LocalClock clock;
        constexpr int days = 2000;
        const QDate first(2020, 1, 1);
        for (int symbol = 0; symbol < 3; ++symbol)
            for (int day = 0; day < days; ++day) {
                const QDate date = first.addDays(day);
                const QTime time(10, symbol);
                ASSERT_EQ(clock.at(date, time), QDateTime(date, time, Qt::LocalTime))
                    << date.toString().toStdString();
            }
        EXPECT_EQ(clock.systemLookups(), days);
    });
}

TEST(LocalTime, TradeTimeKeepsItsOffsetAndComparesByInstant)
{
    struct Case {
        qint64 seconds;
        int offset;
        QDate date;
        QTime time;
    };
    const Case cases[] = {
        {0, 0, {1970, 1, 1}, {0, 0}},
        {-1, 0, {1969, 12, 31}, {23, 59, 59}},
        {-1, 8 * 3600, {1970, 1, 1}, {7, 59, 59}},
        {1709631000, -14 * 3600, {2024, 3, 4}, {19, 30}},
        {1709631000, 14 * 3600, {2024, 3, 5}, {23, 30}},
        {1709631000, 5 * 3600 + 45 * 60, {2024, 3, 5}, {15, 15}},
        {-2208988800 - 86400, 8 * 3600 + 6 * 60, {1899, 12, 31}, {8, 6}}, // a historical offset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const TradeTime t = TradeTime::fromEpoch(c.seconds, c.offset);
        ASSERT_TRUE(t.isValid());
        EXPECT_EQ(t.toSecsSinceEpoch(), c.seconds);
        EXPECT_EQ(t.offsetFromUtc(), c.offset);
        EXPECT_EQ(t.date(), c.date);
        EXPECT_EQ(t.time(), c.time);
        EXPECT_EQ(t, TradeTime::fromEpoch(c.seconds, 0)); // one instant, whatever its offset
        EXPECT_LT(t, TradeTime::fromEpoch(c.seconds + 1, -c.offset));
    }
    // Milliseconds go to the earlier whole second, before 1970 too.
    EXPECT_EQ(TradeTime(QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC)).toSecsSinceEpoch(), -1);
    EXPECT_EQ(TradeTime(QDateTime::fromMSecsSinceEpoch(1999, Qt::UTC)).toSecsSinceEpoch(), 1);
    // Invalid values: the default, an invalid QDateTime, and what the packing cannot hold.
    for (const TradeTime invalid : {TradeTime(),
                                    TradeTime(QDateTime()),
                                    TradeTime::fromEpoch(qint64(1) << 46, 0),
                                    TradeTime::fromEpoch(0, 40 * 3600)}) {
        EXPECT_FALSE(invalid.isValid());
        EXPECT_FALSE(invalid.date().isValid());
        EXPECT_TRUE(invalid.toString(u"yyyy").isEmpty());
        EXPECT_FALSE(invalid.toDateTime().isValid());
        EXPECT_EQ(invalid, TradeTime());
        EXPECT_LT(invalid, TradeTime::fromEpoch(-(qint64(1) << 44), 0));
    }
}

#ifdef Q_OS_WIN
// The C runtime, Qt's zone and Windows' own conversion agree on every sample instant.
TEST(LocalTime, WindowsZoneDataGivesTheLocalTime)
{
    ASSERT_FALSE(qEnvironmentVariableIsSet("TZ"));
    for (const qint64 seconds : sampleInstants()) {
        const qint64 ticks = (seconds + 11644473600LL) * 10000000LL; // 100 ns since 1601
        FILETIME utc{DWORD(ticks & 0xFFFFFFFF), DWORD(ticks >> 32)};
        SYSTEMTIME utcParts{}, localParts{};
        ASSERT_TRUE(FileTimeToSystemTime(&utc, &utcParts));
        ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utcParts, &localParts));
        const QDateTime local = datetime::fromEpochSeconds(seconds);
        EXPECT_EQ(local.date(), QDate(localParts.wYear, localParts.wMonth, localParts.wDay)) << seconds;
        EXPECT_EQ(local.time(), QTime(localParts.wHour, localParts.wMinute, localParts.wSecond)) << seconds;
    }
}

// scripts/windows-test runs the suite with Windows in the users' zone.
TEST(LocalTime, TaipeiAsTheMachinesZone)
{
    if (!test::machineZoneIs("Asia/Taipei"))
        GTEST_SKIP() << "the machine's zone is not Taipei's";
    const QDateTime open = datetime::fromEpochSeconds(1709631000); // 2024-03-05 09:30 UTC
    EXPECT_EQ(datetime::localIso(open), QStringLiteral("2024-03-05T17:30:00"));
    EXPECT_EQ(open.offsetFromUtc(), 8 * 3600);
}
#endif
