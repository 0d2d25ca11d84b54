#pragma once

// A text that may be absent (a NULL column), in the size of a QString: 24 bytes where
// std::optional<QString> takes 32. A trade holds fifteen of them, and a journal a hundred thousand
// trades. Absent is a null QString; a present text is never null (an empty one is the empty text),
// so absent and empty stay apart exactly as with std::optional<QString>, whose interface this keeps
// for reading. The text itself is only ever replaced whole, never changed in place, so nothing can
// turn a present empty text into an absent one by accident.

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

namespace pennaro {

class OptText {
public:
    OptText() = default;
    OptText(std::nullopt_t) {}  // NOLINT: implicit like std::optional
    OptText(const QString &text) : m_text(present(text)) {}  // NOLINT
    OptText(QString &&text) : m_text(present(std::move(text))) {}  // NOLINT
    OptText(const std::optional<QString> &text) : OptText(text ? OptText(*text) : OptText()) {}  // NOLINT
    // Anything a QString is made from (a literal, a QLatin1StringView, ...).
    template <class T>
        requires(std::is_constructible_v<QString, T &&> && !std::is_same_v<std::decay_t<T>, QString> &&
                 !std::is_same_v<std::decay_t<T>, OptText> && !std::is_same_v<std::decay_t<T>, std::nullopt_t> &&
                 !std::is_same_v<std::decay_t<T>, std::optional<QString>>)
    OptText(T &&text) : OptText(QString(std::forward<T>(text))) {}  // NOLINT

    OptText &operator=(std::nullopt_t) {
        m_text = QString();
        return *this;
    }

    bool has_value() const { return !m_text.isNull(); }
    explicit operator bool() const { return has_value(); }
    // The text; only when present, as with std::optional.
    const QString &operator*() const { return m_text; }
    const QString *operator->() const { return &m_text; }
    const QString &value() const {
        if (!has_value()) throw std::bad_optional_access();
        return m_text;
    }
    QString value_or(const QString &fallback) const { return has_value() ? m_text : fallback; }
    void reset() { m_text = QString(); }
    operator std::optional<QString>() const {  // NOLINT: for code that takes the standard type
        return has_value() ? std::optional<QString>(m_text) : std::nullopt;
    }

    // Absent equals absent only; present texts compare by content (QString() == u"" would not tell
    // them apart).
    friend bool operator==(const OptText &a, const OptText &b) {
        return a.has_value() == b.has_value() && (!a.has_value() || a.m_text == b.m_text);
    }
    friend bool operator==(const OptText &a, std::nullopt_t) { return !a.has_value(); }

private:
    static QString present(QString text) {
        if (text.isNull()) return QString(QString::DataPointer(nullptr, const_cast<char16_t *>(u""), 0));
        return text;
    }

    QString m_text;
};

}  // namespace pennaro
