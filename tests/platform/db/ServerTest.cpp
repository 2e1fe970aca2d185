// Reaching a Firebird server on loopback ("host/port:path"); the test fixture starts and stops a private
// server instance and names its password and port in files.

#include "FbTestDb.h"
#include "platform/core/Exceptions.h"
#include "platform/db/FbServices.h"
#include "tests/support/TextFiles.h"

#include <algorithm>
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

// The server restores a backup that this process hands over in pieces; it never replaces a database,
// and a reader's failure ends the restore with the reader's error.
TEST_F(ServerDb, RestoresABackupHandedOverByTheCaller) {
    FbClient& client = FbClient::Load(TIBDatabase::ClientLibraryName());
    const std::string server = "localhost/" + FirstLineOf("KJ_FBSERVER_PORT_FILE");
    const std::string backup = (dir / "server.fbk").string();
    const std::string copy = (dir / "copy.fdb").string();
    FbServices services(client, server, "SYSDBA", Password());
    services.Backup((dir / "server.fdb").string(), backup);
    const auto reader = [](std::ifstream& in, size_t piece) {
        return [&in, piece](char* buffer, size_t size) {
            in.read(buffer, static_cast<std::streamsize>(std::min(size, piece)));
            return static_cast<size_t>(in.gcount());
        };
    };
    {
        // Pieces smaller than the service asks for: it asks again for the rest.
        std::ifstream in(backup, std::ios::binary);
        services.RestoreFrom(reader(in, 777), copy);
    }
    auto att = FbAttachment::Attach(client, server + ":" + copy, "SYSDBA", Password());
    FbTransaction tra(*att);
    FbStatement items(*att, tra,
                      "SELECT CAST(COUNT(*) AS VARCHAR(20)) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?");
    items.SetText(0, "ITEMS");
    auto cursor = items.Open(tra);
    ASSERT_TRUE(cursor->Fetch());
    EXPECT_EQ(std::string(cursor->Values()[0].Text), "1");
    cursor.reset();
    tra.Commit();
    att->Detach();

    const auto size = std::filesystem::file_size(copy);
    std::ifstream again(backup, std::ios::binary);
    try {
        services.RestoreFrom(reader(again, 1 << 20), copy);
        ADD_FAILURE() << "replaced " << copy;
    } catch (const EIBError& e) {
        const std::string said = e.what();
        EXPECT_TRUE(said.find("already exists") != std::string::npos ||
                    said.find("File exists") != std::string::npos)
            << said;
    }
    EXPECT_EQ(std::filesystem::file_size(copy), size);

    FbServices other(client, server, "SYSDBA", Password());
    const auto failing = [](char*, size_t) -> size_t { throw Exception("the disk went away"); };
    EXPECT_THROW(other.RestoreFrom(failing, (dir / "half.fdb").string()), Exception);
}
