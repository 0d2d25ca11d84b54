/*
 * Checks how the text of a cell becomes a point in time. readDateTime returns a date or nothing,
 * guided by DateRules, which carry the order of day and month in the column and the zone of the
 * file. SlashedDateOrder is fed the values of one column and then tells that order, while
 * isTimeOnly recognises cells that hold a time without a date. Without any zone the result is
 * local time; a zone named in the cell goes before that of the file.
 */
#include "domain/csv/date_rules.h"

#include <gtest/gtest.h>

using namespace pennaro;
using namespace pennaro::importing;

namespace {

// Expected values are built in the zone of the machine, as the tested code does without a zone, so
// the comparison does not depend on where the tests run. The defaults make a date without a time
// midnight.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

// For cases in which a zone fixes the instant, so the expected value is the same on any machine.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

struct Case {
    const char* text;
    QDateTime expected;
};

TEST(DateRules, LocalDatesAndTimesOfBrokerExports)
{
    // ROC years count from 1911: 113 is 2024 and 99 is 2010. Seven digits are such a date, 113 05
    // 02, while eight start with a four-digit year. In a serial date the fraction is the part of
    // the day: .4375 of 24 hours is 10.5, so 10:30. Digits past the milliseconds are cut: .1234
    // gives 123. With "as of" the second date counts. On a 12-hour clock 12:05 AM is 00:05 and
    // 12:05 PM stays 12:05.
    const Case cases[] = {
        // dates without a time, month first
        {"03/04/2024", local(2024, 3, 4)},
        {"3/4/2024", local(2024, 3, 4)},
        {"3/4/24", local(2024, 3, 4)},
        {"05/15/2025 as of 05/14/2025", local(2025, 5, 14)},
        {"7/14/26 04:18:04", local(2026, 7, 14, 4, 18, 4)},
        // a first number over 12 can only be the day
        {"15/03/2024 10:00:00.250", local(2024, 3, 15, 10, 0, 0, 250)},
        // year first
        {"2024.03.04 10:23:45", local(2024, 3, 4, 10, 23, 45)},
        {"26-01-19 11:52:00", local(2026, 1, 19, 11, 52)},
        {"2024-03-04, 10:15:22", local(2024, 3, 4, 10, 15, 22)},
        {"20240304;101522", local(2024, 3, 4, 10, 15, 22)},
        {"2026/10/06 12:04:46.900", local(2026, 10, 6, 12, 4, 46, 900)},
        // the time first
        {"14:35 2024-11-16", local(2024, 11, 16, 14, 35)},
        // 12-hour clocks
        {"3/4/2024 2:30:00 PM", local(2024, 3, 4, 14, 30)},
        {"3/4/2024 2:30PM", local(2024, 3, 4, 14, 30)},
        {"3/4/2024 12:05 AM", local(2024, 3, 4, 0, 5)},
        {"3/4/2024 12:05 pm", local(2024, 3, 4, 12, 5)},
        {"2024/3/4 下午 02:30:00", local(2024, 3, 4, 14, 30)},
        {"2024/3/4 上午12:15:00", local(2024, 3, 4, 0, 15)},
        // fractions of a second of any length
        {"2024-03-04 10:15:22.1", local(2024, 3, 4, 10, 15, 22, 100)},
        {"2024-03-04 10:15:22.1234", local(2024, 3, 4, 10, 15, 22, 123)},
        {"2024/03/04 10:15:22.123456789", local(2024, 3, 4, 10, 15, 22, 123)},
        // the ROC calendar
        {"113/05/02", local(2024, 5, 2)},
        {"113-05-02", local(2024, 5, 2)},
        {"1130502", local(2024, 5, 2)},
        {"113年5月2日", local(2024, 5, 2)},
        {"99年12月31日", local(2010, 12, 31)},
        {"113/05/02 09:01:30", local(2024, 5, 2, 9, 1, 30)},
        {"2024年3月4日 10:00", local(2024, 3, 4, 10)},
        {"2024年3月4日下午1:05", local(2024, 3, 4, 13, 5)},
        // Excel serial dates
        {"45355", local(2024, 3, 4)},
        {"45355.4375", local(2024, 3, 4, 10, 30)},
        // full-width digits
        {"２０２４／０３／０４　１０：００", local(2024, 3, 4, 10)},
    };
    for (const Case& c : cases) {
        const auto date = readDateTime(QString::fromUtf8(c.text));
        // Ends the test at the first unreadable text, since the next line dereferences the result.
        ASSERT_TRUE(date) << c.text;
        EXPECT_EQ(*date, c.expected) << c.text << " gave " << date->toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(DateRules, TheColumnsOrderDecidesAmbiguousSlashedDates)
{
    // The same text, 05/04/2024, is 5 April under these rules and 4 May under the default ones, so
    // the flag alone makes the difference.
    const DateRules dayFirst{true, Zone::local()};
    EXPECT_EQ(readDateTime(u"05/04/2024", dayFirst), local(2024, 4, 5));
    EXPECT_EQ(readDateTime(u"5/4/24 10:00", dayFirst), local(2024, 4, 5, 10));
    EXPECT_EQ(readDateTime(u"05/04/2024"), local(2024, 5, 4));
    // A value the column's order cannot read is read the other way.
    EXPECT_EQ(readDateTime(u"05/13/2024", dayFirst), local(2024, 5, 13));
    // Year-first dates have one order only.
    EXPECT_EQ(readDateTime(u"2024/05/04", dayFirst), local(2024, 5, 4));
}

TEST(DateRules, SlashedColumns)
{
    struct Column {
        std::vector<const char*> values;
        bool dayFirst;
    };
    // One number over 12 settles the whole column: 13/04 can only be day first, 04/13 only month
    // first. Without such proof, or with proof for both, the answer is month first. In 2024/03/14
    // and 113/12/25 the year leads, so a last number over 12 proves nothing about the order.
    const Column columns[] = {
        {{"03/04/2024", "13/04/2024"}, true},
        {{"03/04/2024", "04/13/2024"}, false},
        {{"13/04/2024", "04/13/2024"}, false}, // contradicts itself: as today, month first
        {{"03/04/2024", "05/06/2024"}, false},
        {{"14/7/26 04:18", "3/7/26 10:00"}, true},
        {{"2024/03/14", "2024/03/15"}, false},
        {{"113/12/25"}, false},
    };
    for (const Column& column : columns) {
        // Collects evidence over all add calls, so each column needs an object of its own.
        SlashedDateOrder order;
        for (const char* value : column.values)
            order.add(QString::fromUtf8(value));
        EXPECT_EQ(order.dayFirst(), column.dayFirst) << column.values.front() << ", " << column.values.back();
    }
    SlashedDateOrder iso;
    iso.add(u"2024-03-04 10:00:00");
    // dayFirst is false both for month-first columns and for those without evidence; sawSlashed
    // tells whether there was a slashed date at all.
    EXPECT_FALSE(iso.sawSlashed());
}

TEST(DateRules, ZonesInTheCell)
{
    // The New York offset follows the date, not the label: 10:01:12 on 1 July is 14:01:12 UTC with
    // EST as with EDT. Around the change in March 2024, 03:30 is 08:30 UTC on the 9th, five hours
    // behind, and 07:30 on the 10th, four hours behind.
    const Case cases[] = {
        {"2024-03-01 14:00:00 UTC", utc(2024, 3, 1, 14)},
        {"2024-03-01T14:00:00Z", utc(2024, 3, 1, 14)},
        {"2024-03-01 14:00:00 GMT", utc(2024, 3, 1, 14)},
        {"2024-03-01 22:00:00 +08:00", utc(2024, 3, 1, 14)},
        {"2024/03/01 22:00:00+0800", utc(2024, 3, 1, 14)},
        {"2024/03/01 22:00:00 UTC+8", utc(2024, 3, 1, 14)},
        {"2024-03-01 10:00 HKT", utc(2024, 3, 1, 2)},
        {"2025/11/26 10:24:41 (香港)", utc(2025, 11, 26, 2, 24, 41)},
        // US Eastern follows New York: EST in winter, EDT in summer, whatever the cell calls it
        {"2025/11/26 10:24:41 (美东)", utc(2025, 11, 26, 15, 24, 41)},
        {"2025/07/01 10:24:41 (美東)", utc(2025, 7, 1, 14, 24, 41)},
        {"01/02/2024 10:01:12 EST", utc(2024, 1, 2, 15, 1, 12)},
        {"07/01/2024 10:01:12 EDT", utc(2024, 7, 1, 14, 1, 12)},
        {"07/01/2024 10:01:12 EST", utc(2024, 7, 1, 14, 1, 12)},
        {"2024-03-09 03:30 ET", utc(2024, 3, 9, 8, 30)},
        {"2024-03-10 03:30 ET", utc(2024, 3, 10, 7, 30)}, // the day the clocks moved on
        {"2024-03-04 10:00 MYT", utc(2024, 3, 4, 2)},
        {"2024-03-04 10:00 Asia/Tokyo", utc(2024, 3, 4, 1)},
    };
    for (const Case& c : cases) {
        // A zone the cell names wins over the file's.
        for (const Zone& fileZone : {Zone::local(), Zone::named("Europe/London")}) {
            // Each text is read under two file zones and must give one and the same instant, which
            // shows that the zone of the file has no say here.
            const auto date = readDateTime(QString::fromUtf8(c.text), DateRules{false, fileZone});
            ASSERT_TRUE(date) << c.text;
            EXPECT_EQ(date->toUTC(), c.expected) << c.text;
        }
    }
}

TEST(DateRules, TheFilesZoneForTimesThatNameNone)
{
    const DateRules newYork{false, Zone::named("America/New_York")};
    // The zone is a set of rules and not a fixed offset: 09:30 is 13:30 UTC in July and 14:30 UTC
    // in December.
    EXPECT_EQ(readDateTime(u"07/01/2024 09:30:00", newYork)->toUTC(), utc(2024, 7, 1, 13, 30));
    EXPECT_EQ(readDateTime(u"2024-12-02 09:30:00", newYork)->toUTC(), utc(2024, 12, 2, 14, 30));
    // A date alone is midnight in the zone of the file, here 05:00 UTC, and not midnight UTC.
    EXPECT_EQ(readDateTime(u"2024-12-02", newYork)->toUTC(), utc(2024, 12, 2, 5));
    // Trading-platform servers: UTC+3 in summer, UTC+2 in winter.
    const DateRules server{false, Zone::named("Europe/Athens")};
    EXPECT_EQ(readDateTime(u"2024.07.01 10:00", server)->toUTC(), utc(2024, 7, 1, 7));
    EXPECT_EQ(readDateTime(u"2024.01.15 10:00:00", server)->toUTC(), utc(2024, 1, 15, 8));
    // The offset is given in seconds and knows no summer time: 10:00 in July is 08:00 UTC here but
    // 07:00 UTC with the Athens rules above.
    const DateRules plus2{false, Zone::offset(2 * 3600)};
    EXPECT_EQ(readDateTime(u"2024.07.01 10:00", plus2)->toUTC(), utc(2024, 7, 1, 8));
    // A serial date names no zone either, so it follows that of the file; .5 is noon.
    EXPECT_EQ(readDateTime(u"45355.5", DateRules{false, Zone::offset(0)})->toUTC(), utc(2024, 3, 4, 12));
    // An epoch number is an instant of its own.
    EXPECT_EQ(readDateTime(u"1700000000", newYork)->toSecsSinceEpoch(), 1700000000);
    // The time comes out as UTC, so the row's identity does not depend on the machine's zone.
    EXPECT_EQ(readDateTime(u"2024-12-02 09:30:00", newYork)->timeSpec(), Qt::UTC);
}

TEST(DateRules, RejectsWhatIsNoDateOrNamesTooMuch)
{
    // Doubtful text is refused rather than guessed: a missing year, a value out of range such as
    // month 13 or 13:00 AM, a zone that is not known, a part given twice, or leftover text.
    // Separators matter too: 24.03.05 is refused, although 26-01-19 is read above.
    for (const char* text : {"",
                             "13/45/2024",
                             "3/4",
                             "10:00:00",
                             "2024/3/4 13:00 AM",
                             "2024/3/4 10:00 PM PM",
                             "2024-03-04 25:00",
                             "2024-03-04 10:60",
                             "2024-03-04 (somewhere)",
                             "2024-03-04 10:00 UTC UTC",
                             "2024-03-04 10:00 Mars/Olympus",
                             "113年13月2日",
                             "24.03.05",
                             "1/1/20245555555555",
                             "1-2-24",
                             "2024/03/04 10:00:00 10:00:00",
                             "Mar 4 2024"}) {
        // Failure is an empty optional, never a substitute date.
        EXPECT_FALSE(readDateTime(QString::fromUtf8(text))) << text;
    }
}

TEST(DateRules, TimeOnlyCells)
{
    // A word for morning or afternoon and a zone may stand beside the time; any date makes the
    // answer false, and so does an empty cell. readDateTime refuses 10:00:00 above, so such cells
    // need this separate question.
    EXPECT_TRUE(isTimeOnly(u"10:23:45"));
    EXPECT_TRUE(isTimeOnly(u"下午 2:30"));
    EXPECT_TRUE(isTimeOnly(u"09:30:00.500 ET"));
    EXPECT_FALSE(isTimeOnly(u"2024-03-04"));
    EXPECT_FALSE(isTimeOnly(u"2024-03-04 10:00"));
    EXPECT_FALSE(isTimeOnly(u""));
}

} // namespace
