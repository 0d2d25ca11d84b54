#include "domain/trading/opt_text.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace pennaro {

OptText::Data* OptText::allocate(qsizetype size)
{
    if (size > qsizetype(UINT32_MAX))
        throw std::bad_alloc();
    Data* const data = Data::allocate(size + prefix + 1).first;
    if (!data)
        throw std::bad_alloc();
    // Written through the same address computation that reads it back: Qt declares the allocation
    // `malloc`, so a write through the pointer it returns may go unseen by a read through the header.
    char16_t* const units = start(data);
    units[0] = char16_t(std::uint32_t(size) & 0xFFFF);
    units[1] = char16_t(std::uint32_t(size) >> 16);
    units[prefix + size] = u'\0';
    return data;
}

OptText::Data* OptText::store(QStringView text)
{
    Data* const data = allocate(text.size());
    if (!text.isEmpty())
        std::memcpy(start(data) + prefix, text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
    return data;
}

OptText OptText::fromUtf8(const char* bytes, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i)
        if (std::uint8_t(bytes[i]) >= 0x80)
            return OptText(QString::fromUtf8(bytes, length));
    OptText text;
    text.m_data = allocate(length);
    char16_t* const units = start(text.m_data) + prefix;
    for (qsizetype i = 0; i < length; ++i)
        units[i] = char16_t(std::uint8_t(bytes[i]));
    return text;
}

} // namespace pennaro
