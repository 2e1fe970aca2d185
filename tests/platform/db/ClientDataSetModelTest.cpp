// The client dataset against a plain model of its rules: thousands of random changes, filters and
// orders, the visible rows and the cursor compared after each.

#include "CacheFixture.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>

namespace {

// --- order, filter and cursor against a plain model -----------------------------------------------

// The cache's rules written out the simplest way: ascending by the index field, NULL first, text
// bytewise as if the shorter were padded with blanks; a posted or restored row goes after the rows
// with an equal key; without an index, the provider's order and then the appended rows.
struct ModelRow {
    std::string code;
    std::optional<std::string> name; ///< as the cache keeps it: no trailing blanks
    std::optional<int> born;
    bool alive = true;
};

struct ModelEntry {
    int slot;
    TUpdateKind kind;
    ModelRow old;
};

enum class ModelIndex { None, Name, Born };

int PadCompare(std::string_view a, std::string_view b) {
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

std::string DropTrailingBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string DateText(int days) {
    int y, m, d;
    DecodeDate(days, y, m, d);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    return text;
}

std::string Printable(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

struct ModelRun {
    const char* name;
    unsigned seed;
    ModelIndex index;
    int rows;
    int steps;
};

class CacheModel : public CacheTest, public ::testing::WithParamInterface<ModelRun> {
protected:
    static constexpr int kCodeSize = 8;
    static constexpr int kNameSize = 32;
    static constexpr int kFirstDay = kAug19th2008 - 30;

    CacheModel() : m_rng(GetParam().seed), m_index(GetParam().index) {
        code->Size = kCodeSize;
        name->Size = kNameSize;
    }

    // --- random values ---------------------------------------------------------------------------

    size_t Pick(size_t n) { return m_rng() % n; }
    bool Chance(unsigned percent) { return m_rng() % 100 < percent; }

    /// A name as typed: many equal ones, long common prefixes, blanks and control bytes that
    /// compare against the pad, bytes above 0x7F; empty or trailing blanks sometimes.
    std::string RandomName() {
        static const char* const kPrefixes[] = {"",
                                                "Ch",
                                                "Chateau",
                                                "Chateau ",
                                                "Chateau Margaux",
                                                "Chateau Margaux ",
                                                "Chateau Margaux A",
                                                "Domaine de la Ro"};
        static const char* const kPieces[] = {" ", "\x01", "A", "B", "a", "b", "'", "~", "\xC3\xA9", "  x"};
        std::string s = kPrefixes[Pick(std::size(kPrefixes))];
        for (size_t n = Pick(4); n > 0; --n)
            s += kPieces[Pick(std::size(kPieces))];
        return s;
    }

    std::optional<int> RandomBorn() {
        if (Chance(10))
            return std::nullopt;
        return kFirstDay + static_cast<int>(Pick(60));
    }

    std::string NextCode() {
        char text[16];
        std::snprintf(text, sizeof text, "r%05d", m_nextCode++);
        return text;
    }

    // --- the model -------------------------------------------------------------------------------

    int Compare(int a, int b) const {
        const ModelRow& x = m_rows[static_cast<size_t>(a)];
        const ModelRow& y = m_rows[static_cast<size_t>(b)];
        switch (m_index) {
        case ModelIndex::Name:
            if (!x.name || !y.name)
                return static_cast<int>(x.name.has_value()) - static_cast<int>(y.name.has_value());
            return PadCompare(*x.name, *y.name);
        case ModelIndex::Born:
            if (!x.born || !y.born)
                return static_cast<int>(x.born.has_value()) - static_cast<int>(y.born.has_value());
            return *x.born < *y.born ? -1 : *x.born > *y.born;
        case ModelIndex::None:
            break;
        }
        return a < b ? -1 : a > b;
    }

    bool Less(int a, int b) const { return Compare(a, b) < 0; }

    bool Passes(int slot) const {
        const ModelRow& row = m_rows[static_cast<size_t>(slot)];
        if (!m_filterName && !m_filterBorn)
            return true;
        if (m_filterName)
            return row.name && *row.name == *m_filterName;
        return row.born && *row.born == *m_filterBorn;
    }

    std::vector<int> Visible() const {
        std::vector<int> visible;
        for (int slot : m_order)
            if (Passes(slot))
                visible.push_back(slot);
        return visible;
    }

    int PositionOf(int slot) const {
        const std::vector<int> visible = Visible();
        auto it = std::find(visible.begin(), visible.end(), slot);
        return it == visible.end() ? -1 : static_cast<int>(it - visible.begin());
    }

    int CurrentSlot() const { return m_cur >= 0 ? Visible()[static_cast<size_t>(m_cur)] : -1; }

    void Place(int slot) {
        m_order.insert(std::upper_bound(m_order.begin(), m_order.end(), slot,
                                        [this](int a, int b) { return Less(a, b); }),
                       slot);
    }

    void Unplace(int slot) { m_order.erase(std::find(m_order.begin(), m_order.end(), slot)); }

    void SettleAt(int pos) {
        const int n = static_cast<int>(Visible().size());
        m_cur = n == 0 ? -1 : std::clamp(pos, 0, n - 1);
    }

    /// A posted row stays current; one the filter hides leaves current the row where it would be.
    void SettleOnPosted(int slot) {
        const int pos = PositionOf(slot);
        if (pos >= 0) {
            m_cur = pos;
            return;
        }
        int nearest = 0;
        for (int other : Visible())
            nearest += !Less(slot, other);
        SettleAt(nearest);
    }

    ModelEntry* EntryOf(int slot) {
        for (ModelEntry& e : m_log)
            if (e.slot == slot)
                return &e;
        return nullptr;
    }

    // --- operations on the cache and the model alike ----------------------------------------------

    void OpenWithRandomRows() {
        std::vector<std::vector<TestValue>> rows;
        for (int i = 0; i < GetParam().rows; ++i) {
            ModelRow row{NextCode(), std::nullopt, RandomBorn()};
            TestValue nameValue = N();
            if (!Chance(8)) {
                // The provider may hand an empty text (not NULL), or blanks only.
                const std::string raw = Chance(3) ? std::string(Pick(3), ' ') : RandomName();
                nameValue = T(raw);
                row.name = DropTrailingBlanks(raw);
            }
            rows.push_back(R(row.code.c_str(), nameValue, row.born ? D(*row.born) : N()));
            m_rows.push_back(row);
        }
        cds.SetIndexFieldNames(IndexNames(m_index));
        Open(std::move(rows));
        for (size_t slot = 0; slot < m_rows.size(); ++slot)
            m_order.push_back(static_cast<int>(slot));
        std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) { return Less(a, b); });
        SettleAt(0);
    }

    static const char* IndexNames(ModelIndex index) {
        return index == ModelIndex::Name ? "NAME" : index == ModelIndex::Born ? "BORN" : "";
    }

    void AppendRandomRow(const std::string& typed) {
        ModelRow row{NextCode(), std::nullopt, RandomBorn()};
        const bool leaveNull = Chance(8);
        cds.Append();
        code->SetAsString(row.code);
        if (!leaveNull) {
            name->SetAsString(typed);
            const std::string kept = DropTrailingBlanks(typed);
            if (!kept.empty())
                row.name = kept;
        }
        if (row.born)
            born->SetAsDateTime(*row.born);
        cds.Post();
        const int slot = static_cast<int>(m_rows.size());
        m_rows.push_back(row);
        m_log.push_back(ModelEntry{slot, TUpdateKind::ukInsert, {}});
        Place(slot);
        SettleOnPosted(slot);
        m_lastOp = "append " + row.code + " '" + Printable(typed) + "'";
    }

    void AppendRun() {
        // Many rows at one place in the order.
        const std::string typed = RandomName();
        const size_t count = 50 + Pick(250);
        for (size_t i = 0; i < count; ++i)
            AppendRandomRow(Chance(70) ? typed : typed + (Chance(50) ? "A" : "\x01"));
        m_lastOp = "append run of " + std::to_string(count) + " near '" + Printable(typed) + "'";
    }

    void GoToRandomRow() {
        const int n = cds.RecordCount();
        const int pos = static_cast<int>(Pick(static_cast<size_t>(n)));
        cds.SetRecNo(pos + 1);
        m_cur = pos;
    }

    /// Changes the name (to a new one, NULL or the same again) or the date of a random row.
    void EditRandomRow() {
        if (cds.RecordCount() == 0)
            return;
        GoToRandomRow();
        const int slot = CurrentSlot();
        ModelRow& row = m_rows[static_cast<size_t>(slot)];
        if (!EntryOf(slot))
            m_log.push_back(ModelEntry{slot, TUpdateKind::ukModify, row});
        Unplace(slot);
        cds.Edit();
        const size_t what = Pick(10);
        if (what < 6) {
            const std::string typed = RandomName();
            name->SetAsString(typed);
            const std::string kept = DropTrailingBlanks(typed);
            row.name = kept.empty() ? std::nullopt : std::optional<std::string>(kept);
            m_lastOp = "rename " + row.code + " to '" + Printable(typed) + "'";
        } else if (what < 7) {
            name->Clear();
            row.name.reset();
            m_lastOp = "clear name of " + row.code;
        } else if (what < 8) {
            // The same key again still counts as a change: the row goes after its equals. (An
            // empty text comes back as pad blanks and so is written as NULL.)
            const std::string shown = name->AsString();
            name->SetAsString(shown);
            const std::string kept = DropTrailingBlanks(shown);
            row.name = kept.empty() ? std::nullopt : std::optional<std::string>(kept);
            m_lastOp = "rewrite name of " + row.code;
        } else {
            row.born = RandomBorn();
            if (row.born)
                born->SetAsDateTime(*row.born);
            else
                born->Clear();
            m_lastOp = "redate " + row.code;
        }
        cds.Post();
        Place(slot);
        SettleOnPosted(slot);
    }

    void DeleteRandomRows(size_t count) {
        if (cds.RecordCount() == 0)
            return;
        GoToRandomRow();
        m_lastOp = "delete " + std::to_string(count) + " from " + std::to_string(m_cur + 1);
        for (size_t i = 0; i < count && cds.RecordCount() > 0; ++i) {
            const int slot = CurrentSlot();
            cds.Delete();
            if (ModelEntry* e = EntryOf(slot)) {
                if (e->kind == TUpdateKind::ukInsert)
                    m_log.erase(m_log.begin() + (e - m_log.data()));
                else
                    e->kind = TUpdateKind::ukDelete;
            } else {
                m_log.push_back(ModelEntry{slot, TUpdateKind::ukDelete, m_rows[static_cast<size_t>(slot)]});
            }
            m_rows[static_cast<size_t>(slot)].alive = false;
            Unplace(slot);
            SettleAt(m_cur);
        }
    }

    void FilterOnName() {
        std::vector<int> named;
        for (int slot : m_order)
            if (m_rows[static_cast<size_t>(slot)].name)
                named.push_back(slot);
        if (named.empty())
            return;
        const std::string value = *m_rows[static_cast<size_t>(named[Pick(named.size())])].name;
        std::string literal;
        for (char c : value)
            literal += c == '\'' ? "''" : std::string(1, c);
        cds.SetFilter("NAME = '" + literal + (Chance(30) ? "  '" : "'"));
        cds.SetFiltered(true);
        m_filterName = value;
        m_filterBorn.reset();
        SettleAt(0);
        m_lastOp = "filter on name '" + Printable(value) + "'";
    }

    void FilterOnBorn() {
        const int days = kFirstDay + static_cast<int>(Pick(60));
        cds.SetFilter("BORN = '" + DateText(days) + "'");
        cds.SetFiltered(true);
        m_filterBorn = days;
        m_filterName.reset();
        SettleAt(0);
        m_lastOp = "filter on date " + DateText(days);
    }

    void FilterOff() {
        if (!cds.Filtered())
            return;
        cds.SetFiltered(false);
        m_filterName.reset();
        m_filterBorn.reset();
        SettleAt(0);
        m_lastOp = "filter off";
    }

    void ChangeIndex() {
        const ModelIndex next = static_cast<ModelIndex>((static_cast<size_t>(m_index) + 1 + Pick(2)) % 3);
        const int current = CurrentSlot();
        cds.SetIndexFieldNames(IndexNames(next));
        m_index = next;
        std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) { return Less(a, b); });
        const int pos = current >= 0 ? PositionOf(current) : -1;
        SettleAt(pos >= 0 ? pos : 0);
        m_lastOp = std::string("index on '") + IndexNames(next) + "'";
    }

    void ApplyRefusingSome() {
        std::set<size_t> refused;
        for (size_t i = 0; i < m_log.size(); ++i)
            if (Chance(25))
                refused.insert(i);
        const int current = CurrentSlot();
        const int currentPos = m_cur;
        provider.refuse = refused;
        ASSERT_EQ(cds.ApplyUpdates(-1), static_cast<int>(refused.size()));
        for (size_t i : refused) {
            ModelEntry& e = m_log[i];
            switch (e.kind) {
            case TUpdateKind::ukModify:
                Unplace(e.slot);
                m_rows[static_cast<size_t>(e.slot)] = e.old;
                Place(e.slot);
                break;
            case TUpdateKind::ukInsert:
                Unplace(e.slot);
                m_rows[static_cast<size_t>(e.slot)].alive = false;
                break;
            case TUpdateKind::ukDelete:
                m_rows[static_cast<size_t>(e.slot)] = e.old;
                Place(e.slot);
                break;
            }
        }
        m_lastOp = "apply of " + std::to_string(m_log.size()) + " refusing " + std::to_string(refused.size());
        m_log.clear();
        if (refused.empty())
            return;
        const int pos = current >= 0 && m_rows[static_cast<size_t>(current)].alive ? PositionOf(current) : -1;
        SettleAt(pos >= 0 ? pos : currentPos);
    }

    /// Walks the rows with the cursor, both ways; the first row is current afterwards.
    std::string Walk() {
        std::vector<std::string> forward, backward;
        for (cds.First(); !cds.Eof(); cds.Next())
            forward.push_back(code->AsString());
        for (cds.Last(); !cds.Bof(); cds.Prior())
            backward.push_back(code->AsString());
        std::reverse(backward.begin(), backward.end());
        SettleAt(0);
        m_lastOp = "walk";
        std::vector<std::string> expected;
        for (int slot : Visible())
            expected.push_back(Padded(m_rows[static_cast<size_t>(slot)].code, kCodeSize));
        if (forward != expected)
            return "walking forward met " + std::to_string(forward.size()) + " rows, not the model's " +
                   std::to_string(expected.size()) + " in its order";
        if (backward != expected)
            return "walking backward met other rows";
        return "";
    }

    // --- comparing ---------------------------------------------------------------------------------

    static std::string Padded(const std::string& s, int size) {
        return s + std::string(static_cast<size_t>(std::max(0, size - static_cast<int>(s.size()))), ' ');
    }

    std::string Expected(int slot) const {
        const ModelRow& row = m_rows[static_cast<size_t>(slot)];
        return row.code + " " + (row.name ? "'" + Printable(*row.name) + "'" : "NULL") + " " +
               (row.born ? DateText(*row.born) : "NULL");
    }

    std::string Actual(int pos) const {
        return Trim(cds.TextAt(pos, code)) + " " +
               (cds.IsNullAt(pos, name) ? "NULL"
                                        : "'" + Printable(DropTrailingBlanks(cds.TextAt(pos, name))) + "'") +
               " " + (cds.IsNullAt(pos, born) ? "NULL" : cds.TextAt(pos, born));
    }

    /// What differs between the cache and the model; empty when nothing. The whole sequence is
    /// compared only when `everyRow`.
    std::string Mismatch(bool everyRow) const {
        const std::vector<int> visible = Visible();
        if (cds.RecordCount() != static_cast<int>(visible.size()))
            return "RecordCount " + std::to_string(cds.RecordCount()) + ", model " +
                   std::to_string(visible.size());
        if (cds.RecNo() != m_cur + 1)
            return "RecNo " + std::to_string(cds.RecNo()) + ", model " + std::to_string(m_cur + 1);
        if (m_cur >= 0 &&
            code->AsString() !=
                Padded(m_rows[static_cast<size_t>(visible[static_cast<size_t>(m_cur)])].code, kCodeSize))
            return "current row " + code->AsString() + ", model " +
                   Expected(visible[static_cast<size_t>(m_cur)]);
        if (cds.ChangeCount() != static_cast<int>(m_log.size()))
            return "ChangeCount " + std::to_string(cds.ChangeCount()) + ", model " +
                   std::to_string(m_log.size());
        if (!everyRow)
            return "";
        for (size_t i = 0; i < visible.size(); ++i) {
            const int pos = static_cast<int>(i);
            const ModelRow& row = m_rows[static_cast<size_t>(visible[i])];
            const bool same = cds.TextAt(pos, code) == Padded(row.code, kCodeSize) &&
                              cds.IsNullAt(pos, name) == !row.name &&
                              (!row.name || cds.TextAt(pos, name) == Padded(*row.name, kNameSize)) &&
                              cds.IsNullAt(pos, born) == !row.born &&
                              (!row.born || cds.DateTimeAt(pos, born) == *row.born);
            if (!same)
                return "row " + std::to_string(i + 1) + " of " + std::to_string(visible.size()) + " is " +
                       Actual(pos) + ", model " + Expected(visible[i]) +
                       (i > 0 ? " (after " + Expected(visible[i - 1]) + ")" : "");
        }
        return "";
    }

    std::mt19937 m_rng;
    ModelIndex m_index;
    std::vector<ModelRow> m_rows; ///< by slot: the provider's rows, then the appended ones
    std::vector<int> m_order;     ///< live slots in index order
    std::vector<ModelEntry> m_log;
    std::optional<std::string> m_filterName;
    std::optional<int> m_filterBorn;
    int m_cur = -1; ///< position among the visible rows
    int m_nextCode = 0;
    std::string m_lastOp;
};

TEST_P(CacheModel, OrderFilterAndCursorFollowThroughThousandsOfChanges) {
    OpenWithRandomRows();
    ASSERT_EQ(Mismatch(true), "") << "after opening";
    const int steps = GetParam().steps;
    for (int step = 0; step < steps; ++step) {
        bool everyRow = step % 8 == 0;
        if (step == steps / 3) {
            // Most rows go, in long runs, so whole stretches of the order empty.
            FilterOff();
            while (cds.RecordCount() > 300) {
                DeleteRandomRows(100 + Pick(300));
                ASSERT_EQ(Mismatch(true), "") << "step " << step << ", " << m_lastOp;
            }
            everyRow = true;
        }
        const size_t op = Pick(100);
        if (op < 25) {
            AppendRandomRow(RandomName());
        } else if (op < 50) {
            EditRandomRow();
        } else if (op < 65) {
            DeleteRandomRows(1);
        } else if (op < 67) {
            DeleteRandomRows(20 + Pick(200));
            everyRow = true;
        } else if (op < 70) {
            AppendRun();
            everyRow = true;
        } else if (op < 76) {
            FilterOnName();
            everyRow = true;
        } else if (op < 79) {
            FilterOnBorn();
            everyRow = true;
        } else if (op < 85) {
            FilterOff();
            everyRow = true;
        } else if (op < 89) {
            ChangeIndex();
            everyRow = true;
        } else if (op < 98) {
            ASSERT_NO_FATAL_FAILURE(ApplyRefusingSome()) << "step " << step;
            everyRow = true;
        } else {
            ASSERT_EQ(Walk(), "") << "step " << step;
        }
        ASSERT_EQ(Mismatch(everyRow), "") << "step " << step << ", " << m_lastOp;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, CacheModel,
                         ::testing::Values(ModelRun{"ByName", 20240611u, ModelIndex::Name, 6000, 4000},
                                           ModelRun{"ByDate", 7u, ModelIndex::Born, 5000, 3000},
                                           ModelRun{"InProviderOrder", 31337u, ModelIndex::None, 5000, 3000}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
