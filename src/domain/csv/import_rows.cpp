/*
 * Turns the text cells of one row into typed trade values, or into the reason the row cannot be
 * imported. readRow does the work: it fetches each field through `cell`, which looks up the column
 * in the settings' mapping, and hands the text to the number, date, symbol and side rules. The
 * first field that fails ends the row. The column rules in the settings steer the decimal mark,
 * the date order and the lot size, so fitToFile has to run before rows are read. Apart from a
 * constant currency list, no state is kept between rows here; a caller may pass one clock through
 * many calls.
 */
#include "domain/csv/import_rows.h"

#include "domain/csv/date_rules.h"
#include "domain/csv/number_rules.h"
#include "domain/csv/symbol_rules.h"
#include "domain/csv/zone_rules.h"

namespace pennaro::importing {

bool isMapped(const QMap<QString, int>& mapping, const MappingField& field)
{
    return mapping.contains(field.key) ||
           (field.key == QLatin1String("datetime") && mapping.contains(QStringLiteral("date")));
}

void fitToFile(ImportSettings& settings, const QStringList& headers, const QList<QStringList>& rows)
{
    settings.columns = columnRulesFor(headers, rows, settings.mapping, settings.extraFeeColumns);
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

std::optional<Decimal> parseDec(const QString& text) { return parseNumber(text); }

std::optional<QDateTime> parseDate(const QString& text, datetime::LocalClock* clock)
{
    return readDateTime(text, DateRules(), clock);
}

FxPair fallbackFx(const QString& quoteCurrency)
{
    // These dollar coins count as one US dollar each.
    static const QStringList dollars{QStringLiteral("USD"),
                                     QStringLiteral("USDT"),
                                     QStringLiteral("USDC"),
                                     QStringLiteral("BUSD"),
                                     QStringLiteral("DAI"),
                                     QStringLiteral("TUSD")};
    // Both branches rest on 32 TWD per USD: 1 / 32 = 0.03125. Change the two together, or TWD and
    // USD rows stop agreeing.
    if (quoteCurrency == QLatin1String("TWD"))
        return {Decimal::fromInt(1), *Decimal::parse("0.03125")};
    if (dollars.contains(quoteCurrency))
        return {Decimal::fromInt(32), Decimal::fromInt(1)};
    // A currency without a fixed rate gets 1 and 1, so its amounts pass through unconverted.
    return {Decimal::fromInt(1), Decimal::fromInt(1)};
}

namespace {

RowValues failed(const QString& reason)
{
    RowValues v;
    v.error = reason;
    return v;
}

// The reason and the cell it could not read: "時間無法解析：13/45/2024".
QString naming(const char16_t* reason, const QString& cell)
{
    const QString text = QString::fromUtf16(reason);
    return cell.isEmpty() ? text : text + u'：' + cell;
}

// The date and time of a row: one cell, or a date column and a time column joined.
QString dateTimeText(const QStringList& row, const ImportSettings& s)
{
    const QString full = cell(row, s, QStringLiteral("datetime"));
    const QString date = cell(row, s, QStringLiteral("date"));
    // Some files put only the time in the mapped datetime column. With "2024-03-05" in the date
    // cell and "09:01:00" in the other, the result is "2024-03-05 09:01:00"; a full date and time
    // is used alone.
    if (!full.isEmpty())
        return !date.isEmpty() && isTimeOnly(full) ? date + u' ' + full : full;
    const QString time = cell(row, s, QStringLiteral("time"));
    if (date.isEmpty())
        return time;
    return time.isEmpty() ? date : date + u' ' + time;
}

// Taiwan board-lot (整股) order quantities count 張; odd lots (零股) count shares.
bool boardLots(const QString& lotKind)
{
    // The odd-lot word is tested first, so a cell holding both words counts as shares. "普通" must
    // be the whole cell, while the other words may stand inside a longer text.
    return !lotKind.contains(u"零股") &&
           (lotKind.contains(u"整股") || lotKind == u"普通" || lotKind.contains(u"定盤"));
}

} // namespace

RowValues readRow(const QStringList& row, const ImportSettings& s, datetime::LocalClock* clock)
{
    RowValues v;
    try {
        const DecimalMark mark = s.columns.decimalMark;
        const QString dateText = dateTimeText(row, s);
        // A zone named in the header wins over the zone chosen for the file.
        const DateRules dates{s.columns.dayFirst, s.columns.headerZone.value_or(fileZone(s.fileZone))};
        const auto date = readDateTime(dateText, dates, clock);
        if (!date)
            return failed(naming(u"時間無法解析", dateText));
        v.date = *date;

        const QString symbolCell = cell(row, s, QStringLiteral("symbol"));
        if (symbolCell.isEmpty())
            return failed(QStringLiteral("缺商品"));
        // The date has to be read before the symbol, because the symbol rules take the trade day.
        SymbolReading symbol = readSymbol(symbolCell, s.assetClass, date->date());
        v.symbol = std::move(symbol.symbol);
        const QString monthCell = cell(row, s, QStringLiteral("contractMonth"));
        v.contractMonth = monthCell.isEmpty() ? std::move(symbol.contractMonth) : contractMonthOf(monthCell);

        const QString quantityCell = cell(row, s, QStringLiteral("quantity"));
        const auto quantity = readNumber(quantityPart(quantityCell), mark);
        if (!quantity)
            return failed(naming(u"數量無法解析", quantityCell));
        int shares = sharesPerUnit(quantity->unit);
        // A unit written in the quantity cell wins; the board-lot size applies to bare numbers.
        // "2" with the lot kind "整股" becomes 2000.
        if (quantity->unit.isEmpty() &&
            (s.columns.quantityInBoardLots || boardLots(cell(row, s, QStringLiteral("lotKind")))))
            shares = 1000;
        v.quantity = quantity->value.abs() * Decimal::fromInt(shares);

        // A signed quantity gives the side when no side cell does.
        const QString sideCell =
            cell(row, s, s.roundTrips() ? QStringLiteral("direction") : QStringLiteral("side"));
        SideReading side;
        if (sideCell.isEmpty()) {
            // A zero quantity without a side cell reads as a buy.
            side.side = quantity->value < Decimal() ? Side::sell : Side::buy;
        } else {
            const auto word = readSide(sideCell);
            if (!word)
                return failed(naming(u"買賣方向無法判讀", sideCell));
            side = *word;
            // A side word that already tells opening from closing keeps its own meaning.
            if (s.sideIsClosing && side.effect == PositionEffect::unknown)
                side.effect = PositionEffect::close;
        }
        const OpenCloseReading openClose =
            readOpenClose(cell(row, s, QStringLiteral("openClose")), side.side);
        // An open/close cell that can be read overrides the effect taken from the side word. It is
        // read after the side because it needs it.
        if (openClose.effect != PositionEffect::unknown)
            side.effect = openClose.effect;
        v.side = side.side;
        v.effect = side.effect;
        v.direction = directionOf(side);
        v.dayTrade = side.dayTrade || openClose.dayTrade;

        if (s.roundTrips()) {
            const QString closed = cell(row, s, QStringLiteral("closeTime"));
            // A blank close time is accepted, but one that is filled in and unreadable rejects the
            // row.
            if (!closed.isEmpty()) {
                v.closedAt = readDateTime(closed, dates, clock);
                if (!v.closedAt)
                    return failed(naming(u"平倉時間無法解析", closed));
            }
            v.realizedPnl = parseNumber(cell(row, s, QStringLiteral("realizedPnl")), mark);
            v.entry = parseNumber(cell(row, s, QStringLiteral("entry")), mark);
            v.exit = parseNumber(cell(row, s, QStringLiteral("exit")), mark);
            if (!v.realizedPnl && (!v.entry || !v.exit))
                return failed(QStringLiteral("需有已實現損益，或進場+出場價"));
        } else {
            const QString priceCell = cell(row, s, QStringLiteral("price"));
            v.price = parseNumber(pricePart(priceCell), mark);
            if (!v.price)
                return failed(naming(u"單價無法解析", priceCell));
        }
    } catch (...) {
        // One odd row must not stop the whole file, so an exception becomes that row's error and
        // the values read so far are dropped.
        return failed(QStringLiteral("此列格式無法解析"));
    }
    return v;
}

} // namespace pennaro::importing
