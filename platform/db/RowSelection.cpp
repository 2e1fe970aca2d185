#include "platform/db/RowSelection.h"

#include "platform/db/TextFold.h"

#include <algorithm>
#include <cstring>

namespace {
std::vector<std::string> FoldedWords(std::string_view text) {
    std::vector<std::string> words;
    const std::string folded = FoldText(text);
    size_t i = 0;
    while (i < folded.size()) {
        while (i < folded.size() && static_cast<unsigned char>(folded[i]) <= ' ')
            ++i;
        size_t end = i;
        while (end < folded.size() && static_cast<unsigned char>(folded[end]) > ' ')
            ++end;
        if (end > i)
            words.emplace_back(folded.substr(i, end - i));
        i = end;
    }
    // A word inside another is found wherever that one is.
    std::sort(words.begin(), words.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::vector<std::string> kept;
    for (std::string& w : words)
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const std::string& k) { return k.find(w) != std::string::npos; }))
            kept.push_back(std::move(w));
    return kept;
}

/// Whether every word of `before` lies inside a word of `after`: then whatever `after` finds,
/// `before` found.
bool Narrows(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    return std::all_of(before.begin(), before.end(), [&](const std::string& b) {
        return std::any_of(after.begin(), after.end(),
                           [&](const std::string& a) { return a.find(b) != std::string::npos; });
    });
}

bool Holds(std::string_view haystack, const std::string& word) {
#ifdef _WIN32
    return haystack.find(word) != std::string_view::npos;
#else
    // glibc's memmem skips ahead by the word's length where find tests every position.
    return memmem(haystack.data(), haystack.size(), word.data(), word.size()) != nullptr;
#endif
}
} // namespace

bool TRowSelection::Found(int32_t slot, std::string& buffer) const {
    if (!m_rows.Live(slot))
        return false;
    // The searched values of the row folded one after the other, a zero byte between them so that
    // no word spans two.
    buffer.clear();
    const unsigned char* p = m_rows.Bytes(slot);
    int index = 0;
    for (int field : m_fields) {
        for (; index < field; ++index)
            p = TRowCodec::Skip(p);
        if (m_rows.codec.IsDate(field))
            continue;
        TRowValue value;
        p = TRowCodec::Read(p, false, value);
        ++index;
        if (!value.isNull) {
            AppendFolded(buffer, value.text);
            buffer.push_back('\0');
        }
    }
    for (const std::string& word : m_words)
        if (!Holds(buffer, word))
            return false;
    return true;
}

bool TRowSelection::Meets(int32_t slot) const {
    if (!m_rows.Live(slot))
        return false;
    for (const TValueCondition& c : m_conditions) {
        const TRowValue v = m_rows.Get(slot, c.field);
        switch (c.kind) {
        case TValueCondition::Kind::OneOf: {
            const std::string_view text = v.isNull ? std::string_view() : DropTrailingBlanks(v.text);
            if (std::find(c.values.begin(), c.values.end(), text) == c.values.end())
                return false;
            break;
        }
        case TValueCondition::Kind::NumberRange: {
            double number = 0;
            if (v.isNull || !NumberInText(v.text, number)) {
                if (c.noNumberPasses)
                    break;
                return false;
            }
            if ((c.min && number < *c.min) || (c.max && number > *c.max))
                return false;
            break;
        }
        case TValueCondition::Kind::DateRange:
            if (v.isNull || v.days == 0 || (c.from && v.days < *c.from) || (c.to && v.days > *c.to))
                return false;
            break;
        case TValueCondition::Kind::NoDate:
            if (!v.isNull && v.days != 0)
                return false;
            break;
        }
    }
    return true;
}

void TRowSelection::SetFind(const std::vector<int>& fields, std::string_view text) {
    std::vector<int> sorted = fields;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<std::string> words = FoldedWords(text);
    const bool narrowing = m_findActive && sorted == m_fields && Narrows(m_words, words);
    m_fields = std::move(sorted);
    m_words = std::move(words);
    m_findActive = !m_words.empty();
    if (!m_findActive) {
        m_found = std::vector<int32_t>();
    } else {
        std::string buffer;
        std::vector<int32_t> found;
        if (narrowing) {
            for (int32_t slot : m_found)
                if (Found(slot, buffer))
                    found.push_back(slot);
        } else {
            for (size_t i = 0; i < m_rows.Size(); ++i)
                if (Found(static_cast<int32_t>(i), buffer))
                    found.push_back(static_cast<int32_t>(i));
        }
        m_found = std::move(found);
    }
    Rebuild();
}

void TRowSelection::SetConditions(std::vector<TValueCondition> conditions) {
    m_conditions = std::move(conditions);
    Rebuild();
}

void TRowSelection::Rebuild() {
    if (!Active()) {
        m_mask = std::vector<uint8_t>();
        return;
    }
    if (m_findActive) {
        m_mask.assign(m_rows.Size(), 0);
        for (int32_t slot : m_found)
            m_mask[static_cast<size_t>(slot)] = 1;
        if (!m_conditions.empty())
            for (int32_t slot : m_found)
                m_mask[static_cast<size_t>(slot)] = Meets(slot);
    } else {
        m_mask.resize(m_rows.Size());
        for (size_t i = 0; i < m_mask.size(); ++i)
            m_mask[i] = Meets(static_cast<int32_t>(i));
    }
}

void TRowSelection::Retest(int32_t slot) {
    if (!Active())
        return;
    const auto at = static_cast<size_t>(slot);
    if (m_mask.size() < m_rows.Size())
        m_mask.resize(m_rows.Size(), 0);
    bool passes = true;
    if (m_findActive) {
        std::string buffer;
        passes = Found(slot, buffer);
        const auto it = std::lower_bound(m_found.begin(), m_found.end(), slot);
        if (passes && (it == m_found.end() || *it != slot))
            m_found.insert(it, slot);
    }
    m_mask[at] = passes && Meets(slot);
}

void TRowSelection::Clear() {
    m_fields.clear();
    m_words.clear();
    m_findActive = false;
    m_found = std::vector<int32_t>();
    m_conditions.clear();
    m_mask = std::vector<uint8_t>();
}
