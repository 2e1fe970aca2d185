// Reaching a Firebird server on loopback ("host/port:path"); the test fixture starts and stops a private
// server instance and names its password and port in files.

#include "FbTestDb.h"
#include "platform/core/Exceptions.h"
#include "tests/support/TextFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {
std::string Password() {
    return FirstLineOf("KJ_FBSERVER_PASSWORD_FILE");
}

struct ServerDb : ::testing::Test {
    std::filesystem::path dir;
    std::string remote;
    void SetUp() override {
        if (Password().empty())
            GTEST_SKIP() << "no test server (KJ_FBSERVER_PASSWORD_FILE)";
        char tmpl[] = "/tmp/kjsrvXXXXXX";
        dir = ::mkdtemp(tmpl);
        remote = "localhost/" + FirstLineOf("KJ_FBSERVER_PORT_FILE") + ":" + (dir / "server.fdb").string();
        auto att = FbAttachment::Create(FbClient::Load(TIBDatabase::ClientLibraryName()), remote, "SYSDBA",
                                        Password());
        FbTransaction tra(*att);
        att->Execute(tra,
                     "CREATE TABLE ITEMS (CODE CHAR(10), NAME CHAR(20), BORN DATE, MEMO BLOB SUB_TYPE TEXT)");
        tra.Commit();
        att->Detach();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};
} // namespace

TEST_F(ServerDb, ConnectsWithThePasswordAndAppliesAChange) {
    Connection con(remote, "SYSDBA", Password());
    const std::vector<TDeltaField> fields = {{"CODE", TColumnKind::ckText, pfInUpdate | pfInWhere},
                                             {"NAME", TColumnKind::ckText, pfInUpdate | pfInWhere},
                                             {"BORN", TColumnKind::ckDate, pfInUpdate | pfInWhere},
                                             {"MEMO", TColumnKind::ckTextBlob, pfInUpdate}};
    TDeltaRecord insert{
        TUpdateKind::ukInsert, {}, {{false, "s1", 0}, {false, "Served", 0}, {}, {false, "notes", 0}}};
    auto results = con.provider.ApplyDelta(fields, {insert});
    ASSERT_TRUE(results[0].Applied) << results[0].Message;

    Connection other(remote, "SYSDBA", Password());
    struct Count : TPacketSink {
        int rows = 0;
        void Columns(const std::vector<TColumnInfo>&) override {}
        void Row(const TColumnValue*) override { ++rows; }
    } count;
    other.provider.GetRecords(count);
    EXPECT_EQ(count.rows, 1);
}

TEST_F(ServerDb, WrongPasswordIsRefusedWithTheServersText) {
    TIBDatabase con;
    con.DatabaseName = remote;
    con.Params = {"user_name=SYSDBA", "password=wrong" + Password()};
    try {
        con.SetConnected(true);
        FAIL() << "connected";
    } catch (const EIBError& e) {
        EXPECT_NE(e.Message().find("user name and password are not defined"), std::string::npos)
            << e.Message();
    }
}
