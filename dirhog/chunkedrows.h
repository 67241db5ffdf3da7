#pragma once
// A list of rows that grows by blocks of a fixed number of rows, never by moving what
// it holds: a million rows take their own bytes and at most one block more, where a
// vector growing to them would hold its old and its new storage at once, half of it
// empty. Rows keep their places (and references to them stay valid) as the list grows.

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace zv
{

template <typename T, std::size_t BlockRows = 32768>
class ChunkedRows
{
    static_assert((BlockRows & (BlockRows - 1)) == 0, "a power of two, so that a row's place is a shift and a mask");

public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T *;
        using reference = const T &;

        const_iterator() = default;
        const_iterator(const ChunkedRows *rows, std::size_t at)
            : m_rows(rows)
            , m_at(at)
        {
        }
        const T &operator*() const { return (*m_rows)[m_at]; }
        const T *operator->() const { return &(*m_rows)[m_at]; }
        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_at;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_at == other.m_at; }

    private:
        const ChunkedRows *m_rows = nullptr;
        std::size_t m_at = 0;
    };

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const T &operator[](std::size_t i) const { return m_blocks[i / BlockRows][i % BlockRows]; }
    T &operator[](std::size_t i) { return m_blocks[i / BlockRows][i % BlockRows]; }
    const T &back() const { return (*this)[m_size - 1]; }
    T &back() { return (*this)[m_size - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

    T &push_back(T row)
    {
        if (m_size == m_blocks.size() * BlockRows)
            m_blocks.push_back(std::make_unique<T[]>(BlockRows));
        T &slot = (*this)[m_size++];
        slot = std::move(row);
        return slot;
    }

    void clear()
    {
        m_blocks.clear();
        m_size = 0;
    }

    // Bytes the list holds, its blocks and their table.
    std::size_t capacityBytes() const
    {
        return m_blocks.size() * BlockRows * sizeof(T) + m_blocks.capacity() * sizeof(std::unique_ptr<T[]>);
    }

private:
    std::vector<std::unique_ptr<T[]>> m_blocks;
    std::size_t m_size = 0;
};

} // namespace zv
