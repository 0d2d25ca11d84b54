/*
 * Checks how the journal stores settings and what its typed readers make of missing, blank,
 * malformed or older values. The tests write raw keys through set, then compare what AppDatabase
 * returns for the selected account, tags, capital and fees; the last one adds up the capital of
 * accounts instead. GoogleTest makes a new fixture for each test, and SetUp opens its own
 * database. Calls return futures, so each write is waited for before the next read.
 */
#include "data/app_database.h"
#include "data/db_test_util.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pennaro;

namespace {

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { db = std::make_unique<AppDatabase>(pennaro::test::freshDbPath()); }
    void set(const char* key, const QString& value)
    {
        // Waiting also rethrows an exception the write stored in its future, so a failed write
        // fails the test here and not at a later comparison.
        db->setSetting(QString::fromLatin1(key), value).waitForFinished();
    }
    // nullopt means the key has no row at all.
    std::optional<QString> get(const char* key) { return db->getSetting(QString::fromLatin1(key)).result(); }
    std::unique_ptr<AppDatabase> db;
};

TEST_F(SettingsTest, SetSettingInsertsThenReplaces)
{
    EXPECT_EQ(get("display_currency"), std::nullopt);
    set("display_currency", QStringLiteral("USD"));
    set("display_currency", QStringLiteral("TWD"));
    EXPECT_EQ(get("display_currency"), QStringLiteral("TWD"));
}

TEST_F(SettingsTest, SetSettingsStoresAllOrNone)
{
    set("fee.tw.rate", QStringLiteral("0.001425"));
    // A write that fails in the middle (here a trigger refuses the third key) stores none of them.
    db->run([](SQLite::Database& c) {
          // RAISE(ABORT) undoes only the statement it stops. Keys written by earlier statements go
          // away only if the whole call is one transaction that rolls back.
          c.exec("CREATE TRIGGER refuse BEFORE INSERT ON app_settings WHEN NEW.key = 'fee.tw.stt' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
      }).waitForFinished();
    // The refused key stands last, so two good ones come before it.
    const QList<std::pair<QString, QString>> values{{QStringLiteral("fee.tw.rate"), QStringLiteral("0.001")},
                                                    {QStringLiteral("fee.tw.min"), QStringLiteral("1")},
                                                    {QStringLiteral("fee.tw.stt"), QStringLiteral("0.002")}};
    EXPECT_THROW(db->setSettings(values).waitForFinished(), std::exception);
    // Both kinds of undo are checked: the rate had a value, which must come back, and the minimum
    // had none, so it must be absent again.
    EXPECT_EQ(get("fee.tw.rate"), QStringLiteral("0.001425"));
    EXPECT_EQ(get("fee.tw.min"), std::nullopt);

    db->run([](SQLite::Database& c) { c.exec("DROP TRIGGER refuse"); }).waitForFinished();
    // The same list goes through once the trigger is gone, so the trigger alone caused the
    // failure.
    db->setSettings(values).waitForFinished();
    EXPECT_EQ(get("fee.tw.rate"), QStringLiteral("0.001"));
    EXPECT_EQ(get("fee.tw.min"), QStringLiteral("1"));
    EXPECT_EQ(get("fee.tw.stt"), QStringLiteral("0.002"));
}

TEST_F(SettingsTest, SelectedAccountFallsBackToAll)
{
    // A missing key and one of only spaces both read as "all"; " 2 " reads back without its
    // spaces.
    EXPECT_EQ(db->getSelectedAccount().result(), QStringLiteral("all"));
    set("selected_account", QStringLiteral("   "));
    EXPECT_EQ(db->getSelectedAccount().result(), QStringLiteral("all"));
    db->setSelectedAccount(QStringLiteral(" 2 ")).waitForFinished();
    EXPECT_EQ(db->getSelectedAccount().result(), QStringLiteral("2"));
}

TEST_F(SettingsTest, TagListIsBuiltInsThenNewCustomTags)
{
    const QStringList builtIn{QStringLiteral("突破"), QStringLiteral("回踩")};
    const QString key = QStringLiteral("custom_strategy_tags");
    EXPECT_EQ(db->getTagList(key, builtIn).result(), builtIn);
    set("custom_strategy_tags", QStringLiteral("[\"回踩\",\"盤整突破\"]"));
    // "回踩" is in both lists but comes out once, at its built-in place; only the new custom tag is
    // added at the end.
    EXPECT_EQ(db->getTagList(key, builtIn).result(),
              (QStringList{QStringLiteral("突破"), QStringLiteral("回踩"), QStringLiteral("盤整突破")}));
    // Text that isn't JSON, JSON that is an object and not an array, and a null QString: each
    // counts as no custom tags and none throws.
    for (const QString& malformed : {QStringLiteral("not json"), QStringLiteral("{\"a\":1}"), QString()}) {
        db->setSetting(key, malformed).waitForFinished();
        EXPECT_EQ(db->getTagList(key, builtIn).result(), builtIn) << malformed.toStdString();
    }
}

TEST_F(SettingsTest, AddCustomTagAppendsOnceAndMendsMalformedValues)
{
    const QString key = QStringLiteral("custom_mistake_tags");
    db->addCustomTag(key, QStringLiteral("太早進場")).waitForFinished();
    // The stored text itself is compared, so the compact form without spaces is part of what is
    // expected.
    EXPECT_EQ(get("custom_mistake_tags"), QStringLiteral("[\"太早進場\"]"));
    db->addCustomTag(key, QStringLiteral("太早進場")).waitForFinished();
    db->addCustomTag(key, QStringLiteral("追單")).waitForFinished(); // built-in lists play no part here
    EXPECT_EQ(get("custom_mistake_tags"), QStringLiteral("[\"太早進場\",\"追單\"]"));
    set("custom_mistake_tags", QStringLiteral("oops"));
    // A value that can't be read as a list is replaced by a new list with just this tag; the old
    // text is lost.
    db->addCustomTag(key, QStringLiteral("新")).waitForFinished();
    EXPECT_EQ(get("custom_mistake_tags"), QStringLiteral("[\"新\"]"));
}

TEST_F(SettingsTest, CapitalMovesALegacyValueOnce)
{
    EXPECT_EQ(db->getCapital().result(), std::nullopt);
    set("capital_TWD", QStringLiteral("500000"));
    // This read also writes: finding only capital_TWD, it stores the amount and the currency under
    // the two new keys.
    EXPECT_EQ(db->getCapital().result(), (ops::Capital{QStringLiteral("500000"), QStringLiteral("TWD")}));
    EXPECT_EQ(get("capital_amount"), QStringLiteral("500000"));
    EXPECT_EQ(get("capital_currency"), QStringLiteral("TWD"));
    set("capital_amount", QStringLiteral(" 700000 "));
    // Once the new keys exist they win: 700000 is returned, trimmed, and the older 500000 doesn't
    // come back.
    EXPECT_EQ(db->getCapital().result(), (ops::Capital{QStringLiteral("700000"), QStringLiteral("TWD")}));
}

TEST_F(SettingsTest, CapitalPrefersTheLegacyUsdValue)
{
    set("capital_TWD", QStringLiteral("500000"));
    set("capital_USD", QStringLiteral("15000"));
    // With both older keys present the USD one is taken, and nothing is added or converted.
    EXPECT_EQ(db->getCapital().result(), (ops::Capital{QStringLiteral("15000"), QStringLiteral("USD")}));
}

TEST_F(SettingsTest, FeeSettingsFallBackOnBlanks)
{
    set("fee.tw.min", QStringLiteral("  "));
    set("fee.tw.discount", QStringLiteral(" 0.28 "));
    const QMap<QString, QString> fees = db->getFeeSettings().result();
    // Only two keys were stored, yet all 14 come back, the others with their defaults. The blank
    // minimum gives 20 and the discount loses its spaces.
    EXPECT_EQ(fees.size(), 14);
    EXPECT_EQ(fees.value(QStringLiteral("fee.tw.min")), QStringLiteral("20"));
    EXPECT_EQ(fees.value(QStringLiteral("fee.tw.discount")), QStringLiteral("0.28"));
    EXPECT_EQ(fees.value(QStringLiteral("fee.us.wht")), QStringLiteral("0.30"));
    EXPECT_EQ(fees.value(QStringLiteral("fee.fut.tax")), QStringLiteral("0.00002"));
}

TEST_F(SettingsTest, CapitalOfAddsAccountsWhateverTheirCurrency)
{
    AccountsCompanion usd = AccountsCompanion::insert(QStringLiteral("美股"));
    usd.currency = QStringLiteral("USD");
    usd.initialCapital = QStringLiteral("3000");
    const auto usdId = db->insertAccount(usd).result();
    AccountsCompanion twd;
    twd.initialCapital = QStringLiteral("100000");
    // Account 1 is there without an insert, so it is updated and not added.
    db->updateAccount(1, twd).waitForFinished();
    AccountsCompanion broken = AccountsCompanion::insert(QStringLiteral("壞"));
    broken.initialCapital = QStringLiteral("abc");
    db->insertAccount(broken).waitForFinished();

    // nullopt means all accounts: 100000 + 3000 = 103000 with no conversion, and "abc" counts as
    // 0. An empty list means no account, hence 0 below.
    EXPECT_EQ(db->capitalOf(std::nullopt).result().toString(), QStringLiteral("103000"));
    EXPECT_EQ(db->capitalOf(QList<std::int64_t>{usdId}).result().toString(), QStringLiteral("3000"));
    EXPECT_EQ(db->capitalOf(QList<std::int64_t>{}).result().toString(), QStringLiteral("0"));
}

} // namespace
