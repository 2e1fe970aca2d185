#include "platform/db/RowSelection.h"

#include "platform/db/RowOrder.h"
#include "platform/db/TextFold.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KJ_SSE2 1
#endif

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

/// Whether `size` bytes at `text` hold `word`. A longer word is sought by its first and last bytes
/// together, sixteen places at a time where the processor has the instructions for it, so that
/// only places where both match are compared further: a place holding only the first byte, which
/// a short word's first letter is in most texts, costs no call.
bool Holds(const char* text, size_t size, const std::string& word) {
    const size_t n = word.size();
    if (n > size)
        return false;
    if (n == 1)
        return std::memchr(text, word[0], size) != nullptr;
    const char* const end = text + (size - n + 1); // the places a word may start
    const char* p = text;
    const auto rest = [&](const char* at) {
        return n == 2 || std::memcmp(at + 1, word.data() + 1, n - 2) == 0;
    };
#ifdef KJ_SSE2
    const __m128i first = _mm_set1_epi8(word[0]);
    const __m128i last = _mm_set1_epi8(word[n - 1]);
    for (; end - p >= 16; p += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 1));
        auto both = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
        for (; both; both &= both - 1)
            if (rest(p + std::countr_zero(both)))
                return true;
    }
#endif
    for (; p < end; ++p)
        if (p[0] == word[0] && p[n - 1] == word[n - 1] && rest(p))
            return true;
    return false;
}
} // namespace

bool TRowSelection::Found(int32_t slot) const {
    if (!m_rows.Live(slot))
        return false;
    const auto at = static_cast<size_t>(slot);
    const char* text = m_texts.data() + m_textStarts[at];
    const size_t size = m_textSizes[at];
    for (const std::string& word : m_words)
        if (!Holds(text, size, word))
            return false;
    return true;
}

template <class Use> void TRowSelection::ForEachSearched(int32_t slot, Use use) const {
    if (!m_rows.Live(slot))
        return;
    const unsigned char* p = m_rows.Bytes(slot);
    int index = 0;
    for (int field : m_foldedFields) {
        for (; index < field; ++index)
            p = TRowCodec::Skip(p);
        if (m_rows.codec.IsDate(field))
            continue;
        TRowValue value;
        p = TRowCodec::Read(p, false, value);
        ++index;
        if (!value.isNull)
            use(value.text);
    }
}

void TRowSelection::Fold(int32_t slot) {
    const auto at = static_cast<size_t>(slot);
    if (m_textStarts.size() <= at) {
        m_textStarts.resize(at + 1, 0);
        m_textSizes.resize(at + 1, 0);
    }
    m_staleBytes += m_textSizes[at];
    m_textStarts[at] = m_texts.size();
    // The searched values one after the other, a zero byte after each so that no word spans two.
    ForEachSearched(slot, [this](std::string_view text) {
        AppendFolded(m_texts, text);
        m_texts.push_back('\0');
    });
    m_textSizes[at] = static_cast<uint32_t>(m_texts.size() - m_textStarts[at]);
}

size_t TRowSelection::SearchedBytes(int32_t slot) const {
    size_t bytes = 0;
    ForEachSearched(slot, [&bytes](std::string_view text) { bytes += text.size() + 1; });
    return bytes;
}

namespace {
std::vector<int> SortedFields(std::vector<int> fields) {
    std::sort(fields.begin(), fields.end());
    fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
    return fields;
}

/// Rows between two looks at the clock.
constexpr size_t kFoldStep = 1024;
} // namespace

bool TRowSelection::FindPrepared(const std::vector<int>& fields) const {
    return m_folded && m_foldedFields == SortedFields(fields) && m_staleBytes <= m_texts.size() / 2;
}

bool TRowSelection::FoldSome(const std::vector<int>& fields, std::chrono::steady_clock::time_point until) {
    if (FindPrepared(fields))
        return true;
    if (!m_folding || m_foldedFields != fields) {
        m_foldedFields = fields;
        m_folded = false;
        m_folding = true;
        m_sizedUpTo = m_sizedBytes = m_foldedUpTo = 0;
        m_texts = std::string();
        m_textStarts = std::vector<uint64_t>();
        m_textSizes = std::vector<uint32_t>();
        m_staleBytes = 0;
    }
    // The clock is read every so many rows, and a call always gets some done.
    const auto due = [&until](size_t done) {
        return done % kFoldStep == 0 && std::chrono::steady_clock::now() >= until;
    };
    // The block at its size from the start (folding lengthens a text only where it is not plain
    // ASCII): growing it would copy it and touch fresh memory again each time.
    while (m_sizedUpTo < m_rows.Size()) {
        m_sizedBytes += SearchedBytes(static_cast<int32_t>(m_sizedUpTo++));
        if (due(m_sizedUpTo))
            return false;
    }
    if (m_foldedUpTo == 0) {
        m_texts.reserve(m_sizedBytes + m_sizedBytes / 32 + 64);
        PreferLargePages(m_texts.data(), m_texts.capacity());
        m_textStarts.reserve(m_rows.Size());
        m_textSizes.reserve(m_rows.Size());
    }
    while (m_foldedUpTo < m_rows.Size()) {
        Fold(static_cast<int32_t>(m_foldedUpTo++));
        if (due(m_foldedUpTo))
            return false;
    }
    m_folding = false;
    m_folded = true;
    return true;
}

bool TRowSelection::PrepareFind(const std::vector<int>& fields, std::chrono::steady_clock::time_point until) {
    if (!FoldSome(SortedFields(fields), until))
        return false;
    // The lists a find fills, touched now so that the first one writes into memory at hand.
    const size_t n = m_rows.Size();
    const auto warm = [n](auto& list) {
        if (list.capacity() < n) {
            list.resize(n);
            list.clear();
        }
    };
    if (!m_findActive) {
        warm(m_found);
        warm(m_foundBefore);
        warm(m_mask);
    }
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

bool TRowSelection::SetFind(const std::vector<int>& fields, std::string_view text) {
    m_passingKnown = false;
    std::vector<int> sorted = SortedFields(fields);
    std::vector<std::string> words = FoldedWords(text);
    const bool narrowing = m_findActive && sorted == m_fields && Narrows(m_words, words) && !words.empty();
    m_fields = std::move(sorted);
    m_words = std::move(words);
    m_findText = text;
    m_findActive = !m_words.empty();
    if (!m_findActive) {
        // The lists keep their memory for the next find.
        m_found.clear();
        Rebuild();
        return false;
    }
    FoldAll();
    // Into the list the last find left behind: its memory is at hand, fresh memory costs a fault
    // a page.
    std::vector<int32_t>& found = m_foundBefore;
    found.clear();
    if (narrowing) {
        for (int32_t slot : m_found)
            if (Found(slot))
                found.push_back(slot);
        // Only rows that passed can pass now: the mask changes where they are.
        for (int32_t slot : m_found)
            m_mask[static_cast<size_t>(slot)] = 0;
        const bool conditions = !m_conditions.empty();
        for (int32_t slot : found)
            m_mask[static_cast<size_t>(slot)] = conditions ? m_meets[static_cast<size_t>(slot)] : 1;
        m_found.swap(found);
        return true;
    }
    const auto n = static_cast<int32_t>(m_textStarts.size());
    for (int32_t slot = 0; slot < n; ++slot)
        if (Found(slot))
            found.push_back(slot);
    m_found.swap(found);
    Rebuild();
    return false;
}

TRowSelection::Column::Form TRowSelection::FormOf(TValueCondition::Kind kind) {
    switch (kind) {
    case TValueCondition::Kind::OneOf:
        return Column::Form::Code;
    case TValueCondition::Kind::NumberRange:
        return Column::Form::Number;
    case TValueCondition::Kind::DateRange:
    case TValueCondition::Kind::NoDate:
        break;
    }
    return Column::Form::Day;
}

TRowSelection::Column& TRowSelection::ColumnOf(int field, Column::Form form) {
    for (Column& column : m_columns)
        if (column.field == field && column.form == form) {
            const size_t kept = std::max({column.numbers.size(), column.days.size(), column.codes.size()});
            for (size_t slot = kept; slot < m_rows.Size(); ++slot)
                Store(column, static_cast<int32_t>(slot));
            return column;
        }
    Column column;
    column.field = field;
    column.form = form;
    if (form == Column::Form::Code)
        column.codeOf.emplace(std::string(), 0); // NULL and empty
    m_columns.push_back(std::move(column));
    Column& added = m_columns.back();
    for (size_t slot = 0; slot < m_rows.Size(); ++slot)
        Store(added, static_cast<int32_t>(slot));
    return added;
}

void TRowSelection::Store(Column& column, int32_t slot) {
    const auto at = static_cast<size_t>(slot);
    const TRowValue v = m_rows.Live(slot) ? m_rows.Get(slot, column.field) : TRowValue{};
    switch (column.form) {
    case Column::Form::Number: {
        if (column.numbers.size() <= at)
            column.numbers.resize(std::max(at + 1, m_rows.Size()));
        double number = 0;
        column.numbers[at] = !v.isNull && NumberInText(v.text, number) ? number : std::nan("");
        break;
    }
    case Column::Form::Day:
        if (column.days.size() <= at)
            column.days.resize(std::max(at + 1, m_rows.Size()));
        column.days[at] = v.isNull ? 0 : v.days;
        break;
    case Column::Form::Code: {
        if (column.codes.size() <= at)
            column.codes.resize(std::max(at + 1, m_rows.Size()));
        const std::string_view text = v.isNull ? std::string_view() : DropTrailingBlanks(v.text);
        auto it = column.codeOf.find(std::string(text));
        if (it == column.codeOf.end())
            it = column.codeOf.emplace(std::string(text), static_cast<uint32_t>(column.codeOf.size())).first;
        column.codes[at] = it->second;
        break;
    }
    }
}

void TRowSelection::SetConditions(std::vector<TValueCondition> conditions) {
    m_conditions = std::move(conditions);
    TestConditions();
    Rebuild();
}

namespace {
/// Rows are tested a block at a time, one condition after the other, so that the block's results
/// stay in the processor's cache while each condition reads one plain array.
constexpr size_t kTestBlock = 4096;

/// Keeps the first `count` entries of `list` that pass `test`, in order; returns how many.
template <class Test> size_t Keep(uint32_t* list, size_t count, Test test) {
    size_t kept = 0;
    for (size_t j = 0; j < count; ++j) {
        const uint32_t i = list[j];
        list[kept] = i;
        kept += test(i) ? 1 : 0;
    }
    return kept;
}
} // namespace

void TRowSelection::TestConditions() {
    m_passingKnown = false;
    if (m_conditions.empty()) {
        // The capacity stays for the next conditions: a filter is often changed, seldom cleared.
        m_meets.clear();
        m_passing = std::vector<int32_t>();
        return;
    }
    const size_t n = m_rows.Size();
    m_meets.assign(n, 0);
    struct Prepared {
        const TValueCondition* condition;
        const Column* column;
        std::vector<uint8_t> codeIn; ///< OneOf: per code, whether its text is one of the values
    };
    // Every column first: adding one may move the others.
    for (const TValueCondition& c : m_conditions)
        ColumnOf(c.field, FormOf(c.kind));
    std::vector<Prepared> prepared;
    for (const TValueCondition& c : m_conditions) {
        Column& column = ColumnOf(c.field, FormOf(c.kind));
        Prepared p{&c, &column, {}};
        if (c.kind == TValueCondition::Kind::OneOf) {
            p.codeIn.assign(column.codeOf.size(), 0);
            for (const std::string& value : c.values)
                if (const auto it = column.codeOf.find(value); it != column.codeOf.end())
                    p.codeIn[it->second] = 1;
        }
        prepared.push_back(std::move(p));
    }
    // Each block's rows that meet the conditions so far, as a list that each condition shortens:
    // a row is tested no further once one condition fails it.
    m_passing.clear();
    uint32_t list[kTestBlock];
    for (size_t begin = 0; begin < n; begin += kTestBlock) {
        const auto end = static_cast<uint32_t>(std::min(n, begin + kTestBlock));
        size_t count = 0;
        for (auto i = static_cast<uint32_t>(begin); i < end; ++i)
            list[count++] = i;
        for (const Prepared& p : prepared) {
            const TValueCondition& c = *p.condition;
            switch (c.kind) {
            case TValueCondition::Kind::OneOf: {
                const uint32_t* codes = p.column->codes.data();
                const uint8_t* in = p.codeIn.data();
                count = Keep(list, count, [&](uint32_t i) { return in[codes[i]] != 0; });
                break;
            }
            case TValueCondition::Kind::NumberRange: {
                // A NaN (no number) fails both comparisons.
                const double* numbers = p.column->numbers.data();
                const double lo = c.min.value_or(-HUGE_VAL), hi = c.max.value_or(HUGE_VAL);
                if (c.noNumberPasses)
                    count = Keep(list, count, [&](uint32_t i) {
                        return std::isnan(numbers[i]) || ((numbers[i] >= lo) & (numbers[i] <= hi));
                    });
                else
                    count = Keep(list, count,
                                 [&](uint32_t i) { return (numbers[i] >= lo) & (numbers[i] <= hi); });
                break;
            }
            case TValueCondition::Kind::DateRange: {
                const int32_t* days = p.column->days.data();
                const int32_t from = c.from.value_or(INT32_MIN), to = c.to.value_or(INT32_MAX);
                count = Keep(list, count, [&](uint32_t i) {
                    return (days[i] != 0) & (days[i] >= from) & (days[i] <= to);
                });
                break;
            }
            case TValueCondition::Kind::NoDate: {
                const int32_t* days = p.column->days.data();
                count = Keep(list, count, [&](uint32_t i) { return days[i] == 0; });
                break;
            }
            }
        }
        for (size_t j = 0; j < count; ++j) {
            m_meets[list[j]] = 1;
            m_passing.push_back(static_cast<int32_t>(list[j]));
        }
    }
    m_passingKnown = true;
}

void TRowSelection::Rebuild() {
    if (!Active()) {
        m_mask = std::vector<uint8_t>();
        return;
    }
    if (m_findActive) {
        m_mask.assign(m_rows.Size(), 0);
        const bool conditions = !m_conditions.empty();
        for (int32_t slot : m_found)
            m_mask[static_cast<size_t>(slot)] = conditions ? m_meets[static_cast<size_t>(slot)] : 1;
    } else {
        m_mask.clear();
    }
}

void TRowSelection::Retest(int32_t slot) {
    m_passingKnown = false;
    // What is kept of every row follows its values, whether anything is selected or not.
    if (m_folded) {
        // A row that would not fit (folding makes a byte three at most) or a block mostly left
        // behind: the next find folds every row afresh, into a block of the right size.
        if (m_texts.capacity() - m_texts.size() < 3 * SearchedBytes(slot) ||
            m_staleBytes > m_texts.size() / 2) {
            m_folded = false;
            m_texts = std::string();
        } else {
            Fold(slot);
        }
    } else if (m_folding && static_cast<size_t>(slot) < m_foldedUpTo) {
        // A row the pass has already folded is folded again; one it has not reached yet is
        // folded when it gets there.
        Fold(slot);
    }
    for (Column& column : m_columns)
        Store(column, slot);
    if (!Active())
        return;
    const auto at = static_cast<size_t>(slot);
    if (m_findActive && m_mask.size() < m_rows.Size())
        m_mask.resize(m_rows.Size(), 0);
    bool passes = true;
    if (m_findActive) {
        if (!m_folded)
            FoldAll();
        passes = Found(slot);
        const auto it = std::lower_bound(m_found.begin(), m_found.end(), slot);
        if (passes && (it == m_found.end() || *it != slot))
            m_found.insert(it, slot);
    }
    if (!m_conditions.empty()) {
        if (m_meets.size() < m_rows.Size())
            m_meets.resize(m_rows.Size(), 0);
        m_meets[at] = Meets(slot);
        passes = passes && m_meets[at];
    }
    if (m_findActive)
        m_mask[at] = passes;
}

void TRowSelection::Clear() {
    m_fields.clear();
    m_words.clear();
    m_findText.clear();
    m_findActive = false;
    m_found = std::vector<int32_t>();
    m_foundBefore = std::vector<int32_t>();
    m_conditions.clear();
    m_mask = std::vector<uint8_t>();
    m_meets = std::vector<uint8_t>();
    m_passing = std::vector<int32_t>();
    m_passingKnown = false;
    m_texts = std::string();
    m_textStarts = std::vector<uint64_t>();
    m_textSizes = std::vector<uint32_t>();
    m_foldedFields.clear();
    m_folded = false;
    m_folding = false;
    m_sizedUpTo = m_sizedBytes = m_foldedUpTo = 0;
    m_staleBytes = 0;
    m_columns = std::vector<Column>();
}
