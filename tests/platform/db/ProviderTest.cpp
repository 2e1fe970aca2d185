// The data path against real Firebird database files: reading a packet, writing changes as SQL,
// durability of every apply, and the connection's failures.

#include "FbTestDb.h"
#include "platform/core/Exceptions.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/FbAttachment.h"
#include "platform/db/FbStatement.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Collects a packet as text rows ("<null>" for NULL, days for dates).
struct TextSink : TPacketSink {
    std::vector<TColumnInfo> columns;
    std::vector<std::string> rows;
    void Columns(const std::vector<TColumnInfo>& c) override { columns = c; }
    void Row(const TColumnValue* values) override {
        std::string row;
        for (size_t i = 0; i < columns.size(); ++i) {
            row += i ? "|" : "";
            const auto& v = values[i];
            row += v.IsNull                                 ? "<null>"
                   : columns[i].Kind == TColumnKind::ckDate ? std::to_string(v.Days)
                                                            : std::string(v.Text);
        }
        rows.push_back(row);
    }
};

const std::vector<TDeltaField> kFields = {
    {"CODE", TColumnKind::ckText, pfInUpdate | pfInWhere},
    {"NAME", TColumnKind::ckText, pfInUpdate | pfInWhere},
    {"BORN", TColumnKind::ckDate, pfInUpdate | pfInWhere},
    {"MEMO", TColumnKind::ckTextBlob, pfInUpdate},
};

TColumnValue Null() {
    return {};
}
TColumnValue Text(std::string_view s) {
    return {false, s, 0};
}
TColumnValue Day(int days) {
    return {false, {}, days};
}

TDeltaRecord Change(TUpdateKind kind, std::vector<TColumnValue> oldValues,
                    std::vector<TColumnValue> newValues) {
    return {kind, std::move(oldValues), std::move(newValues)};
}

} // namespace

TEST(Provider, ReadsEveryRowWithPadRemovedNullsDatesAndTextBlobs) {
    FbTestDb db;
    db.Exec({"INSERT INTO ITEMS VALUES ('a1', 'Caf\xC3\xA9 noir', '2008-08-19', 'line one\nline two')",
             "INSERT INTO ITEMS VALUES (NULL, '', NULL, '')"});
    Connection con(db.path);
    TextSink sink;
    con.provider.GetRecords(sink);

    ASSERT_EQ(sink.columns.size(), 4u);
    EXPECT_EQ(sink.columns[0].Name, "CODE");
    EXPECT_EQ(sink.columns[0].Kind, TColumnKind::ckText);
    EXPECT_EQ(sink.columns[1].Length, 20);
    EXPECT_EQ(sink.columns[2].Kind, TColumnKind::ckDate);
    EXPECT_EQ(sink.columns[3].Kind, TColumnKind::ckTextBlob);
    // 19 August 2008 is day 39679; an empty CHAR is blanks (not NULL) and an empty BLOB is not NULL.
    EXPECT_EQ(sink.rows,
              (std::vector<std::string>{"a1|Caf\xC3\xA9 noir|39679|line one\nline two", "<null>||<null>|"}));
}

// A row key is binary: a blank at its end is part of it, unlike the pad of a text.
TEST(Provider, BinaryValuesKeepTheirTrailingBlankBytes) {
    FbTestDb db;
    EXPECT_EQ(db.Query("SELECT CAST(x'41202020' AS CHAR(4) CHARACTER SET OCTETS), CAST('A' AS CHAR(4)) "
                       "FROM RDB$DATABASE"),
              std::vector<std::string>{"A   |A"});
}

TEST(Provider, AppliesInsertUpdateAndDeleteFindingRowsWithNullColumns) {
    FbTestDb db;
    db.Exec({"INSERT INTO ITEMS (CODE, NAME) VALUES ('k', NULL)"});
    Connection con(db.path);

    auto results = con.provider.ApplyDelta(
        kFields,
        {Change(TUpdateKind::ukInsert, {}, {Text("n"), Text("New"), Day(39679), Text("memo\r\ntext")}),
         Change(TUpdateKind::ukModify, {Text("k"), Null(), Null(), Null()},
                {Text("k"), Text("Named"), Null(), Text("written")})});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].Applied) << results[0].Message;
    EXPECT_TRUE(results[1].Applied) << results[1].Message;
    EXPECT_EQ(db.Query("SELECT CODE, NAME, BORN, MEMO FROM ITEMS ORDER BY CODE"),
              (std::vector<std::string>{"k|Named|<null>|written", "n|New|39679|memo\r\ntext"}));

    results = con.provider.ApplyDelta(
        kFields, {Change(TUpdateKind::ukDelete, {Text("k"), Text("Named"), Null(), Text("ignored")}, {})});
    EXPECT_TRUE(results[0].Applied) << results[0].Message;
    EXPECT_EQ(db.Query("SELECT CODE FROM ITEMS"), std::vector<std::string>{"n"});
}

namespace {

// One change as rows of the table in the form Query gives them: "CODE|NAME|BORN|MEMO" (dates as
// day numbers, "<null>" for NULL); `before` is empty for an insert, `after` for a delete.
struct RowChange {
    std::string before;
    std::string after;
};

struct ShapeStep {
    const char* name;
    std::vector<RowChange> changes; ///< one apply
};

// The values of a row text, viewing into it.
std::vector<TColumnValue> ValuesOf(const std::string& row) {
    std::vector<TColumnValue> values;
    size_t start = 0;
    for (size_t i = 0; i < kFields.size(); ++i) {
        const size_t bar = std::min(row.find('|', start), row.size());
        const std::string_view text = std::string_view(row).substr(start, bar - start);
        if (text == "<null>")
            values.push_back(Null());
        else if (kFields[i].Kind == TColumnKind::ckDate)
            values.push_back(Day(std::stoi(std::string(text))));
        else
            values.push_back(Text(text));
        start = bar + 1;
    }
    return values;
}

std::vector<std::string> Sorted(std::vector<std::string> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

// The fields written one by one as they change, or NAME, BORN and MEMO as one group that is
// written whole when one of them changes (the unchanged ones with the values they had).
struct ShapeFields {
    const char* name;
    std::vector<TDeltaField> fields;
};
void PrintTo(const ShapeFields& f, std::ostream* os) {
    *os << f.name;
}

std::vector<TDeltaField> Grouped() {
    std::vector<TDeltaField> fields = kFields;
    for (size_t i = 1; i < fields.size(); ++i)
        fields[i].WriteGroup = 1;
    return fields;
}

class ShapesInTurn : public ::testing::TestWithParam<ShapeFields> {};

INSTANTIATE_TEST_SUITE_P(Provider, ShapesInTurn,
                         ::testing::Values(ShapeFields{"EachAlone", kFields},
                                           ShapeFields{"Grouped", Grouped()}),
                         [](const auto& info) { return std::string(info.param.name); });

// Changes that share a statement (the same columns written, NULL old values compared like others)
// differ but for their values; every apply must reach exactly its own row, whatever came before.
TEST_P(ShapesInTurn, ChangesOfEveryShapeReachExactlyTheirRows) {
    const std::vector<TDeltaField>& fields = GetParam().fields;
    FbTestDb db;
    // Twins differ only in which column is NULL, so a WHERE of the wrong shape would hit the other.
    std::vector<std::string> table = {
        "a|Alpha|39679|ma",     "b|<null>|39679|<null>",  "c|Gamma|<null>|mc",   "d|<null>|<null>|<null>",
        "t|Twin|<null>|<null>", "t|<null>|<null>|<null>", "u|Twin|39680|<null>", "u|Twin|<null>|<null>",
        "v|Vee|<null>|<null>",  "v|<null>|39680|<null>",
    };
    db.Exec({"INSERT INTO ITEMS VALUES ('a', 'Alpha', '2008-08-19', 'ma')",
             "INSERT INTO ITEMS VALUES ('b', NULL, '2008-08-19', NULL)",
             "INSERT INTO ITEMS VALUES ('c', 'Gamma', NULL, 'mc')",
             "INSERT INTO ITEMS VALUES ('d', NULL, NULL, NULL)",
             "INSERT INTO ITEMS VALUES ('t', 'Twin', NULL, NULL)",
             "INSERT INTO ITEMS VALUES ('t', NULL, NULL, NULL)",
             "INSERT INTO ITEMS VALUES ('u', 'Twin', '2008-08-20', NULL)",
             "INSERT INTO ITEMS VALUES ('u', 'Twin', NULL, NULL)",
             "INSERT INTO ITEMS VALUES ('v', 'Vee', NULL, NULL)",
             "INSERT INTO ITEMS VALUES ('v', NULL, '2008-08-20', NULL)"});
    const char* const select = "SELECT CODE, NAME, BORN, MEMO FROM ITEMS";
    ASSERT_EQ(Sorted(db.Query(select)), Sorted(table));

    const ShapeStep steps[] = {
        {"name set, nothing NULL", {{"a|Alpha|39679|ma", "a|Alpha2|39679|ma"}}},
        {"date set, date NULL", {{"c|Gamma|<null>|mc", "c|Gamma|39000|mc"}}},
        {"name set, name NULL", {{"b|<null>|39679|<null>", "b|Beta|39679|<null>"}}},
        {"name set again, nothing NULL", {{"a|Alpha2|39679|ma", "a|Alpha3|39679|ma"}}},
        {"date set, name and date NULL", {{"t|<null>|<null>|<null>", "t|<null>|39001|<null>"}}},
        {"date set, date NULL, its twin", {{"t|Twin|<null>|<null>", "t|Twin|39002|<null>"}}},
        {"date set, nothing NULL", {{"u|Twin|39680|<null>", "u|Twin|39003|<null>"}}},
        {"date set, date NULL, alike but for it", {{"u|Twin|<null>|<null>", "u|Twin|39004|<null>"}}},
        {"name and date set", {{"c|Gamma|39000|mc", "c|Gamma2|39005|mc"}}},
        {"name set to NULL", {{"a|Alpha3|39679|ma", "a|<null>|39679|ma"}}},
        {"one NULL beside a value, each the other's, in one apply",
         {{"v|Vee|<null>|<null>", "v|Vee|<null>|mv"}, {"v|<null>|39680|<null>", "v|<null>|39680|mw"}}},
        {"a date then a name of rows with NULLs",
         {{"v|Vee|<null>|mv", "v|Vee|39011|mv"}, {"v|<null>|39680|mw", "v|Wee|39010|mw"}}},
        {"memo only, two NULLs compared", {{"d|<null>|<null>|<null>", "d|<null>|<null>|md"}}},
        {"nothing changed", {{"b|Beta|39679|<null>", "b|Beta|39679|<null>"}}},
        {"every shape in one apply",
         {{"u|Twin|39003|<null>", "u|Twin|39006|<null>"},
          {"t|<null>|39001|<null>", "t|Tin|39001|<null>"},
          {"u|Twin|39004|<null>", "u|Twin|39007|<null>"},
          {"", "e|<null>|<null>|<null>"},
          {"t|Twin|39002|<null>", "t|Twin|<null>|mt"},
          {"", "f|Phi|39679|mf"}}},
        {"delete, NULLs compared", {{"d|<null>|<null>|md", ""}}},
        {"delete, nothing NULL", {{"b|Beta|39679|<null>", ""}}},
        {"delete, name NULL", {{"a|<null>|39679|ma", ""}}},
        {"delete, date NULL", {{"t|Twin|<null>|mt", ""}}},
        {"insert", {{"", "g|Gee|39010|mg"}}},
        {"modify of a row just inserted", {{"g|Gee|39010|mg", "g|<null>|39010|mg"}}},
    };

    Connection con(db.path);
    for (const ShapeStep& step : steps) {
        SCOPED_TRACE(step.name);
        std::vector<TDeltaRecord> delta;
        for (const RowChange& c : step.changes) {
            const TUpdateKind kind = c.before.empty()  ? TUpdateKind::ukInsert
                                     : c.after.empty() ? TUpdateKind::ukDelete
                                                       : TUpdateKind::ukModify;
            delta.push_back(Change(kind, c.before.empty() ? std::vector<TColumnValue>{} : ValuesOf(c.before),
                                   c.after.empty() ? std::vector<TColumnValue>{} : ValuesOf(c.after)));
            if (!c.before.empty()) {
                auto it = std::find(table.begin(), table.end(), c.before);
                ASSERT_NE(it, table.end()) << c.before;
                table.erase(it);
            }
            if (!c.after.empty())
                table.push_back(c.after);
        }
        const std::vector<TApplyResult> results = con.provider.ApplyDelta(fields, delta);
        ASSERT_EQ(results.size(), delta.size());
        for (const TApplyResult& r : results)
            EXPECT_TRUE(r.Applied) << r.Message;
        ASSERT_EQ(Sorted(db.Query(select)), Sorted(table));
    }
}

// Applied changes keep their savepoint until the next change's or the commit: a refused change after
// them undoes itself alone, and rows alike after them still change just one.
TEST(Provider, ARefusedChangeUndoesOnlyItselfAfterAppliedOnes) {
    FbTestDb db;
    db.Exec({"INSERT INTO ITEMS (CODE, NAME) VALUES ('a', 'Alpha')",
             "INSERT INTO ITEMS (CODE, NAME) VALUES ('b', 'Beta')",
             "INSERT INTO ITEMS (CODE, NAME) VALUES ('t', 'Twin')",
             "INSERT INTO ITEMS (CODE, NAME) VALUES ('t', 'Twin')"});
    Connection con(db.path);
    auto results = con.provider.ApplyDelta(
        kFields, {Change(TUpdateKind::ukModify, {Text("a"), Text("Alpha"), Null(), Null()},
                         {Text("a"), Text("Alpha2"), Null(), Null()}),
                  Change(TUpdateKind::ukDelete, {Text("b"), Text("Beta"), Null(), Null()}, {}),
                  Change(TUpdateKind::ukModify, {Text("x"), Text("Gone"), Null(), Null()},
                         {Text("x"), Text("Gone2"), Null(), Null()}),
                  Change(TUpdateKind::ukModify, {Text("t"), Text("Twin"), Null(), Null()},
                         {Text("t"), Text("Twin2"), Null(), Null()})});
    ASSERT_EQ(results.size(), 4u);
    EXPECT_TRUE(results[0].Applied && results[1].Applied && results[3].Applied);
    EXPECT_FALSE(results[2].Applied);
    EXPECT_EQ(db.Query("SELECT CODE, NAME FROM ITEMS ORDER BY CODE, NAME"),
              (std::vector<std::string>{"a|Alpha2", "t|Twin", "t|Twin2"}));
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> setup;
    TUpdateKind kind;
    const char* messagePart;
    std::vector<std::string> rowsAfter;
    bool conflict; ///< another user's change came first: worth reading the row again
};

class RefusedChange : public ::testing::TestWithParam<RefusedCase> {};

// A change that finds no row or several, or that the database rejects, is undone and reported; the
// changes around it still go through.
TEST_P(RefusedChange, IsUndoneAndReportedWhileOthersApply) {
    const auto& c = GetParam();
    FbTestDb db;
    db.Exec(c.setup);
    Connection con(db.path);
    std::vector<TColumnValue> old = {Text("d"), Text("Twin"), Null(), Null()};
    std::vector<TColumnValue> changed = {Text("d"), Text("Changed"), Null(), Null()};
    std::string tooLong(21, 'x');
    if (c.kind == TUpdateKind::ukInsert)
        changed = {Text("d"), Text(tooLong), Null(), Null()};
    auto results = con.provider.ApplyDelta(
        kFields, {Change(c.kind, c.kind == TUpdateKind::ukInsert ? std::vector<TColumnValue>{} : old,
                         c.kind == TUpdateKind::ukDelete ? std::vector<TColumnValue>{} : changed),
                  Change(TUpdateKind::ukInsert, {}, {Text("z"), Text("Other"), Null(), Null()})});
    EXPECT_FALSE(results[0].Applied);
    EXPECT_NE(results[0].Message.find(c.messagePart), std::string::npos) << results[0].Message;
    EXPECT_EQ(results[0].Conflict, c.conflict);
    EXPECT_TRUE(results[1].Applied) << results[1].Message;
    EXPECT_FALSE(results[1].Conflict);
    EXPECT_EQ(db.Query("SELECT CODE, NAME FROM ITEMS ORDER BY CODE, NAME"), c.rowsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedChange,
    ::testing::Values(
        RefusedCase{"UpdateOfARowChangedSinceRead",
                    {"INSERT INTO ITEMS (CODE, NAME) VALUES ('d', 'Other name')"},
                    TUpdateKind::ukModify,
                    "changed by another user",
                    {"d|Other name", "z|Other"},
                    true},
        RefusedCase{
            "DeleteOfARowGone", {}, TUpdateKind::ukDelete, "changed by another user", {"z|Other"}, true},
        RefusedCase{"InsertOfATextTooLong", {}, TUpdateKind::ukInsert, "truncation", {"z|Other"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct AlikeCase {
    const char* name;
    std::vector<const char*>
        memos;    ///< of the rows ('d', 'Twin', no date) in the order inserted; nullptr: NULL
    bool indexed; ///< with an index on CODE, which finds the rows instead of a scan
    TUpdateKind kind;
    const char* readMemo;               ///< the memo the change was read with
    std::vector<std::string> rowsAfter; ///< CODE|NAME|MEMO, sorted
};

void PrintTo(const AlikeCase& c, std::ostream* os) {
    *os << c.name;
}

class AlikeRows : public ::testing::TestWithParam<AlikeCase> {};

// A table without a key may hold rows alike in every compared column (memos are never compared).
// A change to one of them changes exactly one, and one whose memo is the one the change was read
// with, whatever order the rows lie in; when none has it, the change is refused.
TEST_P(AlikeRows, ChangeExactlyOneWhoseMemoMatches) {
    const AlikeCase& c = GetParam();
    FbTestDb db;
    std::vector<std::string> setup;
    if (c.indexed)
        setup.push_back("CREATE INDEX ITEMS_CODE ON ITEMS (CODE)");
    for (const char* memo : c.memos)
        setup.push_back("INSERT INTO ITEMS (CODE, NAME, MEMO) VALUES ('d', 'Twin', " +
                        (memo ? "'" + std::string(memo) + "'" : std::string("NULL")) + ")");
    db.Exec({setup.begin(), setup.begin() + (c.indexed ? 1 : 0)});
    db.Exec({setup.begin() + (c.indexed ? 1 : 0), setup.end()});
    Connection con(db.path);

    const TColumnValue memo = c.readMemo ? Text(c.readMemo) : Null();
    const std::vector<TColumnValue> old = {Text("d"), Text("Twin"), Null(), memo};
    const std::vector<TColumnValue> changed = {Text("d"), Text("Changed"), Null(), memo};
    // A change after it in the same apply still goes through.
    auto results = con.provider.ApplyDelta(
        kFields,
        {Change(c.kind, old, c.kind == TUpdateKind::ukDelete ? std::vector<TColumnValue>{} : changed),
         Change(TUpdateKind::ukInsert, {}, {Text("z"), Text("Other"), Null(), Null()})});
    const bool refused =
        std::find(c.rowsAfter.begin(), c.rowsAfter.end(), "z|Other|<null>") == c.rowsAfter.end();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].Applied, !refused) << results[0].Message;
    if (refused) {
        EXPECT_NE(results[0].Message.find("changed by another user"), std::string::npos)
            << results[0].Message;
    }
    EXPECT_TRUE(results[1].Applied) << results[1].Message;
    std::vector<std::string> expected = c.rowsAfter;
    if (refused)
        expected.push_back("z|Other|<null>");
    EXPECT_EQ(Sorted(db.Query("SELECT CODE, NAME, MEMO FROM ITEMS")), Sorted(expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, AlikeRows,
                         ::testing::Values(AlikeCase{"UpdateOfTwoIdenticalRows",
                                                     {"m", "m"},
                                                     false,
                                                     TUpdateKind::ukModify,
                                                     "m",
                                                     {"d|Changed|m", "d|Twin|m", "z|Other|<null>"}},
                                           AlikeCase{"DeleteOfTwoIdenticalRows",
                                                     {"m", "m"},
                                                     false,
                                                     TUpdateKind::ukDelete,
                                                     "m",
                                                     {"d|Twin|m", "z|Other|<null>"}},
                                           AlikeCase{
                                               "UpdateOfThreeIdenticalRows",
                                               {"m", "m", "m"},
                                               false,
                                               TUpdateKind::ukModify,
                                               "m",
                                               {"d|Changed|m", "d|Twin|m", "d|Twin|m", "z|Other|<null>"}},
                                           AlikeCase{"UpdateOfTwoIdenticalRowsWithAnIndex",
                                                     {"m", "m"},
                                                     true,
                                                     TUpdateKind::ukModify,
                                                     "m",
                                                     {"d|Changed|m", "d|Twin|m", "z|Other|<null>"}},
                                           AlikeCase{"DeleteOfTwoIdenticalRowsWithAnIndex",
                                                     {"m", "m"},
                                                     true,
                                                     TUpdateKind::ukDelete,
                                                     "m",
                                                     {"d|Twin|m", "z|Other|<null>"}},
                                           AlikeCase{"UpdateFindsTheFirstRowByItsMemo",
                                                     {"mine", "other"},
                                                     false,
                                                     TUpdateKind::ukModify,
                                                     "mine",
                                                     {"d|Changed|mine", "d|Twin|other", "z|Other|<null>"}},
                                           AlikeCase{"UpdateFindsTheSecondRowByItsMemo",
                                                     {"other", "mine"},
                                                     false,
                                                     TUpdateKind::ukModify,
                                                     "mine",
                                                     {"d|Changed|mine", "d|Twin|other", "z|Other|<null>"}},
                                           AlikeCase{"DeleteFindsTheSecondRowByItsMemo",
                                                     {"other", "mine"},
                                                     true,
                                                     TUpdateKind::ukDelete,
                                                     "mine",
                                                     {"d|Twin|other", "z|Other|<null>"}},
                                           AlikeCase{"ANullMemoIsNotAnEmptyOne",
                                                     {"", nullptr},
                                                     false,
                                                     TUpdateKind::ukModify,
                                                     nullptr,
                                                     {"d|Changed|<null>", "d|Twin|", "z|Other|<null>"}},
                                           AlikeCase{"NoneWithTheMemoReadIsRefused",
                                                     {"a", "b"},
                                                     false,
                                                     TUpdateKind::ukModify,
                                                     "mine",
                                                     {"d|Twin|a", "d|Twin|b"}},
                                           AlikeCase{"NoneWithTheMemoReadIsRefusedOnDelete",
                                                     {"a", "b"},
                                                     true,
                                                     TUpdateKind::ukDelete,
                                                     "mine",
                                                     {"d|Twin|a", "d|Twin|b"}}),
                         [](const auto& info) { return std::string(info.param.name); });

enum class TUndoneBy { Thrown, NoRow, AlikeRows };

struct UndoCase {
    const char* name;
    bool pendingBefore; ///< the transaction holds an uncommitted write when the apply starts
    TUndoneBy what;
    bool applied;
    std::vector<std::string> rowsAfter; ///< CODE|NAME, sorted, once the transaction is committed
};

class UndoInTheTransaction : public ::testing::TestWithParam<UndoCase> {};

// With nothing uncommitted before it, a change is undone by rolling the transaction back; after
// work still uncommitted, only the change may go, and that work stays to be committed.
TEST_P(UndoInTheTransaction, TakesAwayTheChangeAndNothingElse) {
    const UndoCase& c = GetParam();
    FbTestDb db;
    db.Exec({"INSERT INTO ITEMS (CODE, NAME) VALUES ('d', 'Twin')"});
    if (c.what == TUndoneBy::AlikeRows)
        db.Exec({"INSERT INTO ITEMS (CODE, NAME) VALUES ('d', 'Twin')"});
    Connection con(db.path);
    if (c.pendingBefore)
        con.db.Attachment().Execute(con.tra.Handle(),
                                    "INSERT INTO ITEMS (CODE, NAME) VALUES ('p', 'Pending')");
    if (c.what == TUndoneBy::Thrown)
        con.provider.AfterChange = [&](const std::vector<TDeltaField>&, const TDeltaRecord&,
                                       FbTransaction& tra) {
            // A write of its own, which must go with the change.
            FbStatement(con.db.Attachment(), tra, "INSERT INTO ITEMS (CODE, NAME) VALUES ('w', 'Side')")
                .Execute(tra);
            throw EDatabaseError("refused after writing");
        };
    const char* const readName = c.what == TUndoneBy::NoRow ? "Gone" : "Twin";
    auto results = con.provider.ApplyDelta(
        kFields, {Change(TUpdateKind::ukModify, {Text("d"), Text(readName), Null(), Null()},
                         {Text("d"), Text("Changed"), Null(), Null()})});
    EXPECT_EQ(results[0].Applied, c.applied) << results[0].Message;
    // Nothing the apply left behind, and nothing it took away, shows only at the commit.
    con.tra.Commit();
    EXPECT_EQ(Sorted(db.Query("SELECT CODE, NAME FROM ITEMS")), Sorted(c.rowsAfter));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UndoInTheTransaction,
    ::testing::Values(
        UndoCase{"ThrownAfterChangeAlone", false, TUndoneBy::Thrown, false, {"d|Twin"}},
        UndoCase{
            "ThrownAfterChangeAfterPendingWork", true, TUndoneBy::Thrown, false, {"d|Twin", "p|Pending"}},
        UndoCase{"RowNotFoundAlone", false, TUndoneBy::NoRow, false, {"d|Twin"}},
        UndoCase{"RowNotFoundAfterPendingWork", true, TUndoneBy::NoRow, false, {"d|Twin", "p|Pending"}},
        UndoCase{"AlikeRowsAlone", false, TUndoneBy::AlikeRows, true, {"d|Changed", "d|Twin"}},
        UndoCase{"AlikeRowsAfterPendingWork",
                 true,
                 TUndoneBy::AlikeRows,
                 true,
                 {"d|Changed", "d|Twin", "p|Pending"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Provider, UpdateConflictingWithAnotherConnectionsCommitIsRefused) {
    FbTestDb db;
    db.Exec({"INSERT INTO ITEMS (CODE, NAME) VALUES ('d', 'Mine')"});
    Connection con(db.path); // its snapshot starts here
    db.Exec({"UPDATE ITEMS SET NAME = 'Theirs'"});
    auto results = con.provider.ApplyDelta(
        kFields, {Change(TUpdateKind::ukModify, {Text("d"), Text("Mine"), Null(), Null()},
                         {Text("d"), Text("Changed"), Null(), Null()})});
    EXPECT_FALSE(results[0].Applied);
    EXPECT_FALSE(results[0].Message.empty());
    // The engine's update conflict, which a retry on a fresh read can overcome.
    EXPECT_TRUE(results[0].Conflict) << results[0].Message;
    EXPECT_EQ(db.Query("SELECT NAME FROM ITEMS"), std::vector<std::string>{"Theirs"});
}

TEST(Provider, EveryApplyIsDurableAtOnceWhileTheTransactionStaysOpen) {
    FbTestDb db;
    Connection con(db.path);
    auto results = con.provider.ApplyDelta(
        kFields, {Change(TUpdateKind::ukInsert, {}, {Text("a"), Text("A"), Null(), Null()})});
    ASSERT_TRUE(results[0].Applied);
    EXPECT_TRUE(con.tra.InTransaction());
    EXPECT_EQ(db.Query("SELECT CODE FROM ITEMS"), std::vector<std::string>{"a"});
}

// The change is applied by another process, which is then killed without any shutdown.
TEST(Provider, AnAppliedChangeSurvivesTheProcessBeingKilled) {
    FbTestDb db;
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(out[0]);
        try {
            Connection con(db.path);
            auto r = con.provider.ApplyDelta(
                kFields, {Change(TUpdateKind::ukInsert, {}, {Text("kept"), Text("K"), Null(), Null()})});
            if (r[0].Applied && ::write(out[1], "A", 1) == 1)
                ::pause();
        } catch (...) {
        }
        ::_exit(3);
    }
    ::close(out[1]);
    char c = 0;
    ASSERT_EQ(::read(out[0], &c, 1), 1);
    ::close(out[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(db.Query("SELECT CODE FROM ITEMS"), std::vector<std::string>{"kept"});
}

struct ConnectFailure {
    const char* name;
    std::string (*path)(const FbTestDb&);
    const char* messagePart;
};

class ConnectFails : public ::testing::TestWithParam<ConnectFailure> {};

TEST_P(ConnectFails, WithTheClientsOwnText) {
    FbTestDb db;
    TIBDatabase con;
    con.DatabaseName = GetParam().path(db);
    con.Params = {"user_name=SYSDBA", "password="};
    try {
        con.SetConnected(true);
        FAIL() << "connected";
    } catch (const EIBError& e) {
        EXPECT_NE(e.Message().find(GetParam().messagePart), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(con.Connected());
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectFails,
                         ::testing::Values(ConnectFailure{"MissingFile",
                                                          [](const FbTestDb& d) {
                                                              return (d.dir / "none.fdb").string();
                                                          },
                                                          "No such file or directory"},
                                           ConnectFailure{"GarbageFile",
                                                          [](const FbTestDb& d) {
                                                              auto p = (d.dir / "garbage.fdb").string();
                                                              std::ofstream(p) << std::string(100, 'g');
                                                              return p;
                                                          },
                                                          "read"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Provider, MissingTableFailsToOpen) {
    FbTestDb db;
    TIBDatabase con;
    TIBTransaction tra;
    TIBTable table;
    con.DatabaseName = db.path;
    con.Params = {"user_name=SYSDBA", "password="};
    tra.SetDefaultDatabase(&con);
    table.Database = &con;
    table.Transaction = &tra;
    table.TableName = "NOTHERE";
    con.SetConnected(true);
    EXPECT_THROW(table.SetActive(true), EIBError);
    EXPECT_FALSE(table.Active());
}

TEST(ClientLibrary, MissingLibraryRaisesTheLoadersMessage) {
    const std::string saved = TIBDatabase::ClientLibraryName();
    TIBDatabase::SetClientLibraryName("libfbclient-missing.so.9");
    try {
        TIBDatabase con;
        ADD_FAILURE() << "created";
    } catch (const ELibraryError& e) {
        EXPECT_NE(e.Message().find("libfbclient-missing.so.9: cannot open shared object file"),
                  std::string::npos)
            << e.Message();
    }
    TIBDatabase::SetClientLibraryName(saved);
}

// The same shape of change over another list of fields is another statement: with CODE and NAME
// in the other order, the same values go to the other columns.
TEST(Provider, AnotherListOfFieldsGetsStatementsOfItsOwn) {
    FbTestDb db;
    Connection con(db.path);
    std::vector<TDeltaField> swapped = kFields;
    std::swap(swapped[0], swapped[1]);
    const TDeltaRecord insert = Change(TUpdateKind::ukInsert, {}, {Text("p"), Text("q"), Null(), Null()});

    EXPECT_TRUE(con.provider.ApplyDelta(kFields, {insert})[0].Applied);
    EXPECT_TRUE(con.provider.ApplyDelta(swapped, {insert})[0].Applied);
    EXPECT_EQ(db.Query("SELECT CODE, NAME FROM ITEMS ORDER BY CODE"),
              (std::vector<std::string>{"p|q", "q|p"}));
}

// The embedded engine gives the database the page cache asked for.
TEST(Connection, TheEmbeddedEngineTakesThePageBuffersAsked) {
    FbTestDb db;
    for (const int buffers : {100, 256}) {
        SCOPED_TRACE(buffers);
        auto att = FbAttachment::Attach(FbClient::Load(TIBDatabase::ClientLibraryName()), db.path, "SYSDBA",
                                        "", buffers);
        FbTransaction tra(*att);
        FbStatement select(*att, tra, "SELECT CAST(MON$PAGE_BUFFERS AS VARCHAR(9)) FROM MON$DATABASE");
        auto cursor = select.Open(tra);
        ASSERT_TRUE(cursor->Fetch());
        EXPECT_EQ(cursor->Values()[0].Text, std::to_string(buffers));
    }
}

// Only a file for the embedded engine takes the page cache; a server keeps its own.
TEST(Connection, ServerPathsAreToldFromFiles) {
    const std::pair<const char*, bool> cases[] = {
        {"/home/ann/Wines.fdb", false},  {"Wines.fdb", false},
        {"/media/a:b/Wines.fdb", false}, {"localhost:/var/lib/wines.fdb", true},
        {"server:wines", true},          {"inet://127.0.0.1//var/lib/wines.fdb", true},
        {"xnet://wines", true},
    };
    for (const auto& [path, server] : cases)
        EXPECT_EQ(FbIsServerPath(path), server) << path;
}

// Identifiers go into statements in double quotes, a quote inside one doubled, so that a name
// can never end the identifier early.
TEST(QuoteIdentifier, DoublesEveryQuoteInsideTheName) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"WINES", "\"WINES\""},
        {"Drink_From", "\"Drink_From\""},
        {"", "\"\""},
        {"A\"B", "\"A\"\"B\""},
        {"\"", "\"\"\"\""},
        {"\"EDGES\"", "\"\"\"EDGES\"\"\""},
        {"Caf\xC3\xA9 \"\"noir", "\"Caf\xC3\xA9 \"\"\"\"noir\""},
    };
    for (const auto& [name, quoted] : cases)
        EXPECT_EQ(QuoteIdentifier(name), quoted) << name;
}

// A table and columns whose names hold quotes are read and changed like any other, the alike
// rows too (their memos are read by name to tell them apart).
TEST(Provider, ReadsAndChangesATableWhoseNamesHoldQuotes) {
    FbTestDb db;
    db.Exec({"CREATE TABLE \"MY \"\"OWN\"\" ITEMS\" (\"KEY\"\"NO\" CHAR(10), \"A \"\"NOTE\"\"\" BLOB "
             "SUB_TYPE TEXT)"});
    db.Exec({"INSERT INTO \"MY \"\"OWN\"\" ITEMS\" VALUES ('k', 'first')",
             "INSERT INTO \"MY \"\"OWN\"\" ITEMS\" VALUES ('t', 'one')",
             "INSERT INTO \"MY \"\"OWN\"\" ITEMS\" VALUES ('t', 'two')"});
    const char* const select = "SELECT \"KEY\"\"NO\", \"A \"\"NOTE\"\"\" FROM \"MY \"\"OWN\"\" ITEMS\"";
    Connection con(db.path);
    con.table.SetActive(false);
    con.table.TableName = "MY \"OWN\" ITEMS";
    con.table.SetActive(true);

    TextSink sink;
    con.provider.GetRecords(sink);
    ASSERT_EQ(sink.columns.size(), 2u);
    EXPECT_EQ(sink.columns[0].Name, "KEY\"NO");
    EXPECT_EQ(sink.columns[1].Name, "A \"NOTE\"");
    EXPECT_EQ(Sorted(sink.rows), (std::vector<std::string>{"k|first", "t|one", "t|two"}));

    const std::vector<TDeltaField> fields = {
        {"KEY\"NO", TColumnKind::ckText, pfInUpdate | pfInWhere},
        {"A \"NOTE\"", TColumnKind::ckTextBlob, pfInUpdate},
    };
    const std::vector<TApplyResult> results = con.provider.ApplyDelta(
        fields, {Change(TUpdateKind::ukInsert, {}, {Text("n"), Text("new")}),
                 Change(TUpdateKind::ukModify, {Text("k"), Text("first")}, {Text("k"), Text("changed")}),
                 Change(TUpdateKind::ukModify, {Text("t"), Text("two")}, {Text("t"), Text("second")}),
                 Change(TUpdateKind::ukDelete, {Text("t"), Text("one")}, {})});
    ASSERT_EQ(results.size(), 4u);
    for (const TApplyResult& r : results)
        EXPECT_TRUE(r.Applied) << r.Message;
    EXPECT_EQ(Sorted(db.Query(select)), (std::vector<std::string>{"k|changed", "n|new", "t|second"}));
}

// The rows of one key come as every row comes, the joined columns too; the key travels as a
// parameter, so a quote in it is only a character.
TEST(Provider, ReadsTheRowsOfOneKeyAsEveryRowIsRead) {
    FbTestDb db;
    db.Exec({"CREATE TABLE EXTRAS (CODE CHAR(10), SHELF VARCHAR(8))"});
    db.Exec({"INSERT INTO ITEMS VALUES ('b', 'Bravo', '2008-08-19', 'memo b')",
             "INSERT INTO ITEMS VALUES ('a', 'Alpha', NULL, NULL)",
             "INSERT INTO ITEMS VALUES ('b', 'Twin', NULL, '')",
             "INSERT INTO ITEMS VALUES ('o''b', 'Quoted', NULL, NULL)",
             "INSERT INTO EXTRAS VALUES ('b', 'top')"});
    Connection con(db.path);
    con.table.JoinTable = "EXTRAS";
    con.table.JoinKey = "CODE";
    con.table.JoinedColumns = {{"SHELF", 8}};
    TextSink all;
    con.provider.GetRecords(all);

    struct Case {
        const char* column;
        const char* value;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"CODE", "b", {"b|Bravo|39679|memo b|top", "b|Twin|<null>||top"}},
        {"CODE", "o'b", {"o'b|Quoted|<null>|<null>|<null>"}},
        {"CODE", "' OR ''='", {}},
        {"NAME", "Alpha", {"a|Alpha|<null>|<null>|<null>"}}, // another column after the first
        {"CODE", "b", {"b|Bravo|39679|memo b|top", "b|Twin|<null>||top"}},
    };
    for (const Case& c : cases) {
        TextSink sink;
        con.provider.GetRecordsWhere(c.column, c.value, sink);
        EXPECT_EQ(sink.columns.size(), all.columns.size()) << c.value;
        EXPECT_EQ(Sorted(sink.rows), c.rows) << c.column << " = " << c.value;
        for (const std::string& row : sink.rows)
            EXPECT_NE(std::find(all.rows.begin(), all.rows.end(), row), all.rows.end()) << row;
    }
}

// Statements prepared on an attachment die with it: after a new attachment every statement is
// made afresh, though the table and the provider stay.
TEST(Provider, ReadsAndWritesAfterTheConnectionWasMadeAnew) {
    FbTestDb db;
    db.Exec({"INSERT INTO ITEMS (CODE, NAME) VALUES ('a', 'Alpha')"});
    Connection con(db.path);
    auto rename = [&](const char* from, const char* to) {
        return con.provider
            .ApplyDelta(kFields, {Change(TUpdateKind::ukModify, {Text("a"), Text(from), Null(), Null()},
                                         {Text("a"), Text(to), Null(), Null()})})[0]
            .Applied;
    };
    TextSink before;
    con.provider.GetRecordsWhere("CODE", "a", before);
    ASSERT_TRUE(rename("Alpha", "Beta"));
    for (int round = 0; round < 2; ++round) {
        con.tra.Commit();
        con.db.SetConnected(false);
        con.db.SetConnected(true);
        TextSink after;
        con.provider.GetRecordsWhere("CODE", "a", after);
        EXPECT_EQ(after.rows.size(), 1u);
        EXPECT_TRUE(rename(round ? "Gamma" : "Beta", round ? "Delta" : "Gamma"));
    }
    EXPECT_EQ(db.Query("SELECT NAME FROM ITEMS"), std::vector<std::string>{"Delta"});
}

// Two attachments on one journal: what one commits, the other's cache takes in by key, and its
// own change of the row then applies on top of it.
TEST(Provider, ACacheTakesInWhatAnotherAttachmentCommittedAndChangesItAfter) {
    FbTestDb db;
    db.Exec({"INSERT INTO ITEMS (CODE, NAME) VALUES ('a', 'Alpha')",
             "INSERT INTO ITEMS (CODE, NAME) VALUES ('b', 'Bravo')"});
    Connection con(db.path);
    con.tra.Commit();
    con.tra.Params = {"read_committed", "rec_version", "nowait"};
    TClientDataSet cds;
    for (const char* name : {"CODE", "NAME"}) {
        auto field = std::make_unique<TStringField>();
        field->FieldName = name;
        field->Size = 20;
        cds.AddField(std::move(field));
    }
    cds.SetProvider(&con.provider);
    cds.SetIndexFieldNames("CODE");
    cds.Open();
    ASSERT_TRUE(cds.Locate("CODE", "b", 0));

    db.Exec({"UPDATE ITEMS SET NAME = 'Theirs' WHERE CODE = 'b'",
             "INSERT INTO ITEMS (CODE, NAME) VALUES ('c', 'New')", "DELETE FROM ITEMS WHERE CODE = 'a'"});
    for (const char* key : {"a", "b", "c"})
        EXPECT_FALSE(cds.RefreshKey("CODE", key).Deferred);
    ASSERT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(cds.FieldByName("CODE")->AsString(), "b");
    EXPECT_EQ(cds.FieldByName("NAME")->AsString(), "Theirs");

    cds.Edit();
    cds.FieldByName("NAME")->SetAsString("Mine");
    cds.Post();
    EXPECT_EQ(cds.ApplyUpdates(-1), 0) << (cds.ApplyErrors().empty() ? "" : cds.ApplyErrors()[0]);
    EXPECT_FALSE(cds.LastApplyConflict());
    EXPECT_EQ(db.Query("SELECT CODE, NAME FROM ITEMS ORDER BY CODE"),
              (std::vector<std::string>{"b|Mine", "c|New"}));

    // Changed again elsewhere, not taken in: the where-all update finds no row, a conflict.
    db.Exec({"UPDATE ITEMS SET NAME = 'Again' WHERE CODE = 'b'"});
    cds.Edit();
    cds.FieldByName("NAME")->SetAsString("Mine again");
    cds.Post();
    EXPECT_EQ(cds.ApplyUpdates(-1), 1);
    EXPECT_TRUE(cds.LastApplyConflict());
    cds.RefreshKey("CODE", "b");
    EXPECT_EQ(cds.FieldByName("NAME")->AsString(), "Again");
}
