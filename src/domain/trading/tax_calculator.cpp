/*
 * Computes fees and taxes for each asset class from fourteen settings held as text. A calculator
 * starts with the defaults of settings(), and fromMap() lays the caller's values over them. Each
 * calculation parses the rates it uses when it runs, so a malformed setting throws only once a
 * calculation needs it. The settings table, m_rates and the Field values share one index and must
 * keep the same order.
 */
#include "domain/trading/tax_calculator.h"

namespace pennaro {

DecimalFormatError::DecimalFormatError(const QString& what, const QString& text)
    : std::invalid_argument(
          QStringLiteral("%1 is not a decimal number: \"%2\"").arg(what, text).toStdString()),
      m_field(what)
{}

// Turns a failed parse into an exception that names `what`, so the calculations need no check of
// their own.
Decimal requireDecimal(QStringView text, const QString& what)
{
    const std::optional<Decimal> parsed = Decimal::parse(text);
    if (!parsed)
        throw DecimalFormatError(what, text.toString());
    return *parsed;
}

Decimal requireDecimal(const Amount& amount, const QString& what)
{
    std::optional<Decimal> parsed = amount.decimal();
    if (!parsed)
        throw DecimalFormatError(what, amount.toString());
    return std::move(*parsed);
}

const std::array<FeeSetting, 14>& TaxCalculator::settings()
{
    // The ETF rate stands last here but sixth in keys::feeDefaults, so the two tables can be
    // matched by key, not by index. Moving a row also shifts what each Field value reads.
    static const std::array<FeeSetting, 14> table{{
        {"fee.tw.rate", "0.001425", "券商手續費率"},
        {"fee.tw.discount", "1.0", "手續費折扣（倍率）"},
        {"fee.tw.min", "20", "最低手續費（元）"},
        {"fee.tw.stt", "0.003", "證交稅（一般）"},
        {"fee.tw.sttday", "0.0015", "證交稅（當沖）"},
        {"fee.us.flat", "0", "每筆固定手續費（USD）"},
        {"fee.us.sec", "0.0000278", "賣出 SEC+TAF 費率"},
        {"fee.us.wht", "0.30", "股利預扣稅"},
        {"fee.crypto.spot", "0.001", "現貨手續費"},
        {"fee.crypto.contract", "0.00055", "合約 Taker 手續費"},
        {"fee.commission", "0", "佣金（外匯／貴金屬）"},
        {"fee.fut.perlot", "50", "每口手續費（單邊，元）"},
        {"fee.fut.tax", "0.00002", "期交稅（單邊）"},
        {"fee.tw.stt.etf", "0.001", "證交稅（ETF）"},
    }};
    return table;
}

TaxCalculator::TaxCalculator()
{
    const auto& table = settings();
    for (std::size_t i = 0; i < table.size(); ++i)
        m_rates[i] = QString::fromUtf8(table[i].defaultValue);
}

namespace {

// A template because QMap and QHash offer the same constFind() and cend(). Keys that are not in
// the table are ignored, and a null text leaves the default in place.
template <class Map>
void overrideRates(const Map& map, std::array<QString, 14>& rates)
{
    const auto& table = TaxCalculator::settings();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto found = map.constFind(QString::fromUtf8(table[i].key));
        if (found != map.cend() && !found.value().isNull())
            rates[i] = found.value();
    }
}

} // namespace

TaxCalculator TaxCalculator::fromMap(const QMap<QString, QString>& map)
{
    TaxCalculator calculator;
    overrideRates(map, calculator.m_rates);
    return calculator;
}

TaxCalculator TaxCalculator::fromMap(const QHash<QString, QString>& map)
{
    TaxCalculator calculator;
    overrideRates(map, calculator.m_rates);
    return calculator;
}

// Gives the text as it was set, without parsing it; an unknown key gives a null string.
QString TaxCalculator::rate(QStringView key) const
{
    const auto& table = settings();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (key == QLatin1StringView(table[i].key))
            return m_rates[i];
    }
    return QString();
}

// Holds all fourteen keys, defaults included, so fromMap() of the result gives the same rates.
QMap<QString, QString> TaxCalculator::toMap() const
{
    QMap<QString, QString> map;
    const auto& table = settings();
    for (std::size_t i = 0; i < table.size(); ++i)
        map.insert(QString::fromUtf8(table[i].key), m_rates[i]);
    return map;
}

Decimal TaxCalculator::value(Field field) const
{
    return requireDecimal(m_rates[field], QString::fromUtf8(settings()[field].key));
}

// The minimum is applied after the discount. With the defaults, 10,000 gives 14.25 and is raised
// to 20, while 100,000 gives 142.5 and stays; an amount of zero still costs 20.
Decimal TaxCalculator::twOneSideFee(const Decimal& amount) const
{
    const Decimal fee = amount * value(twRate) * value(twDiscount);
    const Decimal minimum = value(twMin);
    return fee < minimum ? minimum : fee;
}

Decimal TaxCalculator::twSaleTaxRate(bool isEtf, bool dayTrade) const
{
    // The ETF rate wins over the day-trade rate.
    if (isEtf)
        return value(twSttEtf);
    if (dayTrade)
        return value(twSttDay);
    return value(twStt);
}

FeeTax TaxCalculator::compute(AssetClass assetClass, const Decimal& amount, bool isEtf, TradeKind kind,
                              Side side, TradeFlag tradeFlag) const
{
    switch (assetClass) {
    case AssetClass::stockTw: {
        if (kind == TradeKind::dividend)
            return {};
        const Decimal fee = twOneSideFee(amount);
        if (side == Side::buy)
            return {fee, Decimal()};
        // Only the sale is taxed. With the defaults, an ordinary sale of 100,000 costs a fee of
        // 142.5 and a tax of 300.
        return {fee, amount * twSaleTaxRate(isEtf, tradeFlag == TradeFlag::dayTrade)};
    }
    case AssetClass::twFutures:
        // The per-lot fee is charged once here whatever the quantity; only round trips count lots.
        return {value(futPerLot), amount * value(futTax)};
    case AssetClass::stockUs: {
        // Tax withheld from a dividend is returned as tax, with no fee: 100 gives 30 at the
        // default rate.
        if (kind == TradeKind::dividend)
            return {Decimal(), amount * value(usWht)};
        Decimal fee = value(usFlat);
        if (side == Side::sell)
            fee += amount * value(usSec);
        return {fee, Decimal()};
    }
    case AssetClass::crypto:
        return {amount * value(cryptoSpot), Decimal()};
    case AssetClass::forex:
    case AssetClass::metal:
        return {amount * value(commission), Decimal()};
    }
    // Reached only by a value outside the enumerators above. The switch has no default label, so
    // compilers can warn when a new asset class is not handled.
    return {};
}

FeeTax TaxCalculator::twStockRoundTrip(bool dayTrade, const Decimal& entryAmount, const Decimal& exitAmount,
                                       bool isEtf, bool isShort) const
{
    const Decimal rate = twSaleTaxRate(isEtf, dayTrade);
    // Each side is held to the minimum by itself, so two small sides cost 40 with the defaults,
    // not 20.
    const Decimal fee = twOneSideFee(entryAmount) + twOneSideFee(exitAmount);
    // A short position sells at its entry. Entering at 100,000 and leaving at 90,000 is taxed on
    // 100,000: 300 at the default ordinary rate.
    const Decimal& saleAmount = isShort ? entryAmount : exitAmount;
    return {fee, saleAmount * rate};
}

FeeTax TaxCalculator::usStockRoundTrip(const Decimal& exitAmount) const
{
    // The flat fee counts for both orders, the proportional rate for the exit amount alone.
    return {Decimal::fromInt(2) * value(usFlat) + exitAmount * value(usSec), Decimal()};
}

FeeTax TaxCalculator::futuresRoundTrip(const Decimal& entryAmount, const Decimal& exitAmount,
                                       const Decimal& quantity) const
{
    // Both sides pay per lot and both amounts are taxed: 3 lots at the defaults cost 3 * 50 * 2 =
    // 300, and amounts of 1,000,000 and 1,010,000 give a tax of 40.2.
    return {quantity * value(futPerLot) * Decimal::fromInt(2), (entryAmount + exitAmount) * value(futTax)};
}

Decimal TaxCalculator::roundTripFee(AssetClass assetClass, const Decimal& entryAmount,
                                    const Decimal& exitAmount) const
{
    switch (assetClass) {
    case AssetClass::crypto:
        // Takes the contract rate, whereas compute() and fillCost() charge crypto at the spot
        // rate.
        return (entryAmount + exitAmount) * value(cryptoContract);
    case AssetClass::forex:
    case AssetClass::metal:
        return (entryAmount + exitAmount) * value(commission);
    case AssetClass::stockTw:
    case AssetClass::twFutures:
    case AssetClass::stockUs:
        // Zero here does not mean free of cost: these classes have round-trip methods of their
        // own, which also return the tax.
        return Decimal();
    }
    return Decimal();
}

FeeTax TaxCalculator::fillCost(AssetClass assetClass, const Decimal& amount, const Decimal& quantity,
                               Side side, bool isEtf, bool dayTrade, bool chargesOrderFee) const
{
    switch (assetClass) {
    case AssetClass::stockTw: {
        const Decimal fee = twOneSideFee(amount);
        if (side == Side::buy)
            return {fee, Decimal()};
        return {fee, amount * twSaleTaxRate(isEtf, dayTrade)};
    }
    case AssetClass::twFutures:
        // Counts lots, unlike compute(): 3 lots cost 150 at the default, where compute() gives 50.
        return {quantity * value(futPerLot), amount * value(futTax)};
    case AssetClass::stockUs: {
        // The flat fee belongs to an order, not to a fill, so the caller decides which fill
        // carries it; the proportional part of a sale is added either way.
        Decimal fee = chargesOrderFee ? value(usFlat) : Decimal();
        if (side == Side::sell)
            fee += amount * value(usSec);
        return {fee, Decimal()};
    }
    case AssetClass::crypto:
        return {amount * value(cryptoSpot), Decimal()};
    case AssetClass::forex:
    case AssetClass::metal:
        return {amount * value(commission), Decimal()};
    }
    return {};
}

} // namespace pennaro
