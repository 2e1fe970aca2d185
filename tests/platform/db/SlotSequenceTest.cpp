// The blocked sequence of row slots against a plain vector doing the same edits: positions,
// searches and the blocks' bookkeeping must agree through splits, emptied blocks, narrowing in
// place and refilling.

#include "platform/db/SlotSequence.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Entry = TSlotSequence::Entry;

Entry E(uint64_t key, int32_t slot) {
    Entry e;
    e.hint = key;
    e.slot = slot;
    return e;
}

bool ByKey(const Entry& a, const Entry& b) {
    return a.hint < b.hint;
}

void ExpectSame(const std::vector<Entry>& model, const TSlotSequence& seq) {
    ASSERT_EQ(model.size(), seq.size());
    ASSERT_EQ(model.empty(), seq.empty());
    std::vector<int32_t> walked;
    seq.ForEach([&](const Entry& e) { walked.push_back(e.slot); });
    ASSERT_EQ(model.size(), walked.size());
    for (size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(model[i].slot, seq[i]) << "at " << i;
        ASSERT_EQ(model[i].slot, walked[i]) << "at " << i;
    }
}

struct Edits {
    const char* name;
    size_t start; ///< entries assigned first
    int operations;
    int insertPercent; ///< the rest erase
};

class SlotSequenceEdits : public ::testing::TestWithParam<Edits> {};

// Ordered inserts at their upper bound and erases of random positions, as the cache makes them;
// the keys repeat so that runs of equal keys cross block borders.
TEST_P(SlotSequenceEdits, AgreeWithAPlainVector) {
    const Edits& edits = GetParam();
    std::mt19937 random(7);
    std::vector<Entry> model;
    int32_t nextSlot = 0;
    for (size_t i = 0; i < edits.start; ++i)
        model.push_back(E(i / 3, nextSlot++));
    TSlotSequence seq;
    seq.Assign(model);
    ExpectSame(model, seq);

    const uint64_t keys = edits.start / 3 + 10;
    for (int op = 0; op < edits.operations; ++op) {
        if (model.empty() || static_cast<int>(random() % 100) < edits.insertPercent) {
            const Entry e = E(random() % keys, nextSlot++);
            const auto at = std::upper_bound(model.begin(), model.end(), e, ByKey);
            ASSERT_EQ(static_cast<size_t>(at - model.begin()), seq.UpperBound(e, ByKey));
            seq.Insert(static_cast<size_t>(at - model.begin()), e);
            model.insert(at, e);
        } else {
            const size_t pos = random() % model.size();
            seq.Erase(pos);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(pos));
        }
        const Entry probe = E(random() % keys, -1);
        ASSERT_EQ(
            static_cast<size_t>(std::lower_bound(model.begin(), model.end(), probe, ByKey) - model.begin()),
            seq.LowerBound(probe, ByKey));
        ASSERT_EQ(
            static_cast<size_t>(std::upper_bound(model.begin(), model.end(), probe, ByKey) - model.begin()),
            seq.UpperBound(probe, ByKey));
        if (op % 97 == 0)
            ExpectSame(model, seq);
        if (op % 500 == 250) {
            // A find narrowing the rows in place, emptying blocks and leaving others small.
            const int32_t every = 2 + op % 3;
            seq.KeepIf([&](const Entry& e) { return e.slot % every != 0; });
            std::erase_if(model, [&](const Entry& e) { return e.slot % every == 0; });
            ExpectSame(model, seq);
        }
        if (op % 1000 == 999) {
            // Refilled over the blocks it had.
            seq.Assign(model);
            ExpectSame(model, seq);
        }
    }
    ExpectSame(model, seq);
}

INSTANTIATE_TEST_SUITE_P(Cases, SlotSequenceEdits,
                         ::testing::Values(Edits{"GrowFromNothing", 0, 6000, 100},
                                           Edits{"GrowPastSplits", 3000, 4000, 90},
                                           Edits{"ShrinkToNothingAndBack", 1500, 6000, 30},
                                           Edits{"Mixed", 5000, 8000, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SlotSequence, InsertsAtBothEndsAndAtABlockBorder) {
    TSlotSequence seq;
    std::vector<Entry> model;
    for (int32_t i = 0; i < static_cast<int32_t>(TSlotSequence::kMaxBlock); ++i)
        model.push_back(E(0, i));
    seq.Assign(model);
    const size_t border = TSlotSequence::kMaxBlock / 2; // where the first assigned block ends
    const std::pair<size_t, int32_t> inserts[] = {
        {0, -1}, {model.size() + 1, -2}, {border + 1, -3}, {border, -4}};
    for (auto [pos, slot] : inserts) {
        seq.Insert(pos, E(0, slot));
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(pos), E(0, slot));
        ExpectSame(model, seq);
    }
    seq.Clear();
    EXPECT_TRUE(seq.empty());
    EXPECT_EQ(0u, seq.UpperBound(E(0, 0), ByKey));
}

} // namespace
