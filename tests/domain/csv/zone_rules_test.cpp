/*
 * Checks how an import finds a time zone and uses it to turn wall times into instants. A zone can
 * come from a cell's text, a column header or the choice made for the whole file, and the first
 * two give no value when nothing is recognised. The later tests check that the platform knows the
 * zone ids, and that wallTimeIn gives the expected instants with and without a clock.
 */
#include "domain/csv/zone_rules.h"
#include "support/time_zone.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pennaro;
using namespace pennaro::importing;

namespace {

std::optional<Zone> named(const char* id) { return Zone::named(QByteArray(id)); }
// Both parts must carry the sign: offset(-3, -30) is -10800 - 1800 = -12600 seconds, while
// offset(-3, 30) would come out as -02:30.
std::optional<Zone> offset(int hours, int minutes = 0) { return Zone::offset(hours * 3600 + minutes * 60); }

TEST(ZoneRules, ZonesNamedInACell)
{
    // EST and EDT both give the New York zone instead of a fixed offset, so the row's date decides
    // whether -5 or -4 applies. Numeric offsets need a full form and a sensible range: +0800
    // passes, +8:0 and UTC+15 do not.
    const std::pair<const char*, std::optional<Zone>> cases[] = {
        {"Z", offset(0)},
        {"UTC", offset(0)},
        {"gmt", offset(0)},
        {"UTC+8", offset(8)},
        {"UTC+08:00", offset(8)},
        {"GMT-5", offset(-5)},
        {"+0800", offset(8)},
        {"+05:45", offset(5, 45)},
        {"-03:30", offset(-3, -30)},
        {"ET", named("America/New_York")},
        {"EST", named("America/New_York")},
        {"EDT", named("America/New_York")},
        {"(美东)", named("America/New_York")},
        {"（美東）", named("America/New_York")},
        {"(香港)", named("Asia/Hong_Kong")},
        {"HKT", named("Asia/Hong_Kong")},
        {"MYT", named("Asia/Kuala_Lumpur")},
        {"Asia/Taipei", named("Asia/Taipei")},
        {"UTC+15", std::nullopt},
        {"+8:0", std::nullopt},
        {"CST", std::nullopt}, // China or US Central: not ours to guess
        {"Mars/Olympus", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(zoneFromText(QString::fromUtf8(text)), expected) << text;
}

TEST(ZoneRules, ZonesNamedInAHeader)
{
    // Here the zone is only part of the text. "Outcome" contains the letters utc inside a word and
    // must not match, while in "UTC_Time" the underscore ends the zone name.
    const std::pair<const char*, std::optional<Zone>> cases[] = {
        {"Date(UTC)", offset(0)},
        {"Trade Time(UTC+0)", offset(0)},
        {"Transaction Time(UTC+0)", offset(0)},
        {"Opening Time (UTC+2)", offset(2)},
        {"UTC_Time", offset(0)},
        {"Timestamp (UTC)", offset(0)},
        {"Time (GMT+08:00)", offset(8)},
        {"成交時間(美東)", named("America/New_York")},
        {"下單時間（香港）", named("Asia/Hong_Kong")},
        {"Time", std::nullopt},
        {"Outcome", std::nullopt},
        {"成交時間", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(zoneOfHeader(QString::fromUtf8(text)), expected) << text;
}

TEST(ZoneRules, TheFileZoneChoices)
{
    const auto choices = fileZoneChoices();
    QStringList labels;
    for (const FileZoneChoice& choice : choices)
        labels << choice.label;
    // The comparison covers order as well as wording, so moving an entry in the list fails here
    // too.
    EXPECT_EQ(labels,
              QStringList({QStringLiteral("本機時間"),
                           QStringLiteral("UTC"),
                           QStringLiteral("美東（紐約）"),
                           QStringLiteral("香港"),
                           QStringLiteral("倫敦"),
                           QStringLiteral("MT 伺服器（UTC+2/+3）")}));
    EXPECT_EQ(fileZone(QByteArray()), Zone::local());
    // UTC must compare equal to a zero offset, whereas Europe/Athens stays a named zone and so
    // keeps its daylight saving changes.
    EXPECT_EQ(fileZone("UTC"), Zone::offset(0));
    EXPECT_EQ(fileZone("Europe/Athens"), Zone::named("Europe/Athens"));
}

// Every zone the rules name must be known to the platform's zone database (on Windows, Windows' own),
// with the daylight saving rules the rows need.
TEST(ZoneRules, EveryNamedZoneIsKnownHere)
{
    for (const char* id : {"America/New_York",
                           "America/Los_Angeles",
                           "Asia/Hong_Kong",
                           "Asia/Taipei",
                           "Asia/Shanghai",
                           "Asia/Kuala_Lumpur",
                           "Asia/Singapore",
                           "Asia/Tokyo",
                           "Asia/Seoul",
                           "Europe/London",
                           "Europe/Athens",
                           "UTC"}) {
        EXPECT_TRUE(QTimeZone::isTimeZoneIdAvailable(id)) << id;
        EXPECT_TRUE(QTimeZone(id).isValid()) << id;
    }
    // Mid-January and mid-July lie well away from the changeover days, so each date shows one
    // settled offset.
    const QDate winter(2024, 1, 15), summer(2024, 7, 15);
    const struct {
        const char* id;
        int winterHours, summerHours;
    } offsets[] = {{"America/New_York", -5, -4},
                   {"Europe/London", 0, 1},
                   {"Europe/Athens", 2, 3},
                   {"Asia/Hong_Kong", 8, 8},
                   {"Asia/Taipei", 8, 8}};
    for (const auto& zone : offsets) {
        const Zone z = Zone::named(zone.id);
        // Noon in New York in winter is 12 - (-5) = 17:00 UTC, and noon in Hong Kong is 04:00 UTC.
        // Starting from noon keeps each of these hours within the same UTC day, so the QTime stays
        // valid.
        EXPECT_EQ(wallTimeIn(winter, QTime(12, 0), z),
                  QDateTime(winter, QTime(12 - zone.winterHours, 0), Qt::UTC))
            << zone.id;
        EXPECT_EQ(wallTimeIn(summer, QTime(12, 0), z),
                  QDateTime(summer, QTime(12 - zone.summerHours, 0), Qt::UTC))
            << zone.id;
    }
}

// A run converts through its clock, which keeps the zones it looked up: the same instants as without.
TEST(ZoneRules, TheRunsClockAgreesForNamedZones)
{
    for (const char* machine : {"Asia/Taipei", "Europe/Berlin", "UTC"}) {
        test::inTimeZone(machine, [] {
            // Made inside the callback, so each machine zone starts with a fresh clock, which then
            // serves all three zones and shows whether its kept lookups get mixed up.
            datetime::LocalClock clock;
            for (const char* id : {"America/New_York", "Europe/Athens", "Asia/Hong_Kong"}) {
                const Zone zone = Zone::named(id);
                // New York changes its clocks on 10 March and 3 November 2024, and Athens on 31
                // March, so kept offsets are tested where they change within a day.
                for (const QDate day : {QDate(2024, 3, 10), QDate(2024, 3, 31), QDate(2024, 11, 3)}) {
                    for (int hour = 0; hour < 24; ++hour) {
                        // Half past the hour also hits awkward times: on 10 March 02:30 does not
                        // exist in New York, and on 3 November 01:30 happens twice. Only agreement
                        // between the two calls is required, not a particular reading.
                        const QTime time(hour, 30);
                        EXPECT_EQ(wallTimeIn(day, time, zone, &clock), wallTimeIn(day, time, zone)) << id;
                    }
                }
            }
            // The local zone has to follow the machine zone set for this round, which is also what
            // Qt::LocalTime resolves to.
            EXPECT_EQ(wallTimeIn(QDate(2024, 3, 4), QTime(10, 0), Zone::local(), &clock),
                      QDateTime(QDate(2024, 3, 4), QTime(10, 0), Qt::LocalTime));
        });
    }
}

} // namespace
