// Two attachments on one served database, as two computers sharing a journal: the events one posts
// reach the other's listener, and what a waiting update meets when the other commits first.

#include "platform/core/Exceptions.h"
#include "platform/db/FbClient.h"
#include "platform/db/FbEvents.h"
#include "platform/db/IBDatabase.h"
#include "tests/support/TextFiles.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <ibase.h>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Generous: a slow machine must not fail a test, only a listener that never hears.
constexpr auto kPatience = 30s;

std::string Password() {
    return FirstLineOf("KJ_FBSERVER_PASSWORD_FILE");
}

FbClient& Client() {
    return FbClient::Load(TIBDatabase::ClientLibraryName());
}

struct Heard {
    std::mutex mutex;
    std::condition_variable wake;
    int events = 0;
    int lost = 0;
    std::function<void()> Event() {
        return [this] { Count(events); };
    }
    std::function<void()> Lost() {
        return [this] { Count(lost); };
    }
    bool WaitFor(int n) {
        std::unique_lock<std::mutex> lock(mutex);
        return wake.wait_for(lock, kPatience, [&] { return events >= n; });
    }
    int Events() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

private:
    void Count(int& n) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++n;
        }
        wake.notify_all();
    }
};

struct SharedDb : ::testing::Test {
    std::filesystem::path dir;
    std::string remote;
    void SetUp() override {
        if (Password().empty())
            GTEST_SKIP() << "no test server (KJ_FBSERVER_PASSWORD_FILE)";
        char tmpl[] = "/tmp/kjshrXXXXXX";
        dir = ::mkdtemp(tmpl);
        remote = "localhost/" + FirstLineOf("KJ_FBSERVER_PORT_FILE") + ":" + (dir / "shared.fdb").string();
        auto att = FbAttachment::Create(Client(), remote, "SYSDBA", Password());
        FbTransaction tra(*att);
        att->Execute(tra, "CREATE TABLE T (ID INTEGER, V INTEGER)");
        tra.Commit();
        FbTransaction fill(*att);
        att->Execute(fill, "INSERT INTO T VALUES (1, 10)");
        fill.Commit();
        att->Detach();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::unique_ptr<FbAttachment> Attach() const {
        return FbAttachment::Attach(Client(), remote, "SYSDBA", Password());
    }
    std::unique_ptr<FbEventListener> Listen(Heard& heard, const std::string& name = "X") const {
        return std::make_unique<FbEventListener>(Client(), remote, "SYSDBA", Password(), name, heard.Event(),
                                                 heard.Lost());
    }
    // Posts `name` in a transaction of a new attachment and ends it with `end`.
    void Post(const std::function<void(FbTransaction&)>& end, const std::string& name = "X") const {
        auto att = Attach();
        FbTransaction tra(*att);
        PostIn(*att, tra, name);
        end(tra);
        att->Detach();
    }
    static void PostIn(FbAttachment& att, FbTransaction& tra, const std::string& name = "X") {
        FbStatement post(att, tra, "EXECUTE BLOCK (NAME VARCHAR(31) = ?) AS BEGIN POST_EVENT :NAME; END");
        post.SetText(0, name);
        post.Execute(tra);
    }
    static void Commit(FbTransaction& tra) { tra.Commit(); }
    static void Rollback(FbTransaction& tra) { tra.Rollback(); }

    int Value(FbAttachment& att, FbTransaction& tra) const {
        FbStatement select(att, tra, "SELECT CAST(V AS VARCHAR(9)) FROM T WHERE ID = 1");
        auto cursor = select.Open(tra);
        return cursor->Fetch() ? std::stoi(std::string(cursor->Values()[0].Text)) : -1;
    }
};

} // namespace

TEST_F(SharedDb, ACommittedEventIsHeardAndOnlyOnceThoughTheListenerStartsWithTheCountSoFar) {
    Post(Commit); // a count before the listener: its baseline, no news
    Heard heard;
    auto listener = Listen(heard);
    Post(Commit);
    ASSERT_TRUE(heard.WaitFor(1)) << "the commit was never heard";
    Post(Commit);
    Post(Commit);
    ASSERT_TRUE(heard.WaitFor(2)) << "two more commits were never heard";
    EXPECT_LE(heard.Events(), 3);
    EXPECT_FALSE(listener->Lost());
    EXPECT_EQ(heard.lost, 0);
}

TEST_F(SharedDb, ARolledBackEventIsNotHeard) {
    Heard heardX, heardY;
    auto x = Listen(heardX, "X");
    auto y = Listen(heardY, "Y");
    Post(Rollback, "X");
    // Posted after the rollback, heard on another listener: by then X would have been delivered.
    Post(Commit, "Y");
    ASSERT_TRUE(heardY.WaitFor(1));
    Post(Commit, "Y");
    ASSERT_TRUE(heardY.WaitFor(2));
    EXPECT_EQ(heardX.Events(), 0);
}

// The data module makes each apply durable with a commit retaining: that must be heard at once,
// not when the transaction ends.
TEST_F(SharedDb, ACommitRetainingIsHeardWhileItsTransactionGoesOn) {
    Heard heard;
    auto listener = Listen(heard);
    auto att = Attach();
    FbTransaction tra(*att);
    PostIn(*att, tra);
    tra.CommitRetaining();
    EXPECT_TRUE(heard.WaitFor(1)) << "a commit retaining was not heard";
    PostIn(*att, tra);
    tra.CommitRetaining();
    EXPECT_TRUE(heard.WaitFor(2));
    tra.Rollback();
}

// Many deliveries one after another, each waited for: none is lost while the listener lets its
// delivered queuings go.
TEST_F(SharedDb, EveryOneOfManyCommitsIsHeard) {
    Heard heard;
    auto listener = Listen(heard);
    auto att = Attach();
    FbTransaction tra(*att);
    for (int i = 1; i <= 25; ++i) {
        PostIn(*att, tra);
        tra.CommitRetaining();
        ASSERT_TRUE(heard.WaitFor(i)) << "commit " << i;
    }
    tra.Commit();
    EXPECT_EQ(heard.Events(), 25);
    EXPECT_FALSE(listener->Lost());
}

TEST_F(SharedDb, AListenerGoesCleanlyWhileQueuedAndRefusesADatabaseThatIsNot) {
    for (int i = 0; i < 3; ++i) {
        Heard heard;
        Listen(heard).reset();
        EXPECT_EQ(heard.lost, 0);
    }
    {
        Heard heard;
        auto listener = Listen(heard);
        Post(Commit);
        ASSERT_TRUE(heard.WaitFor(1));
        listener.reset();
        EXPECT_EQ(heard.lost, 0);
    }
    Heard heard;
    const std::string missing = remote.substr(0, remote.rfind('/')) + "/missing.fdb";
    EXPECT_THROW(FbEventListener(Client(), missing, "SYSDBA", Password(), "X", heard.Event()), EIBError);
    EXPECT_THROW(FbEventListener(Client(), remote, "SYSDBA", Password(), "", heard.Event()), EIBError);
}

namespace {
const std::vector<std::string> kWriting = {"read_committed", "rec_version", "write", "wait",
                                           "lock_timeout=20"};

// True once `attachment` runs a statement (waiting on a lock counts as running).
bool Running(const SharedDb& db, int64_t attachment) {
    auto att = db.Attach();
    FbTransaction tra(*att);
    FbStatement select(*att, tra,
                       "SELECT CAST(COUNT(*) AS VARCHAR(9)) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                       "CAST(MON$ATTACHMENT_ID AS VARCHAR(20)) = ?");
    select.SetText(0, std::to_string(attachment));
    auto cursor = select.Open(tra);
    return cursor->Fetch() && cursor->Values()[0].Text != "0";
}

int64_t AttachmentId(FbAttachment& att) {
    FbTransaction tra(att);
    FbStatement select(att, tra, "SELECT CAST(CURRENT_CONNECTION AS VARCHAR(20)) FROM RDB$DATABASE");
    auto cursor = select.Open(tra);
    cursor->Fetch();
    return std::stoll(std::string(cursor->Values()[0].Text));
}
} // namespace

// What a save in the program meets: its read-committed writing transaction updates a row another
// attachment changed. Waiting on the other's uncommitted change ends in an update conflict when it
// commits; a change the other committed before the update began is simply updated over.
TEST_F(SharedDb, AWaitingUpdateMeetsAConflictButOneAfterTheOthersCommitSucceeds) {
    auto a = Attach();
    auto b = Attach();
    const int64_t bId = AttachmentId(*b);
    {
        FbTransaction ta(*a, kWriting);
        FbTransaction tb(*b, kWriting);
        a->Execute(ta, "UPDATE T SET V = 20 WHERE ID = 1");
        auto waiting = std::async(std::launch::async, [&]() -> std::vector<long> {
            try {
                b->Execute(tb, "UPDATE T SET V = V + 1 WHERE ID = 1");
                return {};
            } catch (const EIBError& e) {
                return e.IBErrorCodes();
            }
        });
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (!Running(*this, bId) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(20ms);
        ta.Commit();
        const std::vector<long> codes = waiting.get();
        EXPECT_NE(std::find(codes.begin(), codes.end(), isc_update_conflict), codes.end())
            << testing::PrintToString(codes);
        tb.Rollback();
    }
    {
        FbTransaction tb(*b, kWriting);
        FbTransaction ta(*a, kWriting);
        a->Execute(ta, "UPDATE T SET V = 30 WHERE ID = 1");
        ta.Commit();
        b->Execute(tb, "UPDATE T SET V = V + 1 WHERE ID = 1");
        EXPECT_EQ(Value(*b, tb), 31) << "updated over the committed value";
        tb.Commit();
    }
}

// A snapshot stays as it was taken, a commit retaining included; a read-committed read sees the
// other's commit.
TEST_F(SharedDb, ACommitRetainingKeepsASnapshotAndReadCommittedSeesTheOthersCommit) {
    auto a = Attach();
    auto b = Attach();
    FbTransaction snapshot(*b, {"concurrency", "write", "nowait"});
    FbTransaction reading(*b, {"read_committed", "rec_version", "read"});
    EXPECT_EQ(Value(*b, snapshot), 10);
    {
        FbTransaction ta(*a);
        a->Execute(ta, "UPDATE T SET V = 40 WHERE ID = 1");
        ta.Commit();
    }
    snapshot.CommitRetaining();
    EXPECT_EQ(Value(*b, snapshot), 10);
    EXPECT_EQ(Value(*b, reading), 40);
}
