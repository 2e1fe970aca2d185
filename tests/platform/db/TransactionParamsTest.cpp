// Transaction parameters as IBX writes them, read back from the engine's own monitoring tables.

#include "FbTestDb.h"
#include "platform/core/Exceptions.h"
#include "platform/db/FbStatement.h"

#include <gtest/gtest.h>

namespace {

// Isolation, lock timeout (-1: wait for ever, 0: no wait) and read-only of the running transaction.
std::string Described(FbAttachment& att, FbTransaction& tra) {
    FbStatement select(att, tra,
                       "SELECT CAST(MON$ISOLATION_MODE AS VARCHAR(3)) || '|' || CAST(MON$LOCK_TIMEOUT AS "
                       "VARCHAR(6)) || '|' || CAST(MON$READ_ONLY AS VARCHAR(3)) FROM MON$TRANSACTIONS "
                       "WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION");
    auto cursor = select.Open(tra);
    return cursor->Fetch() ? std::string(cursor->Values()[0].Text) : "<none>";
}

} // namespace

TEST(TransactionParams, EachLineReachesTheEngine) {
    FbTestDb db;
    // MON$ISOLATION_MODE: 0 consistency, 1 concurrency, 2 read committed rec_version, 3 read
    // committed no_rec_version.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{}, "1|-1|0"},
        {{"read_committed", "rec_version", "read"}, "2|-1|1"},
        {{"read_committed", "rec_version", "write", "wait", "lock_timeout=7"}, "2|7|0"},
        {{" Read_Committed ", "NO_REC_VERSION", "nowait"}, "3|0|0"},
        {{"concurrency", "nowait", "read"}, "1|0|1"},
        {{"consistency"}, "0|-1|0"},
        {{"", "read_committed"}, "3|-1|0"},
    };
    auto att = FbAttachment::Attach(FbClient::Load(TIBDatabase::ClientLibraryName()), db.path, "SYSDBA", "");
    for (const auto& [params, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(params));
        FbTransaction tra(*att, params);
        EXPECT_EQ(Described(*att, tra), expected);
    }
}

TEST(TransactionParams, TheComponentStartsWithItsParamsAndRefusesUnknownOnes) {
    FbTestDb db;
    Connection con(db.path);
    if (con.tra.InTransaction())
        con.tra.Commit();
    con.tra.Params = {"read_committed", "rec_version", "read"};
    con.tra.StartTransaction();
    EXPECT_EQ(Described(con.db.Attachment(), con.tra.Handle()), "2|-1|1");
    // A read-only transaction refuses writes: the engine has the parameters, not only the monitor.
    EXPECT_THROW(con.db.Attachment().Execute(con.tra.Handle(), "INSERT INTO ITEMS (CODE) VALUES ('x')"),
                 EIBError);
    con.tra.Rollback();

    for (const char* bad : {"snapshot", "lock_timeout=", "lock_timeout=-2", "wait=1"}) {
        SCOPED_TRACE(bad);
        con.tra.Params = {"read_committed", bad};
        try {
            con.tra.StartTransaction();
            FAIL() << "started";
        } catch (const EIBError& e) {
            EXPECT_NE(e.Message().find(bad), std::string::npos) << e.Message();
        }
        EXPECT_FALSE(con.tra.InTransaction());
    }
}
