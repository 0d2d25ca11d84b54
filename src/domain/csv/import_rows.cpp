#include "domain/csv/import_rows.h"

#include "domain/trading/trade_service.h"

#include <QTimeZone>

#include <array>
#include <limits>

namespace pennaro::importing {

namespace {

constexpr qint64 maxEpochMs = 8640000000000000LL;

QDateTime localTime(QDate date, QTime time, datetime::LocalClock* clock)
{
    return clock ? clock->at(date, time) : QDateTime(date, time, Qt::LocalTime);
}

// Strict pattern matching for the date formats of broker exports. Numeric fields take one or two
// digits unless another numeric field follows at once (then exactly their width); "yyyy" takes
// exactly four digits and "yyy" exactly three (the Taiwanese calendar, year + 1911).
std::optional<QDateTime> matchPattern(QStringView text, QStringView pattern, datetime::LocalClock* clock)
{
    int year = -1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    qsizetype t = 0;
    qsizetype p = 0;
    auto isField = [&](qsizetype at) {
        if (at >= pattern.size())
            return false;
        const QChar c = pattern[at];
        return c == u'y' || c == u'M' || c == u'd' || c == u'H' || c == u'm' || c == u's';
    };
    while (p < pattern.size()) {
        const QChar f = pattern[p];
        if (!isField(p)) {
            if (t >= text.size() || text[t] != f)
                return std::nullopt;
            ++t;
            ++p;
            continue;
        }
        qsizetype width = 0;
        while (p + width < pattern.size() && pattern[p + width] == f)
            ++width;
        p += width;
        qsizetype minDigits = width;
        qsizetype maxDigits = width;
        if (f != u'y' && !isField(p))
            minDigits = 1; // "5/1/2024" fits "MM/dd/yyyy"
        qsizetype digits = 0;
        int value = 0;
        while (digits < maxDigits && t + digits < text.size() && text[t + digits].isDigit() &&
               text[t + digits].unicode() < 128) {
            value = value * 10 + (text[t + digits].unicode() - '0');
            ++digits;
        }
        if (digits < minDigits)
            return std::nullopt;
        t += digits;
        switch (f.unicode()) {
        case 'y':
            year = width == 3 ? value + 1911 : value;
            break;
        case 'M':
            month = value;
            break;
        case 'd':
            day = value;
            break;
        case 'H':
            hour = value;
            break;
        case 'm':
            minute = value;
            break;
        case 's':
            second = value;
            break;
        default:
            break;
        }
    }
    if (t != text.size())
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return localTime(date, time, clock);
}

// Epoch numbers: the count of characters picks the unit.
std::optional<std::optional<QDateTime>> parseEpoch(const QString& text)
{
    qsizetype first = (text.startsWith(u'-') || text.startsWith(u'+')) ? 1 : 0;
    if (first >= text.size())
        return std::nullopt;
    for (qsizetype i = first; i < text.size(); ++i)
        if (text[i].unicode() < '0' || text[i].unicode() > '9')
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt; // beyond 64 bits: not a number the rules know
    const qsizetype length = text.size();
    if (length < 10)
        return std::nullopt;
    qint64 ms = 0;
    if (length >= 19)
        ms = value / 1000000;
    else if (length >= 16)
        ms = value / 1000;
    else if (length >= 13)
        ms = value;
    else {
        if (value > maxEpochMs / 1000 || value < -maxEpochMs / 1000)
            return std::optional<QDateTime>();
        ms = value * 1000;
    }
    if (ms > maxEpochMs || ms < -maxEpochMs)
        return std::optional<QDateTime>();
    return std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime));
}

// Reads exactly `count` ASCII digits at `at`, advancing it.
bool digits(QStringView text, qsizetype& at, int count, int& value)
{
    if (at + count > text.size())
        return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    at += count;
    return true;
}

bool skip(QStringView text, qsizetype& at, char16_t c)
{
    if (at < text.size() && text[at].unicode() == c) {
        ++at;
        return true;
    }
    return false;
}

// ISO 8601 in extended (2024-01-05) or basic (20240105) form, optionally followed by "T" or a space
// and a time with optional seconds and fraction, and an optional zone ("Z" or an offset): with a zone
// the instant is UTC, without one local.
std::optional<QDateTime> parseIso(QStringView text, datetime::LocalClock* clock)
{
    qsizetype at = 0;
    int year = 0, month = 0, day = 0;
    if (!digits(text, at, 4, year))
        return std::nullopt;
    const bool extended = skip(text, at, u'-');
    if (!digits(text, at, 2, month))
        return std::nullopt;
    if (extended && !skip(text, at, u'-'))
        return std::nullopt;
    if (!digits(text, at, 2, day))
        return std::nullopt;
    int hour = 0, minute = 0, second = 0, ms = 0;
    std::optional<int> offsetSeconds;
    if (at < text.size()) {
        if (!skip(text, at, u'T') && !skip(text, at, u' '))
            return std::nullopt;
        if (!digits(text, at, 2, hour))
            return std::nullopt;
        auto timePart = [&](int& value) {
            const qsizetype before = at;
            const bool colon = skip(text, at, u':');
            if (digits(text, at, 2, value))
                return true;
            at = before;
            return !colon && false;
        };
        if (timePart(minute) && timePart(second)) {
            if (skip(text, at, u'.') || skip(text, at, u',')) {
                const qsizetype start = at;
                int fraction = 0;
                int taken = 0;
                while (at < text.size() && text[at].unicode() >= '0' && text[at].unicode() <= '9') {
                    if (taken < 3)
                        fraction = fraction * 10 + (text[at].unicode() - '0'), ++taken;
                    ++at;
                }
                if (at == start)
                    return std::nullopt;
                while (taken < 3)
                    fraction *= 10, ++taken;
                ms = fraction;
            }
        }
        if (at < text.size()) {
            skip(text, at, u' ');
            if (skip(text, at, u'Z') || skip(text, at, u'z')) {
                offsetSeconds = 0;
            } else {
                const bool minus = skip(text, at, u'-');
                if (!minus && !skip(text, at, u'+'))
                    return std::nullopt;
                int oh = 0, om = 0;
                if (!digits(text, at, 2, oh))
                    return std::nullopt;
                const qsizetype before = at;
                skip(text, at, u':');
                if (!digits(text, at, 2, om))
                    at = before;
                if (oh > 23 || om > 59)
                    return std::nullopt;
                offsetSeconds = (oh * 3600 + om * 60) * (minus ? -1 : 1);
            }
        }
        if (at != text.size())
            return std::nullopt;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    if (!offsetSeconds)
        return localTime(date, time, clock);
    return QDateTime(date, time, Qt::UTC).addSecs(-*offsetSeconds);
}

bool lowerContainsAny(const QString& text, std::initializer_list<const char16_t*> words)
{
    const QString lower = text.toLower();
    for (const char16_t* w : words)
        if (lower.contains(QStringView(w)))
            return true;
    return false;
}

} // namespace

QList<MappingField> fieldsFor(bool roundTrip)
{
    if (roundTrip)
        return {{QStringLiteral("datetime"), QStringLiteral("成交時間"), true},
                {QStringLiteral("symbol"), QStringLiteral("商品"), true},
                {QStringLiteral("direction"), QStringLiteral("方向（多/空）"), false},
                {QStringLiteral("quantity"), QStringLiteral("數量"), true},
                {QStringLiteral("entry"), QStringLiteral("進場價"), false},
                {QStringLiteral("exit"), QStringLiteral("出場價"), false},
                {QStringLiteral("realizedPnl"), QStringLiteral("已實現損益"), false},
                {QStringLiteral("fee"), QStringLiteral("手續費"), false},
                {QStringLiteral("orderId"), QStringLiteral("訂單編號（去重用）"), false}};
    return {{QStringLiteral("datetime"), QStringLiteral("成交時間"), true},
            {QStringLiteral("symbol"), QStringLiteral("商品"), true},
            {QStringLiteral("side"), QStringLiteral("買/賣"), false},
            {QStringLiteral("quantity"), QStringLiteral("數量"), true},
            {QStringLiteral("price"), QStringLiteral("單價"), true},
            {QStringLiteral("fee"), QStringLiteral("手續費"), false},
            {QStringLiteral("orderId"), QStringLiteral("訂單編號（去重用）"), false}};
}

QString cell(const QStringList& row, const ImportSettings& settings, const QString& field)
{
    const auto found = settings.mapping.constFind(field);
    if (found == settings.mapping.constEnd())
        return QString();
    const int column = found.value();
    if (column < 0 || column >= row.size())
        return QString();
    return row[column].trimmed();
}

std::optional<Decimal> parseDec(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool negate = false;
    if (t.startsWith(u'(') && t.endsWith(u')') && t.size() >= 2) {
        t = t.mid(1, t.size() - 2);
        negate = true;
    }
    QString cleaned;
    cleaned.reserve(t.size());
    for (const QChar c : t) {
        if (c == u',' || c.isSpace() || c == u'$')
            continue;
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
            continue;
        cleaned.append(c);
    }
    const auto value = Decimal::parse(cleaned);
    if (!value)
        return std::nullopt;
    return negate ? -*value : *value;
}

std::optional<QDateTime> parseDate(const QString& text, datetime::LocalClock* clock)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (const auto epoch = parseEpoch(t))
        return *epoch;
    if (const auto iso = parseIso(t, clock))
        return iso;
    static const std::array<QStringView, 10> patterns{u"yyyy-MM-dd HH:mm:ss",
                                                      u"yyyy/MM/dd HH:mm:ss",
                                                      u"yyyy-MM-dd HH:mm",
                                                      u"yyyy/MM/dd HH:mm",
                                                      u"MM/dd/yyyy HH:mm:ss",
                                                      u"dd/MM/yyyy HH:mm:ss",
                                                      u"MM/dd/yyyy HH:mm",
                                                      u"dd/MM/yyyy HH:mm",
                                                      u"yyyy-MM-dd",
                                                      u"yyyy/MM/dd"};
    for (const QStringView pattern : patterns)
        if (const auto date = matchPattern(t, pattern, clock))
            return date;
    // Formats of MetaTrader reports, Interactive Brokers statements and Taiwanese (ROC calendar)
    // broker exports, tried only when nothing above fits.
    static const std::array<QStringView, 8> brokerPatterns{u"yyyy.MM.dd HH:mm:ss",
                                                           u"yyyy.MM.dd HH:mm",
                                                           u"yyyy.MM.dd",
                                                           u"yyyy-MM-dd, HH:mm:ss",
                                                           u"yyyyMMdd;HHmmss",
                                                           u"yyy/MM/dd HH:mm:ss",
                                                           u"yyy/MM/dd HH:mm",
                                                           u"yyy/MM/dd"};
    for (const QStringView pattern : brokerPatterns)
        if (const auto date = matchPattern(t, pattern, clock))
            return date;
    return std::nullopt;
}

Side side(const QString& text) { return lowerContainsAny(text, {u"sell", u"賣"}) ? Side::sell : Side::buy; }

Direction direction(const QString& text, bool sideIsClosing)
{
    const bool isShort = lowerContainsAny(text, {u"short", u"sell", u"空", u"賣"});
    return isShort != sideIsClosing ? Direction::short_ : Direction::long_;
}

std::optional<Decimal> feeOf(const QStringList& row, const ImportSettings& settings)
{
    Decimal sum;
    bool found = false;
    if (const auto fee = parseDec(cell(row, settings, QStringLiteral("fee")))) {
        sum += fee->abs();
        found = true;
    }
    for (const int column : settings.extraFeeColumns) {
        if (column < 0 || column >= row.size())
            continue;
        if (const auto fee = parseDec(row[column].trimmed())) {
            sum += fee->abs();
            found = true;
        }
    }
    if (!found)
        return std::nullopt;
    return sum;
}

FxPair fallbackFx(const QString& quoteCurrency)
{
    static const QStringList dollars{QStringLiteral("USD"),
                                     QStringLiteral("USDT"),
                                     QStringLiteral("USDC"),
                                     QStringLiteral("BUSD"),
                                     QStringLiteral("DAI"),
                                     QStringLiteral("TUSD")};
    if (quoteCurrency == QLatin1String("TWD"))
        return {Decimal::fromInt(1), *Decimal::parse("0.03125")};
    if (dollars.contains(quoteCurrency))
        return {Decimal::fromInt(32), Decimal::fromInt(1)};
    return {Decimal::fromInt(1), Decimal::fromInt(1)};
}

namespace {

// A row's cells read once: its values, or the reason it cannot be imported.
struct ParsedRow {
    std::optional<QString> error;
    QDateTime date;
    Decimal quantity;
    std::optional<Decimal> price, entry, exit, realizedPnl;
};

ParsedRow failed(const QString& reason)
{
    ParsedRow p;
    p.error = reason;
    return p;
}

ParsedRow parseRow(const QStringList& row, const ImportSettings& s, datetime::LocalClock* clock)
{
    ParsedRow p;
    try {
        const auto date = parseDate(cell(row, s, QStringLiteral("datetime")), clock);
        if (!date)
            return failed(QStringLiteral("時間無法解析"));
        p.date = *date;
        if (cell(row, s, QStringLiteral("symbol")).isEmpty())
            return failed(QStringLiteral("缺商品"));
        const auto quantity = parseDec(cell(row, s, QStringLiteral("quantity")));
        if (!quantity)
            return failed(QStringLiteral("數量無法解析"));
        p.quantity = *quantity;
        if (s.roundTrip) {
            p.realizedPnl = parseDec(cell(row, s, QStringLiteral("realizedPnl")));
            p.entry = parseDec(cell(row, s, QStringLiteral("entry")));
            p.exit = parseDec(cell(row, s, QStringLiteral("exit")));
            if (!p.realizedPnl && (!p.entry || !p.exit))
                return failed(QStringLiteral("需有已實現損益，或進場+出場價"));
        } else {
            p.price = parseDec(cell(row, s, QStringLiteral("price")));
            if (!p.price)
                return failed(QStringLiteral("單價無法解析"));
        }
    } catch (...) {
        return failed(QStringLiteral("此列格式無法解析"));
    }
    return p;
}

} // namespace

std::optional<QString> rowError(const QStringList& row, const ImportSettings& s)
{
    return parseRow(row, s, nullptr).error;
}

std::optional<TradesCompanion> build(const QStringList& row, const ImportSettings& s, const FxPair& fx,
                                     datetime::LocalClock* clock)
{
    const ParsedRow parsed = parseRow(row, s, clock);
    if (parsed.error)
        return std::nullopt;
    const QString symbol = cell(row, s, QStringLiteral("symbol"));
    const QString quote = s.quoteCurrency.trimmed().toUpper();
    const std::optional<Decimal> fee = feeOf(row, s);
    const QString orderId = cell(row, s, QStringLiteral("orderId"));
    const OptText sourceRef = orderId.isEmpty() ? OptText() : OptText(orderId);
    const QString csv = QStringLiteral("csv");
    // A file says nothing of ETFs, but the exchange numbers every Taiwan ETF from "00" (0050, 00878,
    // 00631L): without this an ETF sale would be taxed as a share's.
    const bool isEtf = s.assetClass == AssetClass::stockTw && symbol.startsWith(QLatin1String("00"));

    if (!s.roundTrip) {
        OneSidedTradeArgs args;
        args.assetClass = s.assetClass;
        args.fxToTwd = fx.toTwd;
        args.fxToUsd = fx.toUsd;
        args.openedAt = parsed.date;
        args.price = *parsed.price;
        args.quantity = parsed.quantity;
        args.quoteCurrency = quote;
        args.side = side(cell(row, s, QStringLiteral("side")));
        args.symbol = symbol;
        args.isEtf = isEtf;
        args.source = csv;
        args.sourceRef = sourceRef;
        TradesCompanion companion = buildTradeCompanion(args, s.taxCalc);
        if (fee) {
            // The broker's own fee wins over the calculator, as the settings screen tells users.
            companion.fee = fee->toString();
            companion.tax = QStringLiteral("0");
        }
        return companion;
    }

    RoundTripArgs args;
    args.assetClass = s.assetClass;
    args.direction = direction(cell(row, s, QStringLiteral("direction")), s.sideIsClosing);
    args.entryPrice = parsed.entry.value_or(Decimal());
    args.exitPrice = parsed.exit.value_or(Decimal());
    args.fxToTwd = fx.toTwd;
    args.fxToUsd = fx.toUsd;
    args.openedAt = parsed.date;
    if (s.assetClass == AssetClass::twFutures)
        args.pointValue = s.pointValues.value(symbol.toUpper(), Decimal::fromInt(1));
    args.quantity = parsed.quantity;
    args.quoteCurrency = quote;
    args.symbol = symbol;
    args.isEtf = isEtf;
    args.realizedPnlOverride = parsed.realizedPnl;
    args.feeOverride = fee;
    args.source = csv;
    args.sourceRef = sourceRef;
    return buildIntradayTradeCompanion(args, s.taxCalc);
}

QString previewLine(const QStringList& row, const ImportSettings& s)
{
    if (const auto error = rowError(row, s))
        return QStringLiteral("✕ ") + *error;
    const QDateTime date = *parseDate(cell(row, s, QStringLiteral("datetime")));
    QString details;
    if (s.roundTrip) {
        details = DirectionX::label(direction(cell(row, s, QStringLiteral("direction")), s.sideIsClosing)) +
                  u' ' + cell(row, s, QStringLiteral("quantity")) + QStringLiteral(" · ");
        if (const auto pnl = parseDec(cell(row, s, QStringLiteral("realizedPnl"))))
            details += QStringLiteral("損益 ") + pnl->toString();
        else
            details += QStringLiteral("進 ") + cell(row, s, QStringLiteral("entry")) +
                       QStringLiteral(" → 出 ") + cell(row, s, QStringLiteral("exit"));
    } else {
        details = SideX::label(side(cell(row, s, QStringLiteral("side")))) + u' ' +
                  cell(row, s, QStringLiteral("quantity")) + QStringLiteral(" @ ") +
                  cell(row, s, QStringLiteral("price"));
    }
    return QStringLiteral("✓ ") + date.toLocalTime().toString(QStringLiteral("MM/dd HH:mm")) +
           QStringLiteral("  ") + cell(row, s, QStringLiteral("symbol")) + QStringLiteral("  ") + details;
}

} // namespace pennaro::importing
