#pragma once

// An amount column of a trade as it was stored, in eight bytes. The stored text of almost every
// amount ("1234.50", "-0.001", "20") is a coefficient and a count of fractional digits, and is held
// as those two packed into one word; any other text (an exponent, a leading zero, a plus sign, more
// digits than fit, a text that is no number at all) is kept whole, so the text reads back exactly as
// stored either way. Its value is an exact Decimal, never a double.
//
// Amount is a required column, OptAmount a nullable one; both read like the texts they replace
// (Amount like a QString, OptAmount like std::optional<QString>), and `decimal()` gives the value
// without a text in between. They never change once made, so records holding them can be read from
// any thread; copies of a kept text share it.

#include "domain/money/decimal.h"
#include "domain/trading/opt_text.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pennaro {

namespace amount_detail {

// The packed word: 0 for no amount (a NULL column); with the low bit set, a compact amount
// (coefficient << 6 | scale << 1 | 1); otherwise a pointer to the kept text.
class Bits
{
public:
    Bits() = default;
    Bits(const Bits& other);
    Bits(Bits&& other) noexcept : m_bits(other.m_bits) { other.m_bits = 0; }
    Bits& operator=(const Bits& other);
    Bits& operator=(Bits&& other) noexcept;
    ~Bits() { release(); }

    static Bits ofText(QStringView text);
    static Bits ofUtf8(std::string_view bytes);

    bool absent() const { return m_bits == 0; }
    bool compact() const { return (m_bits & 1) != 0; }
    QString text() const;
    // The text as UTF-8, appended to `out` (empty for an absent amount); no allocation for a compact one
    // beyond `out`'s own.
    void appendUtf8(std::string& out) const;
    std::optional<Decimal> decimal() const;
    bool sameText(const Bits& other) const;
    bool sameText(QStringView other) const;
    bool parts(std::int64_t& coefficient, int& scale) const;

protected:
    explicit Bits(std::uint64_t bits) : m_bits(bits) {}
    void release();
    std::uint64_t m_bits = 0;
};

} // namespace amount_detail

class Amount : private amount_detail::Bits
{
public:
    Amount() : Bits(1) {}                                            // "0"
    Amount(QStringView text) : Bits(ofText(text)) {}                 // NOLINT: replaces a text column
    Amount(const QString& text) : Bits(ofText(QStringView(text))) {} // NOLINT
    Amount(QLatin1StringView text) : Bits(ofText(QString(text))) {}  // NOLINT
    template <std::size_t N>
    Amount(const char16_t (&text)[N]) : Amount(QStringView(text))
    {} // NOLINT
    // From the stored UTF-8 bytes, for the row reader: no allocation unless the text is kept whole.
    static Amount fromUtf8(std::string_view bytes) { return Amount(ofUtf8(bytes)); }

    // The stored text.
    QString toString() const { return text(); }
    operator QString() const { return text(); } // NOLINT: reads as the text it stands for
    // Its exact value; empty for a text that is no number (Decimal::parse's rules).
    std::optional<Decimal> decimal() const { return Bits::decimal(); }
    using Bits::appendUtf8;
    using Bits::compact;
    // Coefficient and scale of a compact amount; false for a text kept whole.
    bool parts(std::int64_t& coefficient, int& scale) const { return Bits::parts(coefficient, scale); }

    // The QString interface that readers of a record use.
    bool isEmpty() const { return !compact() && text().isEmpty(); }
    QString trimmed() const { return text().trimmed(); }
    std::string toStdString() const { return text().toStdString(); }
    QByteArray toUtf8() const { return text().toUtf8(); }

    friend bool operator==(const Amount& a, const Amount& b) { return a.sameText(b); }
    friend bool operator==(const Amount& a, QStringView b) { return a.sameText(b); }
    friend bool operator==(const Amount& a, const QString& b) { return a.sameText(QStringView(b)); }
    template <std::size_t N>
    friend bool operator==(const Amount& a, const char16_t (&b)[N])
    {
        return a.sameText(QStringView(b));
    }

private:
    friend class OptAmount;
    explicit Amount(Bits bits) : Bits(std::move(bits)) {}
};

// A nullable amount column: absent (NULL) or an amount.
class OptAmount : private amount_detail::Bits
{
public:
    OptAmount() = default;
    OptAmount(std::nullopt_t) {}                                        // NOLINT
    OptAmount(const Amount& amount) : Bits(amount) {}                   // NOLINT
    OptAmount(const QString& text) : Bits(ofText(QStringView(text))) {} // NOLINT
    OptAmount(QStringView text) : Bits(ofText(text)) {}                 // NOLINT
    OptAmount(QLatin1StringView text) : Bits(ofText(QString(text))) {}  // NOLINT
    template <std::size_t N>
    OptAmount(const char16_t (&text)[N]) : OptAmount(QStringView(text))
    {} // NOLINT
    OptAmount(const OptText& text)
    { // NOLINT
        if (text)
            Bits::operator=(ofText(QStringView(*text)));
    }
    OptAmount(const std::optional<QString>& text)
    { // NOLINT
        if (text)
            Bits::operator=(ofText(QStringView(*text)));
    }
    static OptAmount fromUtf8(std::string_view bytes) { return OptAmount(ofUtf8(bytes)); }

    using Bits::appendUtf8;
    bool has_value() const { return !absent(); }
    explicit operator bool() const { return has_value(); }
    // The amount; only when present, as with std::optional.
    Amount operator*() const { return Amount(Bits(*this)); }
    struct Arrow {
        Amount amount;
        const Amount* operator->() const { return &amount; }
    };
    Arrow operator->() const { return Arrow{**this}; }
    Amount value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return **this;
    }
    QString value_or(const QString& fallback) const { return has_value() ? text() : fallback; }
    void reset() { *this = OptAmount(); }
    // The value of a present amount that is a number.
    std::optional<Decimal> decimal() const { return has_value() ? Bits::decimal() : std::nullopt; }
    operator OptText() const { return has_value() ? OptText(text()) : OptText(); } // NOLINT
    operator std::optional<QString>() const
    { // NOLINT
        return has_value() ? std::optional<QString>(text()) : std::nullopt;
    }

    friend bool operator==(const OptAmount& a, const OptAmount& b)
    {
        return a.has_value() == b.has_value() && (!a.has_value() || a.sameText(b));
    }
    friend bool operator==(const OptAmount& a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const OptAmount& a, const QString& b)
    {
        return a.has_value() && a.sameText(QStringView(b));
    }
    friend bool operator==(const OptAmount& a, const OptText& b)
    {
        return a.has_value() == b.has_value() && (!a.has_value() || a.sameText(QStringView(*b)));
    }

private:
    explicit OptAmount(Bits bits) : Bits(std::move(bits)) {}
};

} // namespace pennaro
