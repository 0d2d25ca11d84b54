#pragma once

// A text that may be absent (a NULL column), in eight bytes where std::optional<QString> takes 32:
// a trade holds several (its note, reference, image paths, targets), and a journal up to a million
// trades, most of them without most of these texts. A present text is one allocation shared by
// every copy, with its length in front of its characters; the QStrings handed out share that
// allocation too, counted like any Qt string, so they may outlive the record. Absent and the empty
// text stay apart exactly as with std::optional<QString>, whose reading interface this keeps; the
// text is handed out as a QString value (one reference count, no copy of the characters), and
// `view()` reads it without even that.

#include <QString>
#include <QStringView>

#include <optional>
#include <type_traits>
#include <utility>

namespace pennaro {

class OptText
{
public:
    OptText() = default;
    OptText(std::nullopt_t) {}                            // NOLINT: implicit like std::optional
    OptText(QStringView text) : m_data(store(text)) {}    // NOLINT
    OptText(const QString& text) : m_data(store(text)) {} // NOLINT
    OptText(const std::optional<QString>& text) : m_data(text ? store(*text) : nullptr) {} // NOLINT
    // Anything a QString is made from (a literal, a QLatin1StringView, ...).
    template <class T>
    requires(std::is_constructible_v<QString, T&&> && !std::is_same_v<std::decay_t<T>, QString> &&
             !std::is_same_v<std::decay_t<T>, OptText> && !std::is_same_v<std::decay_t<T>, std::nullopt_t> &&
             !std::is_same_v<std::decay_t<T>, std::optional<QString>> &&
             !std::is_same_v<std::decay_t<T>, QStringView>) OptText(T&& text)
        : OptText(QString(std::forward<T>(text)))
    {} // NOLINT
    // From UTF-8 bytes, for the row reader: one allocation, none for a temporary QString when ASCII.
    static OptText fromUtf8(const char* bytes, qsizetype length);

    OptText(const OptText& other) noexcept : m_data(other.m_data)
    {
        if (m_data)
            m_data->ref();
    }
    OptText(OptText&& other) noexcept : m_data(std::exchange(other.m_data, nullptr)) {}
    OptText& operator=(const OptText& other) noexcept
    {
        OptText(other).swap(*this);
        return *this;
    }
    OptText& operator=(OptText&& other) noexcept
    {
        OptText(std::move(other)).swap(*this);
        return *this;
    }
    OptText& operator=(std::nullopt_t) noexcept
    {
        reset();
        return *this;
    }
    ~OptText() { release(); }
    void swap(OptText& other) noexcept { std::swap(m_data, other.m_data); }

    bool has_value() const { return m_data != nullptr; }
    explicit operator bool() const { return has_value(); }
    // The text; only when present, as with std::optional.
    QString operator*() const
    {
        if (!m_data)
            return QString();
        m_data->ref();
        return QString(QString::DataPointer(m_data, characters(), size()));
    }
    struct Arrow {
        QString text;
        const QString* operator->() const { return &text; }
    };
    Arrow operator->() const { return Arrow{**this}; }
    QString value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return **this;
    }
    QString value_or(const QString& fallback) const { return has_value() ? **this : fallback; }
    // The text while this lives; an empty view when absent.
    QStringView view() const { return m_data ? QStringView(characters(), size()) : QStringView(); }
    void reset() noexcept { release(); }
    operator std::optional<QString>() const
    { // NOLINT: for code that takes the standard type
        return has_value() ? std::optional<QString>(**this) : std::nullopt;
    }

    // Absent equals absent only; present texts compare by content.
    friend bool operator==(const OptText& a, const OptText& b)
    {
        return a.has_value() == b.has_value() && (!a.has_value() || a.view() == b.view());
    }
    friend bool operator==(const OptText& a, std::nullopt_t) { return !a.has_value(); }

private:
    using Data = QTypedArrayData<char16_t>;
    static constexpr qsizetype prefix = 2; // the length, in two UTF-16 units before the text

    static Data* store(QStringView text);
    // Room for `size` units with the length in front and the terminating zero written; the text goes
    // at start(data) + prefix.
    static Data* allocate(qsizetype size);
    static char16_t* start(Data* data) { return Data::dataStart(data, alignof(Data::AlignmentDummy)); }
    char16_t* characters() const { return start(m_data) + prefix; }
    qsizetype size() const
    {
        const char16_t* s = start(m_data);
        return qsizetype(std::uint32_t(s[0]) | (std::uint32_t(s[1]) << 16));
    }
    void release() noexcept
    {
        if (m_data && !m_data->deref())
            Data::deallocate(m_data);
        m_data = nullptr;
    }

    Data* m_data = nullptr;
};

} // namespace pennaro
