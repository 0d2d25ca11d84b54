/*
 * Feeds hand-written cells of a trade file through the importer and checks what comes out, from a
 * single number or date up to a finished trade record. The cell readers parseDec and parseDate
 * come first, then the row checks rowError and previewLine, then build, which turns a row into
 * stored columns. Cells are found by the zero-based column indexes in ImportSettings::mapping, so
 * a row and its mapping must be changed together. Where a header or a zone matters, fitToFile has
 * to run on the settings before the row is read. Numbers are compared as text, so their exact
 * written form counts too.
 */
#include "domain/csv/import_rows.h"
#include "support/time_zone.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pennaro;
using namespace pennaro::importing;

namespace {

// Turns a missing result into a word, so one table can hold good and rejected input alike and a
// failure prints something readable.
QString dec(const std::optional<Decimal>& d) { return d ? d->toString() : QStringLiteral("none"); }

// Rejected input must give no value at all, never zero, since a zero would pass as a real amount.
// "(1,234.50)" loses its grouping comma, turns negative through the brackets and drops its last
// zero: -1234.5. "()" has brackets but no digits, so there is nothing to negate. A percentage is
// refused because reading "12%" as 12 would be a hundred times too much.
TEST(ImportNumbers, AccountingNegativesUnitsAndJunk)
{
    const std::pair<const char*, const char*> cases[] = {
        {"(1,234.50)", "-1234.5"},
        {"1,000 USDT", "1000"},
        {"$ 12", "12"},
        {"1e3", "1000"}, // spreadsheets write small fees as 1.5E-05
        {"12%", "none"},
        {"", "none"},
        {"   ", "none"},
        {"-0.5", "-0.5"},
        {" 42 ", "42"},
        {"()", "none"},
        {"abc", "none"},
        {"1.2.3", "none"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(dec(parseDec(QString::fromUtf8(input))), QString::fromUtf8(expected)) << input;
}

// Cells without a zone are read as system local time, so the expected values are built the same
// way and hold on a machine in any zone. The defaults give midnight, which is what a cell with
// only a date yields.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

// The digit count picks the unit: 10 digits are seconds, 13 milliseconds, 16 microseconds and 19
// nanoseconds. The four texts therefore name one instant.
TEST(ImportDates, EpochNumbersByLength)
{
    const QDateTime expected = QDateTime::fromSecsSinceEpoch(1700000000);
    for (const char* text : {"1700000000", "1700000000000", "1700000000000000", "1700000000000000000"}) {
        const auto date = parseDate(QString::fromLatin1(text));
        ASSERT_TRUE(date) << text;
        // QDateTime compares instants here, so this holds whichever time zone the parsed value
        // carries.
        EXPECT_EQ(*date, expected) << text;
    }
    EXPECT_FALSE(parseDate(QStringLiteral("170000000")));               // nine digits: no timestamp
    EXPECT_FALSE(parseDate(QStringLiteral("99999999999999999999999"))); // beyond 64 bits
}

// Some texts fit two patterns, and the first that gives a real date wins. "05/01/2024" is taken
// month first, as 1 May. "13/01/2024" has no month 13, so it falls through to day first, 13
// January. Swapping the two patterns would silently move dates like the first one.
TEST(ImportDates, PatternsInTheirOrder)
{
    struct Case {
        const char* text;
        QDateTime expected;
    };
    // A three-digit year counts from 1911, as in the Taiwanese calendar: 113 + 1911 = 2024.
    const Case cases[] = {
        {"05/01/2024 10:00:00", local(2024, 5, 1, 10)},
        {"13/01/2024 10:00:00", local(2024, 1, 13, 10)},
        {"2024/01/05", local(2024, 1, 5)},
        {"20240105", local(2024, 1, 5)},
        {"2024-03-05 09:30", local(2024, 3, 5, 9, 30)},
        {"2024/03/05 09:30:15", local(2024, 3, 5, 9, 30, 15)},
        {"3/5/2024 9:30", local(2024, 3, 5, 9, 30)},
        // Broker formats tried after the common ones.
        {"2024.03.05 14:22:01", local(2024, 3, 5, 14, 22, 1)},
        {"2024.03.05 14:22", local(2024, 3, 5, 14, 22)},
        {"2024.03.05", local(2024, 3, 5)},
        {"2024-03-05, 14:22:01", local(2024, 3, 5, 14, 22, 1)},
        {"20240305;142201", local(2024, 3, 5, 14, 22, 1)},
        {"113/03/05 13:30:00", local(2024, 3, 5, 13, 30)},
        {"113/03/05 13:30", local(2024, 3, 5, 13, 30)},
        {"113/03/05", local(2024, 3, 5)},
    };
    for (const Case& c : cases) {
        const auto date = parseDate(QString::fromLatin1(c.text));
        ASSERT_TRUE(date) << c.text;
        EXPECT_EQ(*date, c.expected) << c.text;
    }
    // A text with its own zone names a fixed instant, so it is checked in UTC and not in local
    // time. 18:00 at +08:00 is 10:00 UTC, the same moment as the text ending in Z.
    const auto utc = parseDate(QStringLiteral("2024-01-05T10:00:00Z"));
    ASSERT_TRUE(utc);
    EXPECT_EQ(utc->toUTC(), QDateTime(QDate(2024, 1, 5), QTime(10, 0), Qt::UTC));
    const auto offset = parseDate(QStringLiteral("2024-01-05T18:00:00+08:00"));
    ASSERT_TRUE(offset);
    EXPECT_EQ(offset->toUTC(), QDateTime(QDate(2024, 1, 5), QTime(10, 0), Qt::UTC));
}

TEST(ImportDates, RejectsWhatIsNotADate)
{
    // Each text comes close to an accepted pattern. 30 February must fail instead of rolling over
    // into March, a dotted year needs exactly four digits, and leftover characters as in
    // "113/3/5x" spoil the match. The form with a semicolon needs its seconds, so "1422" is too
    // short.
    for (const char* text : {"",
                             "yesterday",
                             "2024-02-30",
                             "2024.13.01",
                             "13/13/2024 10:00:00",
                             "24.03.05",
                             "12024.03.05",
                             "113/3/5x",
                             "2024-03-05 25:00",
                             "20240305;1422"}) {
        EXPECT_FALSE(parseDate(QString::fromLatin1(text))) << text;
    }
}

// Settings for rows that hold a whole trade, entry and exit together. The mode stays at its
// default, and tests that need another one change their own copy. Inserting a column here shifts
// the cells of every row written against it.
ImportSettings roundTripSettings()
{
    ImportSettings s;
    s.mapping = {{QStringLiteral("datetime"), 0},
                 {QStringLiteral("symbol"), 1},
                 {QStringLiteral("direction"), 2},
                 {QStringLiteral("quantity"), 3},
                 {QStringLiteral("entry"), 4},
                 {QStringLiteral("exit"), 5},
                 {QStringLiteral("realizedPnl"), 6},
                 {QStringLiteral("fee"), 7},
                 {QStringLiteral("orderId"), 8}};
    // Column 9 lies outside the mapping and is added to the mapped fee in column 7.
    s.extraFeeColumns = {9};
    return s;
}

// The first failing check decides the message. The rows with a bad symbol, quantity or direction
// also lack prices and a result, so they show that those cells are reported before the missing
// result is.
TEST(ImportRows, RowChecksInOrder)
{
    const ImportSettings s = roundTripSettings();
    // Rows may be shorter than the mapping: a mapped column past the end of the row counts as an
    // empty cell.
    auto row = [](std::initializer_list<const char*> cells) {
        QStringList r;
        for (const char* c : cells)
            r << QString::fromUtf8(c);
        return r;
    };
    EXPECT_EQ(rowError(row({"x", "BTC", "long", "1", "1", "2"}), s), QStringLiteral("時間無法解析：x"));
    // An empty cell has nothing to quote, so the message ends without the colon and the text.
    EXPECT_EQ(rowError(row({"", "BTC", "long", "1", "1", "2"}), s), QStringLiteral("時間無法解析"));
    EXPECT_EQ(rowError(row({"2024-01-05", " ", "long", "1"}), s), QStringLiteral("缺商品"));
    EXPECT_EQ(rowError(row({"2024-01-05", "BTC", "long", "one"}), s), QStringLiteral("數量無法解析：one"));
    EXPECT_EQ(rowError(row({"2024-01-05", "BTC", "sideways", "1"}), s),
              QStringLiteral("買賣方向無法判讀：sideways"));
    // An entry price of 100 without an exit gives no result. The row needs both prices or a
    // realized result.
    EXPECT_EQ(rowError(row({"2024-01-05", "BTC", "long", "1", "100"}), s),
              QStringLiteral("需有已實現損益，或進場+出場價"));
    // The result in column 6 is enough by itself, although both price cells are empty.
    EXPECT_EQ(rowError(row({"2024-01-05", "BTC", "long", "1", "", "", "12.5"}), s), std::nullopt);
    ImportSettings single = s;
    single.mode = ImportMode::single;
    // No side column is mapped, yet the row gets as far as the price check. A side that is not
    // mapped is no error, unlike one that is mapped and cannot be read.
    single.mapping = {{QStringLiteral("datetime"), 0},
                      {QStringLiteral("symbol"), 1},
                      {QStringLiteral("quantity"), 2},
                      {QStringLiteral("price"), 3}};
    EXPECT_EQ(rowError(row({"2024-01-05", "BTC", "1", "n/a"}), single), QStringLiteral("單價無法解析：n/a"));
}

// A long run converts local times through one clock that remembers each day's offset. It must give
// what asking the system for every row gives: the instant, the local fields and so the row hash, also
// on the days the clocks change and in zones whose offset is zero.
TEST(ImportDates, TheRunsClockAgreesWithTheSystem)
{
    // São Paulo changed its clocks at midnight: 4 Nov 2018 had no hour 00, 16 Feb 2019 had hour 23 twice.
    const char* zones[] = {
        "Europe/Berlin", "America/New_York", "Asia/Taipei", "UTC", "Europe/London", "America/Sao_Paulo"};
    // The American clocks change on 10 March and 3 November 2024, the European ones on 31 March
    // and 27 October. 1 July is a plain summer day. 31 December 1969 lies just before the epoch,
    // so in UTC its milliseconds are negative.
    const QDate days[] = {QDate(2024, 3, 10),
                          QDate(2024, 3, 31),
                          QDate(2024, 10, 27),
                          QDate(2024, 11, 3),
                          QDate(2024, 7, 1),
                          QDate(1969, 12, 31),
                          QDate(2018, 11, 3),
                          QDate(2018, 11, 4),
                          QDate(2019, 2, 16),
                          QDate(2019, 2, 17)};
    const ImportSettings s = roundTripSettings();
    const FxPair fx = fallbackFx(QStringLiteral("USDT"));
    for (const char* zone : zones) {
        test::inTimeZone(zone, [&] {
            // The clock is created inside the zone, one for each, because an offset remembered for
            // a day in one zone would be wrong for the same day in another.
            datetime::LocalClock clock;
            for (const QDate day : days) {
                // Steps of ten minutes give 144 times a day, enough to land on both sides of a
                // change and inside the skipped or repeated hour.
                for (int minute = 0; minute < 24 * 60; minute += 10) {
                    // The seven seconds keep the time off the full minute, so lost seconds would
                    // show.
                    const QTime time = QTime(0, 0).addSecs(minute * 60 + 7);
                    const QDateTime expected(day, time, Qt::LocalTime);
                    const QDateTime got = clock.at(day, time);
                    // A failed ASSERT leaves only this lambda, so the remaining zones are still
                    // tested. The instant is compared first, then the written form, because two
                    // values can share an instant and still show different local fields.
                    ASSERT_EQ(got.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch()) << zone << ' ' << minute;
                    ASSERT_EQ(datetime::isoWithMillis(got).toStdString(),
                              datetime::isoWithMillis(expected).toStdString())
                        << zone;
                }
            }
            // In Berlin 02:30 does not exist on 31 March and comes twice on 27 October; in New
            // York 01:30 comes twice on 3 November. The texts with Z, with an offset or as an
            // epoch number already name their instant, so the clock must not shift them.
            for (const char* text : {"2024-03-31 02:30",
                                     "2024-10-27 02:30:00",
                                     "2024-11-03 01:30",
                                     "2024.07.01 10:00",
                                     "2024-07-01T10:00:00Z",
                                     "2024-07-01T10:00:00+08:00",
                                     "113/07/01",
                                     "1700000000"}) {
                const QStringList row{QString::fromLatin1(text),
                                      QStringLiteral("BTC"),
                                      QStringLiteral("long"),
                                      QStringLiteral("1"),
                                      QStringLiteral("1"),
                                      QStringLiteral("2")};
                // The clock is an optional last argument. Comparing all columns also covers values
                // derived from the date, which a check of the date alone would miss.
                const auto viaClock = build(row, s, fx, &clock);
                const auto direct = build(row, s, fx);
                ASSERT_TRUE(viaClock && direct) << text;
                EXPECT_EQ(viaClock->toColumns(), direct->toColumns()) << zone << ' ' << text;
            }
        });
    }
}

// Files write fees with either sign, so the signs are dropped before adding: 1.5 + 0.3 = 1.8. A
// signed sum would give -1.2.
TEST(ImportRows, FeesAddUpAsAbsoluteValues)
{
    const ImportSettings s = roundTripSettings();
    const QStringList row{QStringLiteral("2024-01-05"),
                          QStringLiteral("BTC"),
                          QStringLiteral("long"),
                          QStringLiteral("1"),
                          QStringLiteral("1"),
                          QStringLiteral("2"),
                          QString(),
                          QStringLiteral("-1.5"),
                          QString(),
                          QStringLiteral("0.3")};
    EXPECT_EQ(dec(feeOf(row, s)), QStringLiteral("1.8"));
    // This row ends before both fee columns. The answer is no fee, not a fee of zero, so a caller
    // can tell that the file named none.
    EXPECT_EQ(dec(feeOf(QStringList{QStringLiteral("x")}, s)), QStringLiteral("none"));
}

// The result of the file is taken as it stands: -12.34 stays -12.34 and is not lowered again by
// the fee of 0.2. The empty prices are stored as zero instead of failing the row, and "Sell" in
// the direction column means a short trade.
TEST(ImportRows, RoundTripWithOnlyAResultKeepsItUnchangedWithZeroPrices)
{
    const ImportSettings s = roundTripSettings();
    const QStringList row{QStringLiteral("2024-01-05 10:00"),
                          QStringLiteral("BTCUSDT"),
                          QStringLiteral("Sell"),
                          QStringLiteral("0.5"),
                          QString(),
                          QString(),
                          QStringLiteral("-12.34"),
                          QStringLiteral("0.2"),
                          QStringLiteral("T-1")};
    const auto c = build(row, s, fallbackFx(QStringLiteral("USDT")));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->realizedPnl.value(), OptText(QStringLiteral("-12.34")));
    EXPECT_EQ(c->direction.value(), OptText(QStringLiteral("short")));
    EXPECT_EQ(c->price.value(), QStringLiteral("0"));
    EXPECT_EQ(c->fee.value(), QStringLiteral("0.2"));
    EXPECT_EQ(c->tax.value(), QStringLiteral("0"));
    EXPECT_EQ(c->source.value(), QStringLiteral("csv"));
    EXPECT_EQ(c->sourceRef.value(), OptText(QStringLiteral("T-1")));
    // The row carries no exchange rate, so the one passed in is stored: 32 TWD for one USDT.
    EXPECT_EQ(c->fxToTwd.value(), QStringLiteral("32"));
    EXPECT_EQ(c->quoteCurrency.value(), QStringLiteral("USDT"));
    EXPECT_EQ(c->symbol.value(), QStringLiteral("BTCUSDT"));
}

TEST(ImportRows, SingleModePrefersTheFilesFee)
{
    ImportSettings s;
    s.mode = ImportMode::single;
    s.assetClass = AssetClass::stockTw;
    // The spaces and small letters are deliberate: the stored currency must come out as "TWD".
    s.quoteCurrency = QStringLiteral(" twd ");
    s.mapping = {{QStringLiteral("datetime"), 0},
                 {QStringLiteral("symbol"), 1},
                 {QStringLiteral("side"), 2},
                 {QStringLiteral("quantity"), 3},
                 {QStringLiteral("price"), 4},
                 {QStringLiteral("fee"), 5}};
    const QStringList withFee{QStringLiteral("113/03/05"),
                              QStringLiteral("2330"),
                              QStringLiteral("買進"),
                              QStringLiteral("1,000"),
                              QStringLiteral("600"),
                              QStringLiteral("85")};
    const auto c = build(withFee, s, fallbackFx(QStringLiteral("TWD")));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->fee.value(), QStringLiteral("85"));
    EXPECT_EQ(c->tax.value(), QStringLiteral("0"));
    EXPECT_EQ(c->side.value(), OptText(QStringLiteral("buy")));
    EXPECT_EQ(c->quoteCurrency.value(), QStringLiteral("TWD"));
    // The fallback rate of 32 TWD to the dollar, inverted: 1 / 32 = 0.03125.
    EXPECT_EQ(c->fxToUsd.value(), QStringLiteral("0.03125"));
    // The fee column stays mapped and only its cell is emptied. That alone must switch from the
    // fee in the file to the calculated one.
    QStringList noFee = withFee;
    noFee[5] = QString();
    const auto calculated = build(noFee, s, fallbackFx(QStringLiteral("TWD")));
    ASSERT_TRUE(calculated);
    EXPECT_EQ(calculated->fee.value(), QStringLiteral("855")); // 600000 × 0.001425
    // The fees are 85 and 855, yet the hashes agree. If the fee entered the hash, the same trade
    // would get a new identity once its fee cell was filled in.
    EXPECT_EQ(calculated->rowHash.value(), c->rowHash.value()) << "the fee is no part of the identity";
}

// The result and fee cells are empty, so the tax is worked out from the exit: 1000 × 110 = 110000.
// An ordinary code pays the day-trade rate on it, 165. An ETF pays its own lower rate, 110,
// although this is a day trade as well.
TEST(ImportRows, ATaiwanRoundTripIsADayTradeOfItsOneDateAndAnEtfKeepsItsRate)
{
    // A row has one date: entry and exit on that day, as the journal shows it (當沖).
    ImportSettings s = roundTripSettings();
    s.assetClass = AssetClass::stockTw;
    s.quoteCurrency = QStringLiteral("TWD");
    QStringList row{QStringLiteral("2024-03-05 09:30"),
                    QStringLiteral("2330"),
                    QStringLiteral("多"),
                    QStringLiteral("1000"),
                    QStringLiteral("100"),
                    QStringLiteral("110"),
                    QString(),
                    QString(),
                    QString()};
    auto c = build(row, s, fallbackFx(QStringLiteral("TWD")));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->tradeFlag.value(), QStringLiteral("day_trade"));
    EXPECT_EQ(c->tax.value(), QStringLiteral("165")); // 110000 × 0.15 %
    EXPECT_EQ(c->extras.value(), OptText());

    // Taiwan ETF codes begin with 00: the ETF rate of 0.1 % wins, and the row is marked an ETF.
    row[1] = QStringLiteral("00631L");
    c = build(row, s, fallbackFx(QStringLiteral("TWD")));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->tax.value(), QStringLiteral("110"));
    EXPECT_EQ(c->extras.value(), OptText(QStringLiteral("{\"twEtf\":true}")));

    // So is a single sale of one; a code that only contains 00 is no ETF.
    s.mode = ImportMode::single;
    // A single row has one side and one price, so the mapping is replaced as a whole. The sale is
    // worth 1000 × 150 = 150000, and at 0.1 % its tax is 150.
    s.mapping = {{QStringLiteral("datetime"), 0},
                 {QStringLiteral("symbol"), 1},
                 {QStringLiteral("side"), 2},
                 {QStringLiteral("quantity"), 3},
                 {QStringLiteral("price"), 4}};
    QStringList sale{QStringLiteral("2024-03-05 09:30"),
                     QStringLiteral("0050"),
                     QStringLiteral("賣出"),
                     QStringLiteral("1000"),
                     QStringLiteral("150")};
    c = build(sale, s, fallbackFx(QStringLiteral("TWD")));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->tax.value(), QStringLiteral("150"));
    EXPECT_EQ(c->extras.value(), OptText(QStringLiteral("{\"twEtf\":true}")));
    // "2002" has 00 in the middle, so a search anywhere in the code would wrongly match. It pays
    // the full rate for a sale: 150000 × 0.3 % = 450.
    sale[1] = QStringLiteral("2002");
    c = build(sale, s, fallbackFx(QStringLiteral("TWD")));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->tax.value(), QStringLiteral("450"));
    EXPECT_EQ(c->extras.value(), OptText());
}

// The value of a point scales the amount of a futures trade. It is looked up by symbol regardless
// of case: the settings say "MTX" and the row says "mtx".
TEST(ImportRows, FuturesPointValuesAndFallbackRates)
{
    ImportSettings s = roundTripSettings();
    s.assetClass = AssetClass::twFutures;
    s.quoteCurrency = QStringLiteral("TWD");
    s.pointValues.insert(QStringLiteral("MTX"), Decimal::fromInt(50));
    QStringList row{QStringLiteral("2024-01-05 10:00"),
                    QStringLiteral("mtx"),
                    QStringLiteral("多"),
                    QStringLiteral("2"),
                    QStringLiteral("17000"),
                    QStringLiteral("17100"),
                    QString(),
                    QStringLiteral("100"),
                    QString()};
    auto c = build(row, s, fallbackFx(QStringLiteral("TWD")));
    ASSERT_TRUE(c);
    // Only the entry counts here; the exit at 17100 plays no part in the gross amount.
    EXPECT_EQ(c->grossAmount.value(), QStringLiteral("1700000")); // 2 × 17000 × 50
    row[1] = QStringLiteral("UNKNOWN");
    c = build(row, s, fallbackFx(QStringLiteral("TWD")));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->grossAmount.value(), QStringLiteral("34000")); // point value 1
    // A currency without a known fallback gets the rate 1, while BUSD gets the same 32 as USDT.
    EXPECT_EQ(fallbackFx(QStringLiteral("EUR")).toTwd.toString(), QStringLiteral("1"));
    EXPECT_EQ(fallbackFx(QStringLiteral("BUSD")).toTwd.toString(), QStringLiteral("32"));
}

TEST(ImportRows, PreviewLines)
{
    const ImportSettings s = roundTripSettings();
    const QStringList ok{QStringLiteral("2024-03-05 09:30"),
                         QStringLiteral("ETH"),
                         QStringLiteral("long"),
                         QStringLiteral("2"),
                         QStringLiteral("3000"),
                         QStringLiteral("3100")};
    EXPECT_EQ(previewLine(ok, s), QStringLiteral("✓ 2024/03/05 09:30  ETH  做多 2 · 進 3000 → 出 3100"));
    // With a result in the row the preview shows it in place of the prices, although both prices
    // are still there. The brackets in "(50)" become a minus sign.
    QStringList pnl = ok;
    pnl << QStringLiteral("(50)");
    EXPECT_EQ(previewLine(pnl, s), QStringLiteral("✓ 2024/03/05 09:30  ETH  做多 2 · 損益 -50"));
    // 45 is neither a day nor a month, so neither reading of the date works. A row that fails
    // shows the text of rowError behind the cross.
    EXPECT_EQ(previewLine(QStringList{QStringLiteral("13/45/2024")}, s),
              QStringLiteral("✕ 時間無法解析：13/45/2024"));
}

} // namespace

namespace {

// A quantity header in 張 counts board lots; a day-trade code is stored as a day trade; an unreadable
// side never becomes a buy.
TEST(ImportRows, BoardLotHeadersDayTradesAndSideWords)
{
    ImportSettings s;
    s.mode = ImportMode::single;
    s.assetClass = AssetClass::stockTw;
    s.quoteCurrency = QStringLiteral("TWD");
    s.mapping = {{QStringLiteral("datetime"), 0},
                 {QStringLiteral("symbol"), 1},
                 {QStringLiteral("side"), 2},
                 {QStringLiteral("quantity"), 3},
                 {QStringLiteral("price"), 4}};
    // The headers stand in the order of the mapping above. 張 in the fourth one, the quantity, sets
    // the unit for the column.
    const QStringList headers{QStringLiteral("成交日期"),
                              QStringLiteral("代號"),
                              QStringLiteral("買賣"),
                              QStringLiteral("成交張數"),
                              QStringLiteral("成交價")};
    const QList<QStringList> rows{{QStringLiteral("113/03/05"),
                                   QStringLiteral("2330"),
                                   QStringLiteral("沖賣"),
                                   QStringLiteral("2"),
                                   QStringLiteral("600")},
                                  {QStringLiteral("113/03/05"),
                                   QStringLiteral("2330"),
                                   QStringLiteral("SHORT"),
                                   QStringLiteral("500股"),
                                   QStringLiteral("600")},
                                  {QStringLiteral("113/03/05"),
                                   QStringLiteral("2330"),
                                   QStringLiteral("-1"),
                                   QStringLiteral("1"),
                                   QStringLiteral("600")}};
    // This has to come before build and readRow: it stores in the settings what the header says
    // about the unit. With it the first row's 2 becomes 2 × 1000 = 2000 shares.
    fitToFile(s, headers, rows);
    EXPECT_TRUE(s.columns.quantityInBoardLots);
    const auto dayTrade = build(rows[0], s, fallbackFx(QStringLiteral("TWD")));
    ASSERT_TRUE(dayTrade);
    EXPECT_EQ(dayTrade->quantity.value(), QStringLiteral("2000"));
    EXPECT_EQ(dayTrade->side.value(), OptText(QStringLiteral("sell")));
    EXPECT_EQ(dayTrade->tradeFlag.value(), TradeFlagX::code(TradeFlag::dayTrade));
    const RowValues oddLot = readRow(rows[1], s);
    EXPECT_EQ(oddLot.quantity.toString(), QStringLiteral("500")); // the unit in the cell wins
    EXPECT_EQ(oddLot.side, Side::sell);
    // "-1" could be some broker's code for a sale, but it is refused instead of guessed, because a
    // wrong side would turn the trade around.
    EXPECT_EQ(rowError(rows[2], s), QStringLiteral("買賣方向無法判讀：-1"));
}

// The zone option applies to times that name none; a zone in the header wins over it.
TEST(ImportRows, TheFilesZoneAndTheHeadersZone)
{
    ImportSettings s;
    s.mode = ImportMode::single;
    s.mapping = {{QStringLiteral("datetime"), 0},
                 {QStringLiteral("symbol"), 1},
                 {QStringLiteral("quantity"), 2},
                 {QStringLiteral("price"), 3}};
    const QStringList row{QStringLiteral("2024-07-01 09:30:00"),
                          QStringLiteral("SPY"),
                          QStringLiteral("1"),
                          QStringLiteral("@545.10")};
    s.fileZone = "America/New_York";
    // fitToFile is called again after each change of zone or header, because reading a row relies
    // on what it worked out. New York is four hours behind UTC in July, so 09:30 becomes 13:30
    // UTC.
    fitToFile(s, {QStringLiteral("Time"), {}, {}, {}}, {row});
    EXPECT_EQ(readRow(row, s).date, QDateTime(QDate(2024, 7, 1), QTime(13, 30), Qt::UTC));
    EXPECT_EQ(readRow(row, s).price->toString(), QStringLiteral("545.1"));
    // The New York option is still set, but the header says UTC+2, so 09:30 becomes 07:30 UTC.
    fitToFile(s, {QStringLiteral("Time (UTC+2)"), {}, {}, {}}, {row});
    EXPECT_EQ(readRow(row, s).date, QDateTime(QDate(2024, 7, 1), QTime(7, 30), Qt::UTC));
    s.fileZone.clear();
    // The same settings are used again, so this also checks that UTC+2 from the previous header
    // does not linger. With no zone named anywhere, system local time applies.
    fitToFile(s, {QStringLiteral("Time"), {}, {}, {}}, {row});
    EXPECT_EQ(readRow(row, s).date, QDateTime(QDate(2024, 7, 1), QTime(9, 30), Qt::LocalTime));
}

} // namespace
