#include "store/WineSharing.h"

#include <algorithm>

namespace {
// Numbers awaited at most: a sequence moved on by far more (set by hand, say) gives up on the rest
// rather than keeping each missing number.
constexpr int64_t kMostAwaited = 4096;
} // namespace

void TChangeCursor::Reset(int64_t seq) {
    m_low = seq;
    m_seen.clear();
    m_awaited.clear();
}

bool TChangeCursor::Take(int64_t seq, TDateTime now) {
    if (seq <= m_low || m_seen.count(seq))
        return false;
    if (seq - m_low - 1 > kMostAwaited) {
        // Too far ahead to await every number below it: the oldest are given up on.
        const int64_t low = seq - 1 - kMostAwaited;
        m_seen.erase(m_seen.begin(), m_seen.upper_bound(low));
        std::erase_if(m_awaited, [low](const auto& a) { return a.first <= low; });
        m_low = low;
    }
    const auto it =
        std::find_if(m_awaited.begin(), m_awaited.end(), [seq](const auto& a) { return a.first == seq; });
    if (it != m_awaited.end()) {
        m_awaited.erase(it);
    } else {
        // Every number between the highest known and this one is now awaited.
        int64_t from = m_seen.empty() ? m_low : std::max(m_low, *m_seen.rbegin());
        for (const auto& a : m_awaited)
            from = std::max(from, a.first);
        for (int64_t missing = from + 1; missing < seq; ++missing)
            m_awaited.emplace_back(missing, now);
    }
    m_seen.insert(seq);
    while (!m_seen.empty() && *m_seen.begin() == m_low + 1) {
        m_seen.erase(m_seen.begin());
        ++m_low;
    }
    return true;
}

void TChangeCursor::Expire(TDateTime now, double patience) {
    for (auto it = m_awaited.begin(); it != m_awaited.end();)
        if (now - it->second > patience) {
            // A save that rolled back: its number never comes.
            m_seen.insert(it->first);
            it = m_awaited.erase(it);
        } else {
            ++it;
        }
    while (!m_seen.empty() && *m_seen.begin() == m_low + 1) {
        m_seen.erase(m_seen.begin());
        ++m_low;
    }
}
