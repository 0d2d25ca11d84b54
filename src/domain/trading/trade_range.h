#pragma once

// A read-only sequence of trades that the analytics engine and the screens walk: either records held
// one after another (a QList<Trade>, a std::vector<Trade>) or pointers to rows owned elsewhere (the
// rows of a TradeSnapshot, or a filtered list of them), so that a view over a hundred thousand shared
// rows never copies a record. The range does not own what it points at: the list or snapshot it was
// made from must outlive it.

#include "domain/trading/records.h"

#include <concepts>
#include <cstddef>
#include <iterator>
#include <span>
#include <vector>

namespace pennaro {

class TradeRange
{
public:
    class iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Trade;
        using difference_type = std::ptrdiff_t;
        using pointer = const Trade*;
        using reference = const Trade&;

        iterator() = default;
        iterator(const Trade* records, const Trade* const* rows, std::size_t index)
            : m_records(records), m_rows(rows), m_index(index)
        {}
        reference operator*() const { return at(m_index); }
        pointer operator->() const { return &at(m_index); }
        reference operator[](difference_type n) const { return at(m_index + std::size_t(n)); }
        iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        iterator operator++(int)
        {
            iterator old = *this;
            ++m_index;
            return old;
        }
        iterator& operator--()
        {
            --m_index;
            return *this;
        }
        iterator operator--(int)
        {
            iterator old = *this;
            --m_index;
            return old;
        }
        iterator& operator+=(difference_type n)
        {
            m_index += std::size_t(n);
            return *this;
        }
        iterator& operator-=(difference_type n)
        {
            m_index -= std::size_t(n);
            return *this;
        }
        friend iterator operator+(iterator it, difference_type n) { return it += n; }
        friend iterator operator+(difference_type n, iterator it) { return it += n; }
        friend iterator operator-(iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b)
        {
            return difference_type(a.m_index) - difference_type(b.m_index);
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.m_index == b.m_index; }
        friend auto operator<=>(const iterator& a, const iterator& b) { return a.m_index <=> b.m_index; }

    private:
        const Trade& at(std::size_t i) const { return m_rows ? *m_rows[i] : m_records[i]; }
        const Trade* m_records = nullptr;
        const Trade* const* m_rows = nullptr;
        std::size_t m_index = 0;
    };

    TradeRange() = default;
    TradeRange(std::span<const Trade> records) : m_records(records.data()), m_size(records.size()) {}
    TradeRange(std::span<const Trade* const> rows) : m_rows(rows.data()), m_size(rows.size()) {}
    // Any contiguous list of records or of row pointers: QList<Trade>, std::vector<const Trade *>, ...
    template <class List>
    requires(!std::same_as<std::remove_cvref_t<List>, TradeRange> &&
             std::convertible_to<List&&, std::span<const Trade>>) TradeRange(List&& list)
        : TradeRange(std::span<const Trade>(list))
    {} // NOLINT: implicit by design
    template <class List>
    requires(!std::same_as<std::remove_cvref_t<List>, TradeRange> &&
             !std::convertible_to<List&&, std::span<const Trade>> &&
             std::convertible_to<List&&, std::span<const Trade* const>>) TradeRange(List&& list)
        : TradeRange(std::span<const Trade* const>(list))
    {} // NOLINT

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const Trade& operator[](std::size_t i) const { return m_rows ? *m_rows[i] : m_records[i]; }
    const Trade& front() const { return (*this)[0]; }
    const Trade& back() const { return (*this)[m_size - 1]; }
    // The iterators stay valid when the range itself goes; only the list behind it must live.
    iterator begin() const { return iterator(m_records, m_rows, 0); }
    iterator end() const { return iterator(m_records, m_rows, m_size); }

private:
    const Trade* m_records = nullptr;
    const Trade* const* m_rows = nullptr;
    std::size_t m_size = 0;
};

} // namespace pennaro
