/*
 * Holds the fixed list of fee and risk fields and converts between their stored text and what the
 * user types. allFeeFields describes the fields, and fieldSections groups them by key under
 * headings. Percent fields are stored as rates: rateToPct makes the figure to show, and readField
 * checks an entry and turns it back through pctToRate, or through decimalText for the other
 * fields.
 */
#include "ui/settings/settings_fields.h"

#include "domain/money/decimal.h"
#include "domain/money/number_input.h"
#include "domain/trading/settings_keys.h"

#include <algorithm>
#include <cstring>

namespace pennaro {

namespace {

// Places kept if a quotient did not end; dividing by 100 always ends.
constexpr int kRatePlaces = 12;

// Labels and hints contain Chinese text and are decoded as UTF-8. The key and the default are read
// as Latin-1, so they have to stay plain ASCII.
FeeField field(const char* key, const char* label, bool percent, const char* hint, const char* defaultText)
{
    return {QString::fromLatin1(key),
            QString::fromUtf8(label),
            percent,
            QString::fromUtf8(hint),
            QString::fromLatin1(defaultText)};
}

// A fee field, with the default the fee settings use when the key is missing.
FeeField fee(const char* key, const char* label, bool percent, const char* hint)
{
    // Compares characters, since equal literals need not share an address. The key must be in
    // keys::feeDefaults: the assert tells in debug builds only, and known is dereferenced right
    // after it.
    const auto known = std::find_if(keys::feeDefaults.begin(),
                                    keys::feeDefaults.end(),
                                    [key](const auto& entry) { return std::strcmp(entry.first, key) == 0; });
    Q_ASSERT(known != keys::feeDefaults.end());
    return field(key, label, percent, hint, known->second);
}

} // namespace

const QList<FeeField>& allFeeFields()
{
    // Built once, on the first call. Each key here also stands in one section of fieldSections, so
    // a new field needs an entry in both lists to keep them matched. The two risk fields give
    // their defaults directly instead of looking them up in the fee defaults.
    static const QList<FeeField> fields{
        fee("fee.crypto.contract",
            "合約 Taker 手續費",
            true,
            "常見永續合約 taker 約 0.055%（maker 約 0.02%）"),
        fee("fee.crypto.spot", "現貨手續費", true, "常見現貨 maker/taker 約 0.1%"),
        fee("fee.commission",
            "佣金（外匯／貴金屬）",
            true,
            "多數 CFD 券商零佣金：成本在點差，已反映於進出場價，維持 0 即可"),
        fee("fee.tw.rate", "券商手續費率", true, "公定 0.1425%"),
        fee("fee.tw.discount", "手續費折扣（倍率）", false, "1.0＝無折扣、0.6＝6 折"),
        fee("fee.tw.min", "最低手續費（元）", false, ""),
        fee("fee.tw.stt", "證交稅（一般）", true, "現行 0.3%"),
        fee("fee.tw.sttday", "證交稅（當沖）", true, "減半 0.15%（落日條款，變動時自行改）"),
        fee("fee.tw.stt.etf", "證交稅（ETF）", true, "0050、00878 等 ETF 為 0.1%，不再減半"),
        fee("fee.fut.perlot", "每口手續費（單邊，元）", false, "各家不同，常見 30~60 元／口。來回收兩次"),
        fee("fee.fut.tax", "期交稅（單邊）", true, "契約總值的 0.002%，買賣各課一次"),
        fee("fee.us.flat", "每筆固定手續費（USD）", false, ""),
        fee("fee.us.sec", "賣出 SEC+TAF 費率", true, "極小，約 0.00278%"),
        fee("fee.us.wht", "股利預扣稅", true, "台灣人無租稅協定：30%"),
        field(keys::riskDailyLossLimit,
              "單日最大虧損（USD）",
              false,
              "當日已實現虧損達此金額時首頁顯示紅色警告；0＝關閉",
              "0"),
        field(keys::riskLossStreak,
              "連續虧損警示（筆）",
              false,
              "當日連續虧損達此筆數時提醒停手；0＝關閉",
              "3"),
    };
    return fields;
}

const QList<FieldSection>& fieldSections()
{
    static const QList<FieldSection> sections{
        {QStringLiteral("風控警示"),
         {QString::fromLatin1(keys::riskDailyLossLimit), QString::fromLatin1(keys::riskLossStreak)}},
        {QStringLiteral("加密貨幣"),
         {QStringLiteral("fee.crypto.contract"), QStringLiteral("fee.crypto.spot")}},
        {QStringLiteral("外匯／貴金屬 CFD"), {QStringLiteral("fee.commission")}},
        {QStringLiteral("台股"),
         {QStringLiteral("fee.tw.rate"),
          QStringLiteral("fee.tw.discount"),
          QStringLiteral("fee.tw.min"),
          QStringLiteral("fee.tw.stt"),
          QStringLiteral("fee.tw.sttday"),
          QStringLiteral("fee.tw.stt.etf")}},
        {QStringLiteral("台指期"), {QStringLiteral("fee.fut.perlot"), QStringLiteral("fee.fut.tax")}},
        {QStringLiteral("美股"),
         {QStringLiteral("fee.us.flat"), QStringLiteral("fee.us.sec"), QStringLiteral("fee.us.wht")}},
    };
    return sections;
}

QString rateToPct(const QString& text)
{
    // A stored 0.001425 is shown as 0.1425. Text that is no number comes back unchanged.
    const std::optional<Decimal> value = Decimal::parse(text.trimmed());
    if (!value)
        return text;
    // The canonical text has no exponent and no trailing fractional zeros or point.
    return (*value * Decimal::fromInt(100)).toString();
}

std::optional<QString> pctToRate(const QString& text)
{
    // The way back from rateToPct: a typed 0.1425 becomes 0.001425. No value means the text was
    // not a number.
    const std::optional<Decimal> value = parseNumberInput(text);
    if (!value)
        return std::nullopt;
    return value->divide(Decimal::fromInt(100), kRatePlaces).toString();
}

std::optional<QString> decimalText(const QString& text)
{
    const std::optional<Decimal> value = parseNumberInput(text);
    if (!value)
        return std::nullopt;
    // Gives the canonical text instead of the typed one, so 1.50 is returned as 1.5.
    return value->toString();
}

// The first check that fails returns its message and no value; an accepted entry returns the text
// to store and an empty message.
FieldEntry readField(const FeeField& field, const QString& typed)
{
    const QString named = QStringLiteral("「") + field.label + QStringLiteral("」");
    const std::optional<Decimal> value = parseNumberInput(typed);
    if (!value)
        return {std::nullopt, named + QStringLiteral("不是有效數字")};
    if (value->sign() < 0)
        return {std::nullopt, named + QStringLiteral("不能是負數")};
    // A rate is typed as a percentage of the amount, the discount as a share of the full fee.
    const bool discount = field.key == QLatin1String("fee.tw.discount");
    // Compares the figure as typed, before the division by 100: 100 passes and is stored as 1,
    // while 100.5 is refused.
    if (field.percent && *value > Decimal::fromInt(100))
        return {std::nullopt, named + QStringLiteral("不能超過 100%")};
    // A discount of 0.6 leaves 60% of the fee to pay and 1 is the full fee, so 1 passes and 1.2 is
    // refused.
    if (discount && *value > Decimal::fromInt(1))
        return {std::nullopt, named + QStringLiteral("不能超過 1（無折扣）")};
    // Both conversions parse the same typed text that was parsed above, so neither comes back
    // empty here.
    return {field.percent ? pctToRate(typed) : decimalText(typed), QString()};
}

} // namespace pennaro
