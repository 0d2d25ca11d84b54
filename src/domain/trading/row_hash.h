#pragma once

// A trade's row hash: the SHA-256 this program stores as 64 lowercase hexadecimal digits, held as
// its 32 bytes (a QString of it takes 24 bytes and 150 more for the text). A stored text of any
// other form (written by hand, by an older tool) is kept as it was, in the code table, and reads
// back unchanged.

#include "domain/trading/code_text.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

namespace pennaro {

class RowHash
{
public:
    RowHash() = default;                                        // the empty text
    RowHash(QStringView text) { assign(text); }                 // NOLINT
    RowHash(const QString& text) { assign(QStringView(text)); } // NOLINT
    template <std::size_t N>
    RowHash(const char16_t (&text)[N])
    {
        assign(QStringView(text));
    } // NOLINT
    // From the stored UTF-8 bytes, for the row reader.
    static RowHash fromUtf8(const char* bytes, int length);

    QString toString() const;
    operator QString() const { return toString(); } // NOLINT: reads as the stored text
    bool isEmpty() const
    {
        return m_kept && m_bytes[0] == 0 && m_bytes[1] == 0 && m_bytes[2] == 0 && m_bytes[3] == 0;
    }

    friend bool operator==(const RowHash& a, const RowHash& b) = default;
    friend bool operator==(const RowHash& a, const QString& b) { return a == RowHash(b); }

private:
    void assign(QStringView text);
    void keep(std::uint32_t number);

    std::array<std::uint8_t, 32> m_bytes{}; // the digest, or the kept text's code number
    bool m_kept = true;                     // a text kept as written (the default is the empty one)
};

} // namespace pennaro
