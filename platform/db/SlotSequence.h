#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

/// Row numbers (slots) in an order chosen by the user, taking insertions and removals anywhere.
///
/// Kept in blocks of at most kMaxBlock entries, so that a change moves the entries of one block
/// instead of the whole sequence. Each entry carries a sort hint beside its slot (the start of its
/// key), so that a search reads this sequence's own memory and reaches into the rows only where
/// the hints tie.
class TSlotSequence {
public:
    /// A slot and its sort hint; only the user's ordering reads the hint.
    struct Entry {
        uint64_t hint = 0;
        uint32_t hintTail = 0; ///< the hint's last bytes and flags, as the ordering packs them
        int32_t slot = -1;
    };
    static constexpr size_t kMaxBlock = 1024;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const Entry& At(size_t pos) const {
        const size_t b = BlockOf(pos);
        return m_blocks[b][pos - m_starts[b]];
    }
    int32_t operator[](size_t pos) const { return At(pos).slot; }

    /// Replaces the whole sequence by `entries`, in the order given.
    void Assign(const std::vector<Entry>& entries) {
        Fill([&](auto put) {
            for (const Entry& entry : entries)
                put(entry);
        });
    }

    /// Replaces the whole sequence by the entries of `from` (another sequence) for which
    /// `keep(entry)` holds.
    template <class Keep> void AssignIf(const TSlotSequence& from, Keep keep) {
        Fill([&](auto put) {
            from.ForEach([&](const Entry& entry) {
                if (keep(entry))
                    put(entry);
            });
        });
    }

    /// Replaces the whole sequence by the entries of `from` (another sequence) at `positions`
    /// (ascending).
    void AssignAt(const TSlotSequence& from, const std::vector<uint32_t>& positions) {
        Fill([&](auto put) {
            size_t b = 0;
            for (uint32_t pos : positions) {
                while (pos >= from.m_starts[b] + from.m_blocks[b].size())
                    ++b;
                put(from.m_blocks[b][pos - from.m_starts[b]]);
            }
        });
    }

    /// Keeps the entries for which `keep(entry)` holds, in order, in the memory they have.
    template <class Keep> void KeepIf(Keep keep) {
        size_t kept = 0;
        m_size = 0;
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            std::vector<Entry>& block = m_blocks[b];
            std::erase_if(block, [&](const Entry& entry) { return !keep(entry); });
            if (block.empty()) {
                m_spare.push_back(std::move(block));
                continue;
            }
            if (kept != b)
                m_blocks[kept] = std::move(block);
            m_starts[kept] = m_size;
            m_lasts[kept] = m_blocks[kept].back();
            m_size += m_blocks[kept].size();
            ++kept;
        }
        m_blocks.resize(kept);
        m_starts.resize(kept);
        m_lasts.resize(kept);
    }
    /// Empties the sequence, keeping its blocks for the next Assign.
    void Empty() {
        for (std::vector<Entry>& block : m_blocks)
            m_spare.push_back(std::move(block));
        m_blocks.clear();
        m_starts.clear();
        m_lasts.clear();
        m_size = 0;
    }
    /// Makes room for an Assign of `entries` entries ahead of it, in memory already touched: the
    /// first Assign then spends no time on fresh pages.
    void Reserve(size_t entries) {
        size_t room = 0;
        for (const std::vector<Entry>& block : m_blocks)
            room += block.capacity();
        for (const std::vector<Entry>& block : m_spare)
            room += block.capacity();
        while (room < entries + kFillBlock) {
            std::vector<Entry> block(kFillBlock + kFillBlock / 8);
            block.clear();
            room += block.capacity();
            m_spare.push_back(std::move(block));
        }
    }
    /// Empties the sequence and gives its memory back.
    void Clear() {
        m_spare = std::vector<std::vector<Entry>>();
        m_blocks = std::vector<std::vector<Entry>>();
        m_starts = std::vector<size_t>();
        m_lasts = std::vector<Entry>();
        m_size = 0;
    }

    void Insert(size_t pos, const Entry& entry) {
        if (m_blocks.empty()) {
            m_blocks.emplace_back(1, entry);
            m_starts.push_back(0);
            m_lasts.push_back(entry);
            m_size = 1;
            return;
        }
        const size_t b = pos >= m_size ? m_blocks.size() - 1 : BlockOf(pos);
        std::vector<Entry>& block = m_blocks[b];
        block.insert(block.begin() + static_cast<std::ptrdiff_t>(pos - m_starts[b]), entry);
        m_lasts[b] = block.back();
        for (size_t i = b + 1; i < m_starts.size(); ++i)
            ++m_starts[i];
        ++m_size;
        if (block.size() > kMaxBlock)
            Split(b);
    }

    void Erase(size_t pos) {
        const size_t b = BlockOf(pos);
        std::vector<Entry>& block = m_blocks[b];
        block.erase(block.begin() + static_cast<std::ptrdiff_t>(pos - m_starts[b]));
        for (size_t i = b + 1; i < m_starts.size(); ++i)
            --m_starts[i];
        --m_size;
        if (block.empty()) {
            m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(b));
            m_starts.erase(m_starts.begin() + static_cast<std::ptrdiff_t>(b));
            m_lasts.erase(m_lasts.begin() + static_cast<std::ptrdiff_t>(b));
        } else {
            m_lasts[b] = block.back();
        }
    }

    /// Calls `f(entry)` for every entry, in order.
    template <class F> void ForEach(F f) const {
        for (const auto& block : m_blocks)
            for (const Entry& entry : block)
                f(entry);
    }

    /// The first position whose entry does not go before `entry`; the sequence must be ordered by
    /// `less`.
    template <class Less> size_t LowerBound(const Entry& entry, Less less) const {
        const auto last = std::lower_bound(m_lasts.begin(), m_lasts.end(), entry, less);
        return Within(static_cast<size_t>(last - m_lasts.begin()), [&](const std::vector<Entry>& block) {
            return std::lower_bound(block.begin(), block.end(), entry, less);
        });
    }

    /// The first position whose entry goes after `entry`.
    template <class Less> size_t UpperBound(const Entry& entry, Less less) const {
        const auto last = std::upper_bound(m_lasts.begin(), m_lasts.end(), entry, less);
        return Within(static_cast<size_t>(last - m_lasts.begin()), [&](const std::vector<Entry>& block) {
            return std::upper_bound(block.begin(), block.end(), entry, less);
        });
    }

private:
    /// Refills the sequence with what `produce(put)` puts, in order.
    template <class Produce> void Fill(Produce produce) {
        // The blocks of before are filled again: their memory is at hand, where fresh memory
        // costs a fault a page.
        Empty();
        std::vector<Entry> block;
        auto close = [&] {
            m_starts.push_back(m_size);
            m_lasts.push_back(block.back());
            m_size += block.size();
            m_blocks.push_back(std::move(block));
            block = std::vector<Entry>();
        };
        produce([&](const Entry& entry) {
            if (block.empty()) {
                if (!m_spare.empty()) {
                    block = std::move(m_spare.back());
                    m_spare.pop_back();
                    block.clear();
                }
                // Room for a few insertions too: a block that grows by reallocating would copy
                // itself the first time a row is added to it.
                block.reserve(kFillBlock + kFillBlock / 8);
            }
            block.push_back(entry);
            if (block.size() == kFillBlock)
                close();
        });
        if (!block.empty())
            close();
    }
    /// Entries of a filled block: half full, so that the first insertions split nothing.
    static constexpr size_t kFillBlock = kMaxBlock / 2;
    size_t BlockOf(size_t pos) const {
        return static_cast<size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), pos) -
                                   m_starts.begin()) -
               1;
    }

    /// The position `search` finds inside block `b`; the end when there is no such block.
    template <class Search> size_t Within(size_t b, Search search) const {
        if (b == m_blocks.size())
            return m_size;
        const std::vector<Entry>& block = m_blocks[b];
        return m_starts[b] + static_cast<size_t>(search(block) - block.begin());
    }

    void Split(size_t b) {
        std::vector<Entry>& block = m_blocks[b];
        const size_t half = block.size() / 2;
        std::vector<Entry> upper(block.begin() + static_cast<std::ptrdiff_t>(half), block.end());
        block.resize(half);
        block.shrink_to_fit();
        m_lasts[b] = block.back();
        const Entry upperLast = upper.back();
        const size_t upperStart = m_starts[b] + half;
        m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(upper));
        m_starts.insert(m_starts.begin() + static_cast<std::ptrdiff_t>(b + 1), upperStart);
        m_lasts.insert(m_lasts.begin() + static_cast<std::ptrdiff_t>(b + 1), upperLast);
    }

    std::vector<std::vector<Entry>> m_blocks; ///< never an empty one
    std::vector<size_t> m_starts;             ///< position of each block's first entry
    std::vector<Entry> m_lasts; ///< each block's last entry: the blocks' search reads only these
    size_t m_size = 0;
    /// Emptied blocks, for the next Assign to fill.
    std::vector<std::vector<Entry>> m_spare;
};
