// `pennaro-cli preview` over exports whose rows need the row rules together: dates without a time,
// "as of", dollar signs, short sales and covers, a zone in the header, units stuck on, side words
// that are none, and the file's zone from --zone.
#include "support/cli_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

QStringList verdicts(const QStringList& arguments, int* exitCode = nullptr)
{
    const pennaro::test::CliResult r =
        pennaro::test::runCli(QStringList{QStringLiteral("preview")} + arguments);
    if (exitCode)
        *exitCode = r.exitCode;
    QStringList out;
    for (const QJsonValue& value :
         QJsonDocument::fromJson(r.out).object().value(QStringLiteral("verdicts")).toArray())
        out << value.toString();
    return out;
}

QString fixture(const char* name)
{
    return QStringLiteral(PENNARO_FIXTURES_DIR "/csv/") + QLatin1String(name);
}

// What the preview shows of an instant: the machine's local time, as the child process sees it too.
QString shown(const QDateTime& instant)
{
    return instant.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

TEST(CliRowRules, UsBrokerHistoryInNewYorksZone)
{
    const QTimeZone newYork("America/New_York");
    const auto day = [&](int d) { return shown(QDateTime(QDate(2024, 3, d), QTime(0, 0), newYork)); };
    int exitCode = -1;
    const QStringList lines = verdicts({fixture("schwab_history.csv"),
                                        QStringLiteral("--single"),
                                        QStringLiteral("--asset"),
                                        QStringLiteral("stock_us"),
                                        QStringLiteral("--zone"),
                                        QStringLiteral("America/New_York")},
                                       &exitCode);
    ASSERT_EQ(exitCode, 0);
    EXPECT_EQ(lines,
              QStringList({QStringLiteral("✓ ") + day(4) + QStringLiteral("  NVDA  買進 10 @ $852.37"),
                           QStringLiteral("✓ ") + day(5) + QStringLiteral("  TSLA  賣出 5 @ $181.20"),
                           QStringLiteral("✓ ") + day(8) + QStringLiteral("  TSLA  買進 5 @ $175.00"),
                           QStringLiteral("✓ ") + day(11) + QStringLiteral("  NVDA  賣出 10 @ $870.05"),
                           QStringLiteral("略過：出入金或轉帳")})); // a journal entry moves cash
    // Without the zone the dates are the machine's own midnights.
    const QStringList local = verdicts({fixture("schwab_history.csv"), QStringLiteral("--single")});
    ASSERT_FALSE(local.isEmpty());
    EXPECT_EQ(local.first(), QStringLiteral("✓ 2024/03/04 00:00  NVDA  買進 10 @ $852.37"));
}

TEST(CliRowRules, ExchangeHistoryWithTheZoneInItsHeader)
{
    const auto at = [](int d, int h, int m) {
        return shown(QDateTime(QDate(2024, 3, d), QTime(h, m), Qt::UTC));
    };
    // The header names UTC: the file's zone does not apply.
    for (const QStringList& zone :
         {QStringList(), QStringList{QStringLiteral("--zone"), QStringLiteral("Asia/Hong_Kong")}}) {
        const QStringList lines =
            verdicts(QStringList{fixture("binance_spot_history.csv"), QStringLiteral("--single")} + zone);
        EXPECT_EQ(lines,
                  QStringList({QStringLiteral("✓ ") + at(4, 8, 15) +
                                   QStringLiteral("  SOLUSDT  買進 0.1800000000SOL @ 130.55"),
                               QStringLiteral("✓ ") + at(5, 21, 40) +
                                   QStringLiteral("  SOLUSDT  賣出 0.1800000000SOL @ 1,139.10"),
                               QStringLiteral("✕ 買賣方向無法判讀：X")}));
    }
}

TEST(CliRowRules, AZoneNobodyKnowsIsAUsageError)
{
    int exitCode = -1;
    verdicts({fixture("binance_spot_history.csv"), QStringLiteral("--zone"), QStringLiteral("Mars/Olympus")},
             &exitCode);
    EXPECT_EQ(exitCode, 2);
}

} // namespace
