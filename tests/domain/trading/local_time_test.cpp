// Local time as the program reads it back (stored seconds since the epoch) follows the machine's own
// zone. On Windows that zone comes from Windows' own time-zone data, with no TZ variable.
#include "domain/trading/datetime.h"
#include "support/time_zone.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace pennaro;

namespace {

// Noon on the 1st of each month and either side of each clock change, 2019 to 2025.
QList<qint64> sampleInstants() {
    QList<qint64> out;
    const QDateTime from(QDate(2019, 1, 1), QTime(12, 0), Qt::UTC);
    for (int month = 0; month < 7 * 12; ++month) out << from.addMonths(month).toSecsSinceEpoch();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    for (const QTimeZone::OffsetData &change : zone.transitions(from, from.addYears(7)))
        out << change.atUtc.toSecsSinceEpoch() - 1 << change.atUtc.toSecsSinceEpoch();
    return out;
}

}  // namespace

TEST(LocalTime, ReadBackTimesFollowTheMachinesZone) {
    for (const qint64 seconds : sampleInstants()) {
        const QDateTime local = datetime::fromEpochSeconds(seconds);
        EXPECT_EQ(local.toSecsSinceEpoch(), seconds);
        EXPECT_EQ(local.offsetFromUtc(),
                  QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)))
            << seconds;
    }
}

#ifdef Q_OS_WIN
// The C runtime, Qt's zone and Windows' own conversion agree on every sample instant.
TEST(LocalTime, WindowsZoneDataGivesTheLocalTime) {
    ASSERT_FALSE(qEnvironmentVariableIsSet("TZ"));
    for (const qint64 seconds : sampleInstants()) {
        const qint64 ticks = (seconds + 11644473600LL) * 10000000LL;  // 100 ns since 1601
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
TEST(LocalTime, TaipeiAsTheMachinesZone) {
    if (!test::machineZoneIs("Asia/Taipei")) GTEST_SKIP() << "the machine's zone is not Taipei's";
    const QDateTime open = datetime::fromEpochSeconds(1709631000);  // 2024-03-05 09:30 UTC
    EXPECT_EQ(datetime::localIso(open), QStringLiteral("2024-03-05T17:30:00"));
    EXPECT_EQ(open.offsetFromUtc(), 8 * 3600);
}
#endif
