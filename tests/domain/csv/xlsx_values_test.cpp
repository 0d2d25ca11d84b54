// Number cells of a workbook as the import reads them: plain decimals, and dates and times by their
// number format in either date system.
#include "domain/csv/xlsx_values.h"

#include <gtest/gtest.h>

#include <utility>

using namespace pennaro::xlsx;

// Runs the workbook number rules from tables of input and expected output. A raw cell value goes
// through numberText when it is a plain number. Otherwise a format's id or code is first turned
// into a NumberKind, and serialText uses that kind and the date system to write a date or time.
// Text that is no number, such as "12abc" or "soon", is expected back unchanged.
TEST(XlsxValues, NumbersInPlainDecimalToFifteenDigits)
{
    // Rounding to fifteen significant digits removes binary noise: 4.3499999999999996 has
    // seventeen digits and becomes 4.35. Longer integers keep their length, so 12345678901234567
    // rounds to 123456789012346 and is filled up with two zeros.
    const std::pair<const char*, const char*> cases[] = {
        {"1234", "1234"},
        {"-0.5", "-0.5"},
        {"0", "0"},
        {"-0", "0"},
        {"1.5E-3", "0.0015"},
        {"1.2345E+5", "123450"},
        {"2E+20", "200000000000000000000"},
        {"0.30000000000000004", "0.3"},
        {"4.3499999999999996", "4.35"},
        {"99999999999999999", "100000000000000000"},
        {"12345678901234567", "12345678901234600"},
        {"-9.9999999999999995E-7", "-0.000001"},
        {"1.000", "1"},
        {"007", "7"},
        {"#N/A", "#N/A"},
        {"12abc", "12abc"},
        {"", ""},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(numberText(QString::fromLatin1(value)), QString::fromLatin1(text)) << value;
}

TEST(XlsxValues, FormatsTellDatesTimesAndNumbers)
{
    EXPECT_EQ(builtInFormatKind(0), NumberKind::number);
    EXPECT_EQ(builtInFormatKind(14), NumberKind::date);
    EXPECT_EQ(builtInFormatKind(21), NumberKind::time);
    EXPECT_EQ(builtInFormatKind(22), NumberKind::dateTime);
    EXPECT_EQ(builtInFormatKind(45), NumberKind::time);
    EXPECT_EQ(builtInFormatKind(47), NumberKind::time);
    EXPECT_EQ(builtInFormatKind(27), NumberKind::date); // East Asian editions' era date
    EXPECT_EQ(builtInFormatKind(4), NumberKind::number);
    EXPECT_EQ(builtInFormatKind(49), NumberKind::number); // text

    // Letters count only where they are format symbols: the d in [Red], the S in [$US$-409] and
    // quoted text must not make a date, while the bracketed [h] still means hours. The letter m
    // depends on its neighbours, a month in mmm-yy but minutes in mm:ss, and e is a year in e/m/d
    // but an exponent in 0.00E+00.
    const std::pair<const char*, NumberKind> codes[] = {
        {"yyyy/mm/dd", NumberKind::date},
        {"yyyy-mm-dd hh:mm:ss", NumberKind::dateTime},
        {"yyyy/mm/dd\\ hh:mm:ss.000", NumberKind::dateTime},
        {"[$-404]e/m/d", NumberKind::date},
        {"e\"年\"m\"月\"d\"日\"", NumberKind::date},
        {"mmm-yy", NumberKind::date},
        {"mmmm", NumberKind::date},
        {"h:mm AM/PM", NumberKind::time},
        {"[h]:mm:ss", NumberKind::time},
        {"mm:ss", NumberKind::time},
        {"General", NumberKind::number},
        {"0.00", NumberKind::number},
        {"#,##0.00;[Red]-#,##0.00", NumberKind::number},
        {"0.00E+00", NumberKind::number},
        {"\"NT$\"#,##0", NumberKind::number},
        {"[$US$-409]#,##0.00", NumberKind::number},
        {"#,##0\" 股\"", NumberKind::number},
        {"_(* #,##0_);_(* (#,##0)", NumberKind::number},
        {"@", NumberKind::number},
        {"[Red]0.00", NumberKind::number},
    };
    for (const auto& [code, kind] : codes)
        EXPECT_EQ(formatCodeKind(QString::fromUtf8(code)), kind) << code;
}

TEST(XlsxValues, SerialsBecomeDateTimes)
{
    struct Case {
        const char* value;
        NumberKind kind;
        // Selects where day counting starts: 2024-03-04 is 45355 in the 1900 system and 43893 in
        // the 1904 one, 1462 days apart.
        bool date1904;
        const char* text;
    };
    // The whole part counts days and the fraction is the time: 0.4375 of 24 hours is 10:30.
    // 0.999999999 lies under a tenth of a millisecond before midnight, so it rounds up into day 1.
    // Serials with no date, such as 60 or anything past 2958465, return as they came.
    const Case cases[] = {
        {"45355", NumberKind::date, false, "2024-03-04"},
        {"45355.4375", NumberKind::dateTime, false, "2024-03-04 10:30:00"},
        {"45355.437511574074", NumberKind::dateTime, false, "2024-03-04 10:30:01"},
        {"45355.43750578704", NumberKind::dateTime, false, "2024-03-04 10:30:00.500"},
        // A date format over a value with a time of day keeps the time.
        {"45355.5", NumberKind::date, false, "2024-03-04 12:00:00"},
        {"0.4375", NumberKind::time, false, "10:30:00"},
        {"0.4375", NumberKind::dateTime, false, "10:30:00"},
        {"0.999999999", NumberKind::time, false, "1900-01-01 00:00:00"},
        // The 1900 system counts a 29 February 1900 that never was.
        {"59", NumberKind::date, false, "1900-02-28"},
        {"60", NumberKind::date, false, "60"},
        {"61", NumberKind::date, false, "1900-03-01"},
        {"1", NumberKind::date, false, "1900-01-01"},
        {"0", NumberKind::date, false, "0"},
        {"43893", NumberKind::date, true, "2024-03-04"},
        {"0", NumberKind::date, true, "1904-01-01"},
        {"-1", NumberKind::date, false, "-1"},
        {"3000000", NumberKind::date, false, "3000000"},
        {"2958465", NumberKind::date, false, "9999-12-31"},
        {"soon", NumberKind::date, false, "soon"},
        {"45355.25", NumberKind::number, false, "45355.25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serialText(QString::fromLatin1(c.value), c.kind, c.date1904), QString::fromLatin1(c.text))
            << c.value << (c.date1904 ? " (1904)" : "");
}
