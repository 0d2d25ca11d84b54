#pragma once

// An amount column of a record as it was stored, in 16 bytes: the stored text of almost every
// amount ("1234.50", "-0.001", "20") is a 64-bit coefficient and a count of fractional digits, and
// is held as that; any other text (an exponent, a leading zero, a plus sign, more digits than fit,
// a text that is no number at all) is kept whole, so the text reads back exactly as stored either
// way. Its value is an exact Decimal, never a double. Copies of a kept text share it.
//
// An amount of a record is a value: it never changes once made, so records holding it can be read
// from any thread.

#include "domain/money/decimal.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string_view>

namespace pennaro {

class Amount {
public:
    Amount() = default;  // "0"
    explicit Amount(QStringView text);
    explicit Amount(const QString &text) : Amount(QStringView(text)) {}
    // From the stored UTF-8 bytes, for the row reader: no allocation unless the text is kept whole.
    static Amount fromUtf8(std::string_view bytes);

    Amount(const Amount &other);
    Amount(Amount &&other) noexcept;
    Amount &operator=(const Amount &other);
    Amount &operator=(Amount &&other) noexcept;
    ~Amount();

    // The stored text.
    QString toString() const;
    // Its exact value; empty for a text that is no number (Decimal::parse's rules).
    std::optional<Decimal> value() const;
    // True when held as coefficient and scale (the text is canonical for them).
    bool compact() const { return m_kept == nullptr; }

    // Same stored text.
    friend bool operator==(const Amount &a, const Amount &b);

private:
    struct Kept;
    std::int64_t m_coefficient = 0;
    const Kept *m_kept = nullptr;  // the whole text, when it is not compact
};

}  // namespace pennaro
