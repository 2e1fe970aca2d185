// The data path against real Firebird database files: reading a packet, writing changes as SQL,
// durability of every apply, and the connection's failures.

#include "FbTestDb.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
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
            row += v.IsNull ? "<null>"
                            : columns[i].Kind == TColumnKind::ckDate ? std::to_string(v.Days) : std::string(v.Text);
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

TColumnValue Null() { return {}; }
TColumnValue Text(std::string_view s) { return {false, s, 0}; }
TColumnValue Day(int days) { return {false, {}, days}; }

TDeltaRecord Change(TUpdateKind kind, std::vector<TColumnValue> oldValues, std::vector<TColumnValue> newValues) {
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
    EXPECT_EQ(sink.rows, (std::vector<std::string>{"a1|Caf\xC3\xA9 noir|39679|line one\nline two", "<null>||<null>|"}));
}

TEST(Provider, AppliesInsertUpdateAndDeleteFindingRowsWithNullColumns) {
    FbTestDb db;
    db.Exec({"INSERT INTO ITEMS (CODE, NAME) VALUES ('k', NULL)"});
    Connection con(db.path);

    auto results = con.provider.ApplyDelta(
        kFields, {Change(TUpdateKind::ukInsert, {}, {Text("n"), Text("New"), Day(39679), Text("memo\r\ntext")}),
                  Change(TUpdateKind::ukModify, {Text("k"), Null(), Null(), Null()},
                         {Text("k"), Text("Named"), Null(), Text("written")})});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].Applied) << results[0].Message;
    EXPECT_TRUE(results[1].Applied) << results[1].Message;
    EXPECT_EQ(db.Query("SELECT CODE, NAME, BORN, MEMO FROM ITEMS ORDER BY CODE"),
              (std::vector<std::string>{"k|Named|<null>|written", "n|New|39679|memo\r\ntext"}));

    results = con.provider.ApplyDelta(kFields, {Change(TUpdateKind::ukDelete,
                                                       {Text("k"), Text("Named"), Null(), Text("ignored")}, {})});
    EXPECT_TRUE(results[0].Applied) << results[0].Message;
    EXPECT_EQ(db.Query("SELECT CODE FROM ITEMS"), std::vector<std::string>{"n"});
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> setup;
    TUpdateKind kind;
    const char* messagePart;
    std::vector<std::string> rowsAfter;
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
    EXPECT_TRUE(results[1].Applied) << results[1].Message;
    EXPECT_EQ(db.Query("SELECT CODE, NAME FROM ITEMS ORDER BY CODE, NAME"), c.rowsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedChange,
    ::testing::Values(
        RefusedCase{"UpdateOfTwoIdenticalRows",
                    {"INSERT INTO ITEMS (CODE, NAME) VALUES ('d', 'Twin')",
                     "INSERT INTO ITEMS (CODE, NAME) VALUES ('d', 'Twin')"},
                    TUpdateKind::ukModify, "2 identical records", {"d|Twin", "d|Twin", "z|Other"}},
        RefusedCase{"DeleteOfTwoIdenticalRows",
                    {"INSERT INTO ITEMS (CODE, NAME) VALUES ('d', 'Twin')",
                     "INSERT INTO ITEMS (CODE, NAME) VALUES ('d', 'Twin')"},
                    TUpdateKind::ukDelete, "2 identical records", {"d|Twin", "d|Twin", "z|Other"}},
        RefusedCase{"UpdateOfARowChangedSinceRead",
                    {"INSERT INTO ITEMS (CODE, NAME) VALUES ('d', 'Other name')"},
                    TUpdateKind::ukModify, "changed by another user", {"d|Other name", "z|Other"}},
        RefusedCase{"DeleteOfARowGone", {}, TUpdateKind::ukDelete, "changed by another user", {"z|Other"}},
        RefusedCase{"InsertOfATextTooLong", {}, TUpdateKind::ukInsert, "truncation", {"z|Other"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Provider, UpdateConflictingWithAnotherConnectionsCommitIsRefused) {
    FbTestDb db;
    db.Exec({"INSERT INTO ITEMS (CODE, NAME) VALUES ('d', 'Mine')"});
    Connection con(db.path);  // its snapshot starts here
    db.Exec({"UPDATE ITEMS SET NAME = 'Theirs'"});
    auto results = con.provider.ApplyDelta(
        kFields, {Change(TUpdateKind::ukModify, {Text("d"), Text("Mine"), Null(), Null()},
                         {Text("d"), Text("Changed"), Null(), Null()})});
    EXPECT_FALSE(results[0].Applied);
    EXPECT_FALSE(results[0].Message.empty());
    EXPECT_EQ(db.Query("SELECT NAME FROM ITEMS"), std::vector<std::string>{"Theirs"});
}

TEST(Provider, EveryApplyIsDurableAtOnceWhileTheTransactionStaysOpen) {
    FbTestDb db;
    Connection con(db.path);
    auto results =
        con.provider.ApplyDelta(kFields, {Change(TUpdateKind::ukInsert, {}, {Text("a"), Text("A"), Null(), Null()})});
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

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectFails,
    ::testing::Values(ConnectFailure{"MissingFile", [](const FbTestDb& d) { return (d.dir / "none.fdb").string(); },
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
        EXPECT_NE(e.Message().find("libfbclient-missing.so.9: cannot open shared object file"), std::string::npos)
            << e.Message();
    }
    TIBDatabase::SetClientLibraryName(saved);
}
