// A server that goes silent or away: the watchdog breaks the waiting call, the loss is told as
// such, and the connection is dropped and made anew without waiting on the network.

#include "PrivateServer.h"
#include "platform/core/Exceptions.h"
#include "platform/db/FbClient.h"
#include "platform/db/FbEvents.h"
#include "platform/db/FbWatchdog.h"
#include "platform/db/IBDatabase.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <ibase.h>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

TEST(ConnectionLost, IsToldByAnyCodeOfTheClientsStatus) {
    const std::pair<std::vector<long>, bool> cases[] = {
        {{isc_net_read_err}, true},                       // a call broken on its way
        {{isc_net_write_err}, true},                      // every call after it
        {{isc_network_error, isc_net_connect_err}, true}, // refused
        {{isc_connect_reject}, true},                     // accepted but never answered
        {{isc_att_shutdown}, true},
        {{isc_deadlock, isc_update_conflict}, false},
        {{isc_login}, false},
        {{}, false},
    };
    for (const auto& [codes, lost] : cases) {
        SCOPED_TRACE(testing::PrintToString(codes));
        EXPECT_EQ(IBConnectionLost(EIBError::FromEngine("text", codes)), lost);
    }
    EXPECT_FALSE(IBConnectionLost(std::runtime_error("Error reading data from the connection.")));
    EXPECT_FALSE(IBConnectionLost(EIBError("Database not connected")));
}

// "host/port:path" reaches a server too: it gets the connect timeout, not the page cache.
TEST(ServerPath, AHostWithAPortIsAServer) {
    const std::pair<const char*, bool> cases[] = {
        {"localhost/3093:/tmp/x.fdb", true},
        {"127.0.0.1/3050:wines", true},
        {"/home/ann/3093:/x.fdb", false},
        {"dir/a:b.fdb", false},
        {"/3093:x.fdb", false},
    };
    for (const auto& [path, server] : cases)
        EXPECT_EQ(FbIsServerPath(path), server) << path;
}

namespace {

struct OwnServer : ::testing::Test {
    PrivateServer server;
    std::string path;
    void SetUp() override {
        if (!server.Start())
            GTEST_SKIP() << "no Firebird server here (firebird3.0-server, KJ_FBSERVER_SCRIPT)";
        path = server.Path("lost.fdb");
        auto att = FbAttachment::Create(FbClient::Load(TIBDatabase::ClientLibraryName()), path, "SYSDBA",
                                        server.password);
        FbTransaction tra(*att);
        att->Execute(tra, "CREATE TABLE T (ID INTEGER)");
        tra.Commit();
        att->Detach();
    }
    void Connect(TIBDatabase& db, TIBTransaction& tra) const {
        db.DatabaseName = path;
        db.Params = {"user_name=SYSDBA", "password=" + server.password, "connect_timeout=2"};
        tra.SetDefaultDatabase(&db);
        db.SetConnected(true);
        tra.StartTransaction();
    }
};

void Insert(TIBDatabase& db, TIBTransaction& tra) {
    db.Attachment().Execute(tra.Handle(), "INSERT INTO T VALUES (1)");
}

} // namespace

TEST_F(OwnServer, TheWatchdogBreaksACallToAFrozenServerAndTheConnectionIsMadeAnew) {
    TIBDatabase db;
    TIBTransaction tra;
    Connect(db, tra);
    Insert(db, tra);
    EXPECT_EQ(db.Generation(), 1u);
    // Prepared on the first attachment; freed after that attachment was dropped.
    auto prepared = std::make_unique<FbStatement>(db.Attachment(), tra.Handle(), "SELECT COUNT(*) FROM T");

    auto listener =
        std::make_unique<FbEventListener>(db.Client(), path, "SYSDBA", server.password, "X", [] {});

    FbWatchdog dog(1000ms);
    server.Freeze();
    // Its cancel and detach wait on the frozen server only as long as its own watchdog lets them.
    listener.reset();
    try {
        FbWatchdog::TGuard guard(dog, db.Attachment());
        Insert(db, tra);
        FAIL() << "a frozen server answered";
    } catch (const EIBError& e) {
        EXPECT_TRUE(IBConnectionLost(e)) << e.Message();
    }
    EXPECT_TRUE(dog.Fired());
    try {
        Insert(db, tra);
        FAIL() << "a broken connection worked";
    } catch (const EIBError& e) {
        EXPECT_TRUE(IBConnectionLost(e)) << e.Message();
    }

    // Still frozen: dropping must not wait for it, nor attaching anew beyond the connect timeout
    // (the server takes the connection and never answers).
    db.DropLostConnection();
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(tra.InTransaction());
    prepared.reset();
    try {
        db.SetConnected(true);
        FAIL() << "attached to a frozen server";
    } catch (const EIBError& e) {
        EXPECT_TRUE(IBConnectionLost(e)) << e.Message();
    }
    EXPECT_FALSE(db.Connected());
    server.Thaw();

    db.SetConnected(true);
    EXPECT_EQ(db.Generation(), 2u);
    tra.StartTransaction();
    Insert(db, tra);
    tra.Commit();
    dog.Arm(db.Attachment());
    EXPECT_FALSE(dog.Fired()) << "a new span starts unfired";
    dog.Disarm();
}

TEST_F(OwnServer, AServerKilledIsTheSameLossAndItsListenersHearIt) {
    TIBDatabase db;
    TIBTransaction tra;
    Connect(db, tra);
    std::mutex mutex;
    std::condition_variable wake;
    int lost = 0;
    FbEventListener listener(
        db.Client(), path, "SYSDBA", server.password, "X", [] {},
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            ++lost;
            wake.notify_all();
        });
    EXPECT_FALSE(listener.Lost());

    ::kill(server.pid, SIGKILL);
    try {
        Insert(db, tra);
        FAIL() << "a killed server answered";
    } catch (const EIBError& e) {
        EXPECT_TRUE(IBConnectionLost(e)) << e.Message();
    }
    db.DropLostConnection();
    try {
        db.SetConnected(true);
        FAIL() << "connected to a killed server";
    } catch (const EIBError& e) {
        EXPECT_TRUE(IBConnectionLost(e)) << e.Message();
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(wake.wait_for(lock, 30s, [&] { return lost > 0; })) << "the listener never heard";
        EXPECT_EQ(lost, 1);
    }
    EXPECT_TRUE(listener.Lost());
}
