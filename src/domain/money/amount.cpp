#include "domain/money/amount.h"

#include <atomic>
#include <cstring>

namespace pennaro {

struct Amount::Kept {
    mutable std::atomic<int> references{1};
    QString text;
};

namespace {

constexpr int maxScale = 18;  // digits after the point that the compact form keeps

// The compact form of `text` when text is `-?(0|[1-9][0-9]*)(\.[0-9]+)?`, not a negative zero,
// with at most 18 places and a coefficient within 2^58: such a text is exactly what coefficient
// and scale print back.
template <class Char>
bool compactOf(const Char *text, std::size_t size, std::int64_t &coefficient, int &scale) {
    std::size_t i = 0;
    const bool negative = size > 0 && text[0] == Char('-');
    if (negative) ++i;
    const auto digit = [&](std::size_t k) { return k < size && text[k] >= Char('0') && text[k] <= Char('9'); };
    if (!digit(i)) return false;
    if (text[i] == Char('0') && digit(i + 1)) return false;  // a leading zero
    constexpr std::uint64_t limit = std::uint64_t(1) << 58;  // the packed form's bound, see below
    std::uint64_t value = 0;
    bool fits = true;
    const auto take = [&](Char c) {
        value = value * 10 + std::uint64_t(c - Char('0'));
        fits = fits && value <= limit;
    };
    for (; digit(i) && fits; ++i) take(text[i]);
    scale = 0;
    if (fits && i < size && text[i] == Char('.')) {
        ++i;
        if (!digit(i)) return false;
        for (; digit(i) && fits; ++i, ++scale) take(text[i]);
    }
    if (!fits || i != size || scale > maxScale) return false;
    if (negative && value == 0) return false;  // "-0" and "-0.00" print back without the sign
    coefficient = negative ? -std::int64_t(value) : std::int64_t(value);
    return true;
}

// The text of a compact amount, into `out` (at least 21 bytes); returns its length.
int print(std::int64_t coefficient, int scale, char *out) {
    char digits[20];
    int n = 0;
    std::uint64_t magnitude = coefficient < 0 ? std::uint64_t(0) - std::uint64_t(coefficient) : std::uint64_t(coefficient);
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    while (n <= scale) digits[n++] = '0';  // "0.05": a zero before the point and the zeros after it
    int length = 0;
    if (coefficient < 0) out[length++] = '-';
    for (int k = n - 1; k >= 0; --k) {
        out[length++] = digits[k];
        if (k == scale && scale > 0) out[length++] = '.';
    }
    return length;
}

}  // namespace

// While compact, coefficient and scale are packed as coefficient × 32 + scale, so that the pair
// costs eight bytes; a coefficient beyond ±2^58 is kept as text.
Amount::Amount(QStringView text) {
    std::int64_t coefficient = 0;
    int scale = 0;
    if (compactOf(text.utf16(), std::size_t(text.size()), coefficient, scale) &&
        coefficient >= INT64_MIN / 32 && coefficient <= INT64_MAX / 32) {
        m_coefficient = coefficient * 32 + scale;
        return;
    }
    m_kept = new Kept{{1}, text.toString()};
}

Amount Amount::fromUtf8(std::string_view bytes) {
    Amount amount;
    std::int64_t coefficient = 0;
    int scale = 0;
    if (compactOf(bytes.data(), bytes.size(), coefficient, scale) && coefficient >= INT64_MIN / 32 &&
        coefficient <= INT64_MAX / 32) {
        amount.m_coefficient = coefficient * 32 + scale;
        return amount;
    }
    amount.m_kept = new Kept{{1}, QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))};
    return amount;
}

Amount::Amount(const Amount &other) : m_coefficient(other.m_coefficient), m_kept(other.m_kept) {
    if (m_kept) m_kept->references.fetch_add(1, std::memory_order_relaxed);
}

Amount::Amount(Amount &&other) noexcept : m_coefficient(other.m_coefficient), m_kept(other.m_kept) {
    other.m_kept = nullptr;
    other.m_coefficient = 0;
}

Amount &Amount::operator=(const Amount &other) {
    if (this != &other) *this = Amount(other);
    return *this;
}

Amount &Amount::operator=(Amount &&other) noexcept {
    if (this != &other) {
        this->~Amount();
        m_coefficient = other.m_coefficient;
        m_kept = other.m_kept;
        other.m_kept = nullptr;
        other.m_coefficient = 0;
    }
    return *this;
}

Amount::~Amount() {
    if (m_kept && m_kept->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_kept;
    m_kept = nullptr;
}

QString Amount::toString() const {
    if (m_kept) return m_kept->text;
    char buffer[24];
    const int length = print(m_coefficient >> 5, int(m_coefficient & 31), buffer);
    return QString::fromLatin1(buffer, length);
}

std::optional<Decimal> Amount::value() const {
    if (m_kept) return Decimal::parse(QStringView(m_kept->text));
    char buffer[24];
    const int length = print(m_coefficient >> 5, int(m_coefficient & 31), buffer);
    return Decimal::parse(std::string_view(buffer, std::size_t(length)));
}

bool operator==(const Amount &a, const Amount &b) {
    if (!a.m_kept && !b.m_kept) return a.m_coefficient == b.m_coefficient;
    return a.toString() == b.toString();
}

}  // namespace pennaro
