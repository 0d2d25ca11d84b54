#pragma once

// Numbers as broker exports write them: currency signs, accounting negatives, units stuck on, "@"
// prices, "(收)"/"(付)" after net amounts, "--" for nothing, full-width digits, and a decimal comma in
// files that use it throughout. Pure functions over cell texts.

#include "domain/money/decimal.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace pennaro::importing {

enum class DecimalMark { point, comma };

// Full-width forms (０-９, ．，：／－＋（）, full-width letters) and the ideographic space as their
// ASCII forms, and the minus sign U+2212 as "-". Text without them comes back unchanged.
QString narrowWidth(QStringView text);

// A cell with its full-width forms narrowed, copied only when it has any: most cells have none, and the
// rules read them by the hundred thousand.
class NarrowText
{
public:
    explicit NarrowText(QStringView text);
    NarrowText(const NarrowText&) = delete;
    NarrowText& operator=(const NarrowText&) = delete;
    QStringView view() const { return m_view; }

private:
    QString m_copy;
    QStringView m_view;
};

struct NumberReading {
    Decimal value;
    QString unit; // the letters after the number ("BTC", "Lots", "股", "張"); empty when none
};

// "(1,234.50)" → -1234.5, "-$12.34", "NT$1,000", "0.01000000BTC" (unit BTC), "0.10 Lots", "500股",
// "@62.00" → 62, "14,949(付)" → -14949, "1.5E-05". Blank, "--", "@MKT" and anything else → none.
std::optional<NumberReading> readNumber(QStringView text, DecimalMark mark = DecimalMark::point);
std::optional<Decimal> parseNumber(QStringView text, DecimalMark mark = DecimalMark::point);

// An order's filled part written as "10@179.80": the text before and after the "@"; for a text
// without one (or starting with it) both are the text itself.
QStringView quantityPart(QStringView text);
QStringView pricePart(QStringView text);

// Shares in one unit of a quantity: 張 (a Taiwan board lot) is 1,000 shares; other units count one.
int sharesPerUnit(QStringView unit);

// Whether the number cells of a file write their decimals with a comma: some value can only be read
// so ("1,09000", "12,5", "1.234,56") and none only with a point ("1,000,000", "12.50", "1,234.5").
// Values like "1,000" that read either way do not count.
class DecimalMarkVote
{
public:
    void add(QStringView value);
    DecimalMark mark() const { return m_comma > 0 && m_point == 0 ? DecimalMark::comma : DecimalMark::point; }
    // A value that could only be read with a comma was seen: the rest of the file may still say no.
    bool sawComma() const { return m_comma > 0; }

private:
    int m_comma = 0;
    int m_point = 0;
};

} // namespace pennaro::importing
