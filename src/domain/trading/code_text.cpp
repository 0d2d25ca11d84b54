/*
 * Gives each distinct text a small number and turns numbers back into texts, through one
 * process-wide table. Interning looks up and adds under a mutex, while reading a text takes no
 * lock and relies on an atomic chunk pointer. Numbers run upward from 0 without gaps, starting
 * with the built-in codes.
 */
#include "domain/trading/code_text.h"

#include <QHash>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pennaro::code_texts {

namespace {

// Numbers are handed out in order; texts live in chunks that never move or go, so a number read
// on any thread finds its text without a lock (the chunk pointer is published before the number).
class Table
{
public:
    static Table& instance()
    {
        static Table* const table = new Table; // never destroyed: its texts must outlive every record
        return *table;
    }

    std::uint32_t intern(QStringView text)
    {
        // One lock spans both the lookup and the add, so two threads interning the same new text
        // get the same number.
        const std::lock_guard lock(m_mutex);
        const auto found = m_numbers.constFind(text.toString());
        if (found != m_numbers.cend())
            return *found;
        return add(text.toString());
    }

    const QString& text(std::uint32_t number) const
    {
        // The high bits pick the chunk and the low 12 the slot: 5000 is slot 904 of chunk 1. The
        // acquire pairs with the release in `add`, making the chunk's constructed strings visible.
        const QString* chunk = m_chunks[number >> chunkBits].load(std::memory_order_acquire);
        if (!chunk)
            throw std::out_of_range("unknown code number");
        return chunk[number & (chunkSize - 1)];
    }

private:
    static constexpr unsigned chunkBits = 12;
    static constexpr std::uint32_t chunkSize = 1u << chunkBits;
    static constexpr std::size_t chunkCount = std::size_t(1) << (26 - chunkBits); // 64 M codes

    Table() : m_chunks(new std::atomic<const QString*>[chunkCount])
    {
        for (std::size_t i = 0; i < chunkCount; ++i)
            m_chunks[i].store(nullptr, std::memory_order_relaxed);
        // Position decides the number, since the table starts empty: "stock_tw" is 1. The assert
        // compares only the count with KnownCode, not the order.
        static constexpr const char* known[] = {
            "",      "stock_tw", "tw_futures", "stock_us", "crypto", "forex",  "metal",
            "trade", "dividend", "interest",   "funding",  "buy",    "sell",   "long",
            "short", "normal",   "day_trade",  "pending",  "open",   "closed", "manual",
            "csv",   "api",      "TWD",        "USD",      "USDT"};
        static_assert(std::size(known) == std::size_t(KnownCode::count_));
        const std::lock_guard lock(m_mutex);
        for (const char* code : known)
            add(QString::fromLatin1(code));
    }

    // The caller must hold m_mutex and have checked that the text is new.
    std::uint32_t add(const QString& text)
    {
        const std::uint32_t number = m_count;
        if (number >= chunkCount * chunkSize)
            throw std::length_error("too many distinct codes");
        const std::size_t chunk = number >> chunkBits;
        // The first number of each chunk allocates it. The slot is filled after the chunk is
        // published, so a number may be handed out only once `add` has returned.
        if (number % chunkSize == 0) {
            m_storage.push_back(std::make_unique<QString[]>(chunkSize));
            m_chunks[chunk].store(m_storage.back().get(), std::memory_order_release);
        }
        // A text over storage that is never freed is copied without touching a reference count.
        m_texts.emplace_back(std::make_unique<std::u16string>(
            reinterpret_cast<const char16_t*>(text.constData()), std::size_t(text.size())));
        const std::u16string& kept = *m_texts.back();
        QString& slot = m_storage.back()[number % chunkSize];
        // fromRawData points into `kept` without owning it. The unique_ptr matters because a short
        // string stores its characters inside the object, which must not move when m_texts grows.
        slot = kept.empty() ? QString(QString::DataPointer(nullptr, const_cast<char16_t*>(u""), 0))
                            : QString::fromRawData(reinterpret_cast<const QChar*>(kept.data()),
                                                   qsizetype(kept.size()));
        // The key is the slot's string, so the map refers to the permanent storage rather than the
        // caller's buffer.
        m_numbers.insert(slot, number);
        ++m_count;
        return number;
    }

    std::mutex m_mutex;
    std::unique_ptr<std::atomic<const QString*>[]> m_chunks;
    std::vector<std::unique_ptr<QString[]>> m_storage;
    std::vector<std::unique_ptr<std::u16string>> m_texts;
    QHash<QString, std::uint32_t> m_numbers;
    std::uint32_t m_count = 0;
};

} // namespace

std::uint32_t intern(QStringView text) { return Table::instance().intern(text); }

std::uint32_t intern(QLatin1StringView text) { return Table::instance().intern(QString(text)); }

std::uint32_t internUtf8(const char* bytes, int length)
{
    return Table::instance().intern(QString::fromUtf8(bytes, length));
}

const QString& text(std::uint32_t number) { return Table::instance().text(number); }

} // namespace pennaro::code_texts
