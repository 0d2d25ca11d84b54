#include "domain/trading/opt_text.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace pennaro {

OptText::Data *OptText::store(QStringView text) {
    const qsizetype size = text.size();
    if (size > qsizetype(UINT32_MAX)) throw std::bad_alloc();
    Data *const data = Data::allocate(size + prefix + 1).first;
    if (!data) throw std::bad_alloc();
    // Written through the same address computation that reads it back.
    char16_t *const units = start(data);
    units[0] = char16_t(std::uint32_t(size) & 0xFFFF);
    units[1] = char16_t(std::uint32_t(size) >> 16);
    if (size > 0) std::memcpy(units + prefix, text.utf16(), std::size_t(size) * sizeof(char16_t));
    units[prefix + size] = u'\0';
    return data;
}

OptText OptText::fromUtf8(const char *bytes, qsizetype length) {
    for (qsizetype i = 0; i < length; ++i)
        if (std::uint8_t(bytes[i]) >= 0x80) return OptText(QString::fromUtf8(bytes, length));
    OptText text;
    Data *const data = Data::allocate(length + prefix + 1).first;
    if (!data) throw std::bad_alloc();
    char16_t *const units = start(data);
    units[0] = char16_t(std::uint32_t(length) & 0xFFFF);
    units[1] = char16_t(std::uint32_t(length) >> 16);
    for (qsizetype i = 0; i < length; ++i) units[prefix + i] = char16_t(std::uint8_t(bytes[i]));
    units[prefix + length] = u'\0';
    text.m_data = data;
    return text;
}

}  // namespace pennaro
