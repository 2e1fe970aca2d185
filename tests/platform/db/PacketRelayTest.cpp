// The relay that stores a packet's rows on a thread of its own: every row arrives, in order and
// byte for byte, and a failure on either side comes out on the reading side without a hang.

#include "platform/db/PacketRelay.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct StoredRow {
    std::vector<bool> nulls;
    std::vector<std::string> texts;
    std::vector<int> days;
    bool operator==(const StoredRow&) const = default;
};

/// Keeps what it is given; fails at row `failAt` when set.
class RecordingSink : public TPacketSink {
public:
    size_t columns = 0;
    std::vector<StoredRow> rows;
    long failAt = -1;
    bool refuseColumns = false;

    void Columns(const std::vector<TColumnInfo>& c) override {
        if (refuseColumns)
            throw std::runtime_error("Field 'WINE' not found");
        columns = c.size();
    }
    void Row(const TColumnValue* values) override {
        if (static_cast<long>(rows.size()) == failAt)
            throw std::runtime_error("row " + std::to_string(failAt) + " refused");
        StoredRow row;
        for (size_t i = 0; i < columns; ++i) {
            row.nulls.push_back(values[i].IsNull);
            row.texts.emplace_back(values[i].Text);
            row.days.push_back(values[i].Days);
        }
        rows.push_back(std::move(row));
    }
};

std::vector<TColumnInfo> ThreeColumns() {
    return {{"ID", TColumnKind::ckText, 38},
            {"NOTES", TColumnKind::ckTextBlob, 0},
            {"TASTED", TColumnKind::ckDate, 0}};
}

// Row i: an ID, notes whose size varies from none to more than a batch holds, a date or NULL.
StoredRow MadeRow(int i) {
    const size_t noteSize = i % 97 == 0 ? 300 * 1024 : static_cast<size_t>(i % 13) * 17;
    StoredRow row;
    row.nulls = {false, i % 5 == 0, i % 7 == 0};
    row.texts = {"{" + std::to_string(i) + "}", row.nulls[1] ? "" : std::string(noteSize, char('a' + i % 26)),
                 ""};
    row.days = {0, 0, row.nulls[2] ? 0 : 40000 + i};
    return row;
}

void Send(TPacketSink& sink, const StoredRow& row) {
    std::vector<TColumnValue> values(row.texts.size());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = TColumnValue{row.nulls[i], row.texts[i], row.days[i]};
    sink.Row(values.data());
}

TEST(PacketRelay, EveryRowArrivesInOrderByteForByte) {
    for (int count : {0, 1, 255, 256, 257, 3000}) {
        RecordingSink target;
        std::vector<StoredRow> sent;
        int64_t taken = 0;
        {
            TPacketRelay relay(target);
            relay.RowTaken = [&](int64_t rows) { taken = rows; };
            relay.Columns(ThreeColumns());
            for (int i = 0; i < count; ++i) {
                sent.push_back(MadeRow(i));
                Send(relay, sent.back());
            }
            relay.Finish();
        }
        EXPECT_EQ(taken, count);
        ASSERT_EQ(target.rows.size(), sent.size()) << count << " rows";
        EXPECT_TRUE(target.rows == sent) << count << " rows";
    }
}

TEST(PacketRelay, FailuresComeOutOnTheReadingSide) {
    // The target refuses the columns: at once.
    {
        RecordingSink target;
        target.refuseColumns = true;
        TPacketRelay relay(target);
        EXPECT_THROW(relay.Columns(ThreeColumns()), std::runtime_error);
    }
    // The target fails at a row: a later row or the finish raises its exception.
    for (long failAt : {0L, 700L}) {
        RecordingSink target;
        target.failAt = failAt;
        TPacketRelay relay(target);
        relay.Columns(ThreeColumns());
        try {
            for (int i = 0; i < 5000; ++i)
                Send(relay, MadeRow(i));
            relay.Finish();
            ADD_FAILURE() << "no failure at row " << failAt;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "row " + std::to_string(failAt) + " refused");
        }
        EXPECT_EQ(static_cast<long>(target.rows.size()), failAt);
    }
    // The reading side gives up (a close during a load): the relay goes without waiting for rows
    // that will not come.
    RecordingSink target;
    EXPECT_THROW(
        {
            TPacketRelay relay(target);
            relay.RowTaken = [](int64_t rows) {
                if (rows == 1000)
                    throw std::runtime_error("abandoned");
            };
            relay.Columns(ThreeColumns());
            for (int i = 0; i < 5000; ++i)
                Send(relay, MadeRow(i));
        },
        std::runtime_error);
    EXPECT_LE(target.rows.size(), 1000u);
}

} // namespace
