#pragma once

// Code columns of a trade (asset class, kind, side, flag, currencies, source, direction, status) in
// four bytes instead of a QString's twenty-four: each distinct code text is kept once for the life
// of the process and a record holds its number. The known codes have fixed numbers (see
// KnownCode), so testing a record against one is a comparison of two integers; any other stored
// text, however odd, gets a number of its own and reads back exactly, so a write-back loses
// nothing. The texts are never freed, so a copy of one costs no reference count: a journal holds
// a handful of codes, and a file full of nonsense codes costs what its texts would cost anyway.

#include "domain/trading/opt_text.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace pennaro {

// The codes this program writes, at fixed numbers. The empty text is number 0.
enum class KnownCode : std::uint32_t {
    empty,
    // asset classes
    stockTw,
    twFutures,
    stockUs,
    crypto,
    forex,
    metal,
    // kinds
    trade,
    dividend,
    interest,
    funding,
    // sides and directions
    buy,
    sell,
    long_,
    short_,
    // flags
    normal,
    dayTrade,
    // statuses
    pending,
    open,
    closed,
    // sources
    manual,
    csv,
    api,
    // currencies
    twd,
    usd,
    usdt,
    count_
};

namespace code_texts {
// The number of `text`, giving it one if it is new. Thread-safe.
std::uint32_t intern(QStringView text);
std::uint32_t intern(QLatin1StringView text);
// The number of UTF-8 `bytes`, for the row reader. Thread-safe.
std::uint32_t internUtf8(const char* bytes, int length);
// The text of a number that intern() gave; valid for the life of the process.
const QString& text(std::uint32_t number);
} // namespace code_texts

class CodeText
{
public:
    CodeText() = default;                                                              // the empty text
    CodeText(KnownCode known) : m_number(std::uint32_t(known)) {}                      // NOLINT
    CodeText(const QString& text) : m_number(code_texts::intern(QStringView(text))) {} // NOLINT
    CodeText(QStringView text) : m_number(code_texts::intern(text)) {}                 // NOLINT
    CodeText(QLatin1StringView text) : m_number(code_texts::intern(text)) {}           // NOLINT
    template <std::size_t N>
    CodeText(const char16_t (&text)[N]) : CodeText(QStringView(text))
    {} // NOLINT
    static CodeText fromNumber(std::uint32_t number)
    {
        CodeText code;
        code.m_number = number;
        return code;
    }

    const QString& text() const { return code_texts::text(m_number); }
    operator const QString&() const { return text(); } // NOLINT: reads as the text it stands for
    operator QStringView() const { return text(); }    // NOLINT: the text stays for good
    std::uint32_t number() const { return m_number; }
    bool is(KnownCode known) const { return m_number == std::uint32_t(known); }

    // The QString interface that readers of a record use.
    bool isEmpty() const { return m_number == 0; }
    qsizetype size() const { return text().size(); }
    qsizetype length() const { return text().size(); }
    bool startsWith(QStringView prefix) const { return text().startsWith(prefix); }
    bool startsWith(QLatin1StringView prefix) const { return text().startsWith(prefix); }
    QString toUpper() const { return text().toUpper(); }
    QString toLower() const { return text().toLower(); }
    QString trimmed() const { return text().trimmed(); }
    std::string toStdString() const { return text().toStdString(); }
    QByteArray toUtf8() const { return text().toUtf8(); }
    const QChar* constData() const { return text().constData(); }
    bool contains(QStringView part, Qt::CaseSensitivity cs = Qt::CaseSensitive) const
    {
        return text().contains(part, cs);
    }

    friend bool operator==(CodeText a, CodeText b) { return a.m_number == b.m_number; }
    friend bool operator==(CodeText a, KnownCode b) { return a.m_number == std::uint32_t(b); }
    friend bool operator==(const CodeText& a, QStringView b) { return QStringView(a.text()) == b; }
    friend bool operator==(const CodeText& a, QLatin1StringView b) { return a.text() == b; }
    friend bool operator==(const CodeText& a, const QString& b) { return a.text() == b; }
    template <std::size_t N>
    friend bool operator==(const CodeText& a, const char16_t (&b)[N])
    {
        return QStringView(a.text()) == QStringView(b);
    }

private:
    std::uint32_t m_number = 0;
};

// A nullable code column: absent (NULL) or a code. Reads like std::optional<QString>.
class OptCode
{
public:
    OptCode() = default;
    OptCode(std::nullopt_t) {}                                   // NOLINT
    OptCode(CodeText code) : m_number(code.number() + 1) {}      // NOLINT
    OptCode(KnownCode known) : OptCode(CodeText(known)) {}       // NOLINT
    OptCode(const QString& text) : OptCode(CodeText(text)) {}    // NOLINT
    OptCode(QLatin1StringView text) : OptCode(CodeText(text)) {} // NOLINT
    template <std::size_t N>
    OptCode(const char16_t (&text)[N]) : OptCode(CodeText(QStringView(text)))
    {} // NOLINT
    OptCode(const std::optional<QString>& text)
    { // NOLINT
        if (text)
            *this = OptCode(CodeText(*text));
    }
    OptCode(const OptText& text)
    { // NOLINT
        if (text)
            *this = OptCode(CodeText(*text));
    }

    bool has_value() const { return m_number != 0; }
    explicit operator bool() const { return has_value(); }
    CodeText code() const { return CodeText::fromNumber(m_number - 1); }
    // The text; only when present, as with std::optional.
    const QString& operator*() const { return code_texts::text(m_number - 1); }
    const QString* operator->() const { return &**this; }
    const QString& value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return **this;
    }
    QString value_or(const QString& fallback) const { return has_value() ? **this : fallback; }
    void reset() { m_number = 0; }
    bool is(KnownCode known) const { return m_number == std::uint32_t(known) + 1; }
    operator std::optional<QString>() const
    { // NOLINT
        return has_value() ? std::optional<QString>(**this) : std::nullopt;
    }
    operator OptText() const { return has_value() ? OptText(**this) : OptText(); } // NOLINT

    friend bool operator==(OptCode a, OptCode b) { return a.m_number == b.m_number; }
    friend bool operator==(OptCode a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(OptCode a, const QString& b) { return a.has_value() && *a == b; }
    friend bool operator==(OptCode a, QLatin1StringView b) { return a.has_value() && *a == b; }
    // Absent equals absent only; present ones compare by text.
    friend bool operator==(OptCode a, const OptText& b)
    {
        return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
    }

private:
    std::uint32_t m_number = 0; // 0 absent, else the code's number + 1
};

// The code text of a nullable code column, empty when NULL; the view stays valid for good.
inline QStringView storedCode(const OptCode& column) { return column ? QStringView(*column) : QStringView(); }

} // namespace pennaro
