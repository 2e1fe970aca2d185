// Two data modules on one journal served by a private Firebird server on loopback: each sees the
// other's saves, and no save loses the other's change. The test fixture starts the server and
// names its password and port in files.

#include "WineStoreFixture.h"
#include "platform/db/FbAttachment.h"
#include "platform/db/FbClient.h"
#include "store/WineFields.h"
#include "store/WineHistory.h"
#include "tests/support/TextFiles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
std::string FirstLine(const char* fileVariable) {
    const char* file = std::getenv(fileVariable);
    if (!file)
        return "";
    const std::string text = ReadTextFile(file);
    return text.substr(0, text.find('\n'));
}

FbClient& Client() {
    return FbClient::Load(TIBDatabase::ClientLibraryName());
}

// The journal's second person, a user of the server's own.
const char* const kAnna = "ANNA";
const char* const kAnnasPassword = "anna-pw";

/// Counts the journal-changed calls of one data module, which come on the listener's thread.
struct TChangeWatch {
    std::mutex Lock;
    std::condition_variable Told;
    int Calls = 0;
    void Tell() {
        std::lock_guard<std::mutex> hold(Lock);
        ++Calls;
        Told.notify_all();
    }
    /// Waits (generously) for a call after the `seen`th.
    bool WaitBeyond(int seen) {
        std::unique_lock<std::mutex> hold(Lock);
        return Told.wait_for(hold, std::chrono::seconds(30), [&] { return Calls > seen; });
    }
    int Seen() {
        std::lock_guard<std::mutex> hold(Lock);
        return Calls;
    }
};

/// Makes a journal as winedb does, on the server at `remote`, with a second user who may use it.
void MakeServedJournal(const std::string& remote, const std::string& password) {
    std::unique_ptr<FbAttachment> att = FbAttachment::Create(Client(), remote, "SYSDBA", password);
    {
        FbTransaction ddl(*att);
        att->Execute(ddl, CreateWinesTableSql());
        ddl.Commit();
    }
    AddWinesIdIndex(*att);
    UpgradeOwnedTables(*att);
    FbTransaction tra(*att);
    att->Execute(tra, std::string("CREATE OR ALTER USER ") + kAnna + " PASSWORD '" + kAnnasPassword +
                          "' USING PLUGIN Srp");
    tra.Commit();
    FbTransaction grants(*att);
    for (const TOwnedTable& table : OwnedTables())
        att->Execute(grants, std::string("GRANT ALL ON ") + QuoteIdentifier(table.Name) + " TO " + kAnna);
    att->Execute(grants, std::string("GRANT ALL ON WINES TO ") + kAnna);
    att->Execute(grants, std::string("GRANT USAGE ON SEQUENCE ") + QuoteIdentifier(ChangesTable().Sequence) +
                             " TO " + kAnna);
    grants.Commit();
    att->Detach();
}

TWineCls Wine(const std::string& id, const std::string& name, const std::string& bottles) {
    TWineCls wine;
    wine.ID = id;
    wine.Wine = name;
    wine.Colour = "Red";
    wine.Supplier = "Vinothek";
    wine.Region = "Rioja";
    wine.Bottles = bottles;
    return wine;
}

class SharedJournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_password = FirstLine("KJ_STORESERVER_PASSWORD_FILE");
        if (m_password.empty())
            GTEST_SKIP() << "no test server (KJ_STORESERVER_PASSWORD_FILE)";
        char pattern[] = "/tmp/kjshareXXXXXX";
        m_dir = ::mkdtemp(pattern);
        m_remote = "localhost/" + FirstLine("KJ_STORESERVER_PORT_FILE") + ":" + m_dir + "/Wines.fdb";
        ASSERT_NO_THROW(MakeServedJournal(m_remote, m_password));
        // Anna's computer adds the wines; Bob's opens the journal after.
        ASSERT_NO_FATAL_FAILURE(Open(m_anna, m_annaWatch, kAnna, kAnnasPassword));
        m_anna->AddWine(Wine(kRioja, "Rioja Reserva", "5"));
        ASSERT_EQ(m_anna->LastError, "");
        m_anna->AddWine(Wine(kChablis, "Chablis", "2"));
        ASSERT_EQ(m_anna->LastError, "");
        ASSERT_NO_FATAL_FAILURE(Open(m_bob, m_bobWatch, "SYSDBA", m_password));
    }

    void TearDown() override {
        m_anna.reset();
        m_bob.reset();
        if (!m_dir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_dir, ignored);
        }
    }

    void Open(std::unique_ptr<TWineDataModule>& dm, TChangeWatch& watch, const std::string& user,
              const std::string& password) {
        dm = std::make_unique<TWineDataModule>();
        dm->SetLogin(user, password);
        dm->OnJournalChanged = [&watch] { watch.Tell(); };
        ASSERT_TRUE(dm->Connect(m_remote)) << Said(dm->LastFailure());
        ASSERT_TRUE(dm->Shared());
    }

    /// Makes the wine `id` current in `dm` and gives its values.
    static TWineCls At(TWineDataModule& dm, const std::string& id) {
        EXPECT_TRUE(dm.WinesCDS.Locate("ID", id, 0)) << id;
        TWineCls wine;
        dm.LoadWine(wine);
        return wine;
    }

    /// The server's values of the wine `id` (a reader of its own).
    std::optional<TWineCls> OnServer(const std::string& id) {
        TWineDataModule reader;
        reader.SetLogin("SYSDBA", m_password);
        EXPECT_TRUE(reader.Connect(m_remote)) << Said(reader.LastFailure());
        if (!reader.WinesCDS.Locate("ID", id, 0))
            return std::nullopt;
        TWineCls wine;
        reader.LoadWine(wine);
        return wine;
    }

    /// The text of the first column of each row `sql` reads on the server (one text parameter).
    std::vector<std::string> ServerRows(const std::string& sql, const std::string& parameter) {
        auto att = FbAttachment::Attach(Client(), m_remote, "SYSDBA", m_password);
        FbTransaction tra(*att);
        std::vector<std::string> rows;
        {
            FbStatement select(*att, tra, sql);
            select.SetText(0, parameter);
            auto cursor = select.Open(tra);
            while (cursor->Fetch())
                rows.push_back(cursor->Values()[0].IsNull ? "" : Trim(cursor->Values()[0].Text));
        }
        tra.Commit();
        return rows;
    }

    inline static const std::string kRioja = "{A1B2C3D4-0000-4000-8000-000000000001}";
    inline static const std::string kChablis = "{A1B2C3D4-0000-4000-8000-000000000002}";
    std::string m_password, m_dir, m_remote;
    TChangeWatch m_annaWatch, m_bobWatch;
    std::unique_ptr<TWineDataModule> m_anna, m_bob;
};

TEST_F(SharedJournalTest, WhatOneSavesTheOtherTakesInAfterTheEvent) {
    EXPECT_EQ(m_anna->JournalUser(), kAnna);
    EXPECT_EQ(m_bob->TotalCount(), 2);
    // A change: Bob's grid shows it once the event came, with who made it.
    int seen = m_bobWatch.Seen();
    TWineCls rioja = At(*m_anna, kRioja);
    rioja.Supplier = "Bodega Lopez";
    m_anna->UpdateWine(rioja);
    ASSERT_EQ(m_anna->LastError, "");
    ASSERT_TRUE(m_bobWatch.WaitBeyond(seen));
    TRemoteChanges taken = m_bob->TakeJournalChanges();
    EXPECT_EQ(taken.Changed, 1);
    EXPECT_EQ(taken.LastWho, kAnna);
    EXPECT_EQ(taken.LastWine, "Rioja Reserva");
    EXPECT_GT(taken.LastWhen, 0);
    EXPECT_EQ(At(*m_bob, kRioja).Supplier, "Bodega Lopez");
    // Taken once: the next call finds nothing new, and Anna takes nothing of her own.
    EXPECT_FALSE(m_bob->TakeJournalChanges().Any());
    EXPECT_FALSE(m_anna->TakeJournalChanges().Any());

    // A wine Bob is editing waits until his edit is over.
    seen = m_bobWatch.Seen();
    rioja.Supplier = "Bodega Garcia";
    m_anna->UpdateWine(rioja);
    ASSERT_EQ(m_anna->LastError, "");
    ASSERT_TRUE(m_bobWatch.WaitBeyond(seen));
    At(*m_bob, kRioja);
    m_bob->WinesCDS.Edit();
    taken = m_bob->TakeJournalChanges();
    EXPECT_EQ(taken.Waiting, 1);
    EXPECT_FALSE(taken.Any());
    m_bob->WinesCDS.Cancel();
    taken = m_bob->TakeJournalChanges();
    EXPECT_EQ(taken.Changed, 1);
    EXPECT_EQ(taken.Waiting, 0);
    EXPECT_EQ(At(*m_bob, kRioja).Supplier, "Bodega Garcia");

    // A wine added, then one deleted.
    seen = m_bobWatch.Seen();
    m_anna->AddWine(Wine("{A1B2C3D4-0000-4000-8000-000000000003}", "Barolo", "1"));
    ASSERT_EQ(m_anna->LastError, "");
    ASSERT_TRUE(m_bobWatch.WaitBeyond(seen));
    taken = m_bob->TakeJournalChanges();
    EXPECT_EQ(taken.Added, 1);
    EXPECT_EQ(m_bob->TotalCount(), 3);

    seen = m_bobWatch.Seen();
    At(*m_anna, kChablis);
    ASSERT_NO_THROW(m_anna->DeleteWine());
    ASSERT_TRUE(m_bobWatch.WaitBeyond(seen));
    taken = m_bob->TakeJournalChanges();
    EXPECT_EQ(taken.Deleted, 1);
    EXPECT_EQ(m_bob->TotalCount(), 2);
    EXPECT_FALSE(m_bob->WinesCDS.Locate("ID", kChablis, 0));
}

TEST_F(SharedJournalTest, DifferentFieldsOfOneWineChangedOnBothAreBothKept) {
    TWineCls annas = At(*m_anna, kRioja);
    annas.Supplier = "Bodega Lopez";
    m_anna->UpdateWine(annas);
    ASSERT_EQ(m_anna->LastError, "");
    // Bob has not taken Anna's change in: his save meets it on the server.
    TWineCls bobs = At(*m_bob, kRioja);
    ASSERT_EQ(bobs.Supplier, "Vinothek");
    bobs.Region = "Rioja Alta";
    m_bob->UpdateWine(bobs);
    EXPECT_EQ(m_bob->LastError, "");
    EXPECT_TRUE(m_bob->LastConflicts().empty());
    const std::optional<TWineCls> served = OnServer(kRioja);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->Supplier, "Bodega Lopez");
    EXPECT_EQ(served->Region, "Rioja Alta");
    const TWineCls cached = At(*m_bob, kRioja);
    EXPECT_EQ(cached.Supplier, "Bodega Lopez");
    EXPECT_EQ(cached.Region, "Rioja Alta");
    // Saved again at once, with nothing more to merge.
    bobs = cached;
    bobs.Region = "Rioja Baja";
    m_bob->UpdateWine(bobs);
    EXPECT_EQ(m_bob->LastError, "");
    EXPECT_EQ(OnServer(kRioja)->Region, "Rioja Baja");
}

struct TChoiceCase {
    const char* Name;
    bool KeepMine;
    bool Go;
    const char* OnServer; ///< the supplier the server holds after Bob's save
};

class SameFieldTest : public SharedJournalTest, public ::testing::WithParamInterface<TChoiceCase> {};

TEST_P(SameFieldTest, AFieldChangedOnBothAsksAndTheChoiceIsHonoured) {
    const TChoiceCase& c = GetParam();
    TWineCls annas = At(*m_anna, kRioja);
    annas.Supplier = "Anna's shop";
    m_anna->UpdateWine(annas);
    ASSERT_EQ(m_anna->LastError, "");

    std::vector<TFieldConflict> asked;
    m_bob->OnConflict = [&](std::vector<TFieldConflict>& conflicts) {
        asked = conflicts;
        for (TFieldConflict& conflict : conflicts)
            conflict.KeepYours = c.KeepMine;
        return c.Go;
    };
    TWineCls bobs = At(*m_bob, kRioja);
    bobs.Supplier = "Bob's shop";
    bobs.Vintage = "2019";
    m_bob->UpdateWine(bobs);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Caption, "Supplier");
    EXPECT_EQ(asked[0].Yours, "Bob's shop");
    EXPECT_EQ(asked[0].Theirs, "Anna's shop");
    EXPECT_EQ(asked[0].ChangedBy, kAnna);
    EXPECT_GT(asked[0].ChangedAt, 0);
    EXPECT_EQ(m_bob->LastConflicts().size(), 1u);
    const std::optional<TWineCls> served = OnServer(kRioja);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->Supplier, c.OnServer);
    if (c.Go) {
        EXPECT_EQ(m_bob->LastError, "");
        EXPECT_EQ(served->Vintage, "2019");
    } else {
        EXPECT_NE(m_bob->LastError.find("cancelled"), std::string::npos) << m_bob->LastError;
        EXPECT_EQ(served->Vintage, "");
    }
    EXPECT_EQ(m_bob->LastError.find("update conflicts"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Choices, SameFieldTest,
                         ::testing::Values(TChoiceCase{"KeepMine", true, true, "Bob's shop"},
                                           TChoiceCase{"TakeTheServers", false, true, "Anna's shop"},
                                           TChoiceCase{"Cancel", true, false, "Anna's shop"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SharedJournalTest, AWineDeletedElsewhereIsNotSavedAndComesBackWhenAdded) {
    At(*m_anna, kChablis);
    ASSERT_NO_THROW(m_anna->DeleteWine());
    TWineCls bobs = At(*m_bob, kChablis);
    bobs.Supplier = "Majestic";
    m_bob->UpdateWine(bobs);
    EXPECT_TRUE(m_bob->SavedWineDeleted());
    EXPECT_EQ(m_bob->LastError, "This wine was deleted on another computer; your change was not saved.");
    EXPECT_FALSE(OnServer(kChablis));
    m_bob->AddWine(bobs);
    EXPECT_EQ(m_bob->LastError, "");
    const std::optional<TWineCls> back = OnServer(kChablis);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Supplier, "Majestic");
}

TEST_F(SharedJournalTest, ABottleDrunkOnBothComputersCountsTwice) {
    TWineCls annas = At(*m_anna, kRioja);
    annas.Bottles = "4";
    annas.TasteDate = Date();
    m_anna->DrinkBottle(annas);
    ASSERT_EQ(m_anna->LastError, "");
    // Bob's cache still says 5.
    TWineCls bobs = At(*m_bob, kRioja);
    ASSERT_EQ(bobs.Bottles, "5");
    bobs.Bottles = "4";
    bobs.TasteDate = Date();
    m_bob->DrinkBottle(bobs);
    EXPECT_EQ(m_bob->LastError, "");
    EXPECT_EQ(OnServer(kRioja)->Bottles, "3");
    EXPECT_EQ(At(*m_bob, kRioja).Bottles, "3");
    const std::vector<std::string> drunkBy = ServerRows(
        "SELECT ENTERED_BY FROM CELLAR_LOG WHERE WINE_ID = ? AND KIND = 'Drunk' ORDER BY ENTERED_BY", kRioja);
    EXPECT_EQ(drunkBy, (std::vector<std::string>{kAnna, "SYSDBA"}));
    EXPECT_EQ(
        ServerRows("SELECT CAST(SUM(BOTTLES) AS VARCHAR(11)) FROM CELLAR_LOG WHERE WINE_ID = ?", kRioja),
        std::vector<std::string>{"3"});
    // Both tastings are in the history, each with who wrote it.
    const TWineHistory history = m_bob->History(kRioja);
    ASSERT_EQ(history.Tastings.size(), 2u);
    std::set<std::string> tasters;
    for (const TTasting& t : history.Tastings)
        tasters.insert(t.EnteredBy);
    EXPECT_EQ(tasters, (std::set<std::string>{kAnna, "SYSDBA"}));
}

TEST_F(SharedJournalTest, ATastingEditedOnBothKeepsEachOnesColumns) {
    TTasting first;
    first.Tasted = Date();
    first.Rating = "7";
    first.Notes = "Cherry.";
    At(*m_anna, kRioja);
    m_anna->SaveTasting(first);
    ASSERT_EQ(m_anna->LastError, "");
    At(*m_bob, kRioja);
    TTasting annas = m_anna->History(kRioja).Tastings.at(0);
    TTasting bobs = m_bob->History(kRioja).Tastings.at(0);
    annas.Notes = "Cherry and leather.";
    m_anna->SaveTasting(annas);
    ASSERT_EQ(m_anna->LastError, "");
    // Bob edits the rating of the tasting as he read it, without Anna's notes.
    bobs.Rating = "8";
    m_bob->SaveTasting(bobs);
    EXPECT_EQ(m_bob->LastError, "");
    EXPECT_TRUE(m_bob->LastConflicts().empty());
    const TTasting served = m_bob->History(kRioja).Tastings.at(0);
    EXPECT_EQ(served.Rating, "8");
    EXPECT_EQ(served.Notes, "Cherry and leather.");
    EXPECT_EQ(served.EnteredBy, kAnna) << "who wrote it first";
}

class TastingAddedElsewhereTest : public SharedJournalTest, public ::testing::WithParamInterface<bool> {};

// Bob's first edit of the sheet learns that the wine has no tasting; Anna then adds one. Bob's next
// edit of the sheet edits her tasting, whether he took in her change before or meets it at the save.
TEST_P(TastingAddedElsewhereTest, TheNextEditOfTheSheetEditsIt) {
    TWineCls bobs = At(*m_bob, kChablis);
    bobs.TasteDate = Date() - 1;
    m_bob->UpdateWine(bobs);
    ASSERT_EQ(m_bob->LastError, "");
    ASSERT_TRUE(m_bob->History(kChablis).Tastings.empty());
    TTasting annas;
    annas.Tasted = Date();
    At(*m_anna, kChablis);
    m_anna->SaveTasting(annas);
    ASSERT_EQ(m_anna->LastError, "");
    if (GetParam())
        m_bob->TakeJournalChanges();
    bobs = At(*m_bob, kChablis);
    bobs.Rating = "9";
    m_bob->UpdateWine(bobs);
    EXPECT_EQ(m_bob->LastError, "");
    // Bob's sheet became the first tasting at Anna's save; hers is the latest, which the sheet shows.
    std::vector<std::string> ratings;
    for (const TTasting& t : m_bob->History(kChablis).Tastings)
        ratings.push_back((t.Tasted == Date() ? "latest " : "first ") + t.Rating);
    std::sort(ratings.begin(), ratings.end());
    EXPECT_EQ(ratings, (std::vector<std::string>{"first ", "latest 9"}));
}

INSTANTIATE_TEST_SUITE_P(Ways, TastingAddedElsewhereTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "TakenInFirst" : "MetAtTheSave"; });

TEST_F(SharedJournalTest, RefreshReadsWhatAnotherProgramChanged) {
    // What Bob read at Connect is news no more.
    EXPECT_FALSE(m_bob->TakeJournalChanges().Any());
    {
        auto att = FbAttachment::Attach(Client(), m_remote, "SYSDBA", m_password);
        FbTransaction tra(*att);
        att->Execute(tra, "UPDATE WINES SET SUPPLIER = 'By hand' WHERE ID = '" + kRioja + "'");
        tra.Commit();
    }
    EXPECT_FALSE(m_bob->TakeJournalChanges().Any()) << "no CHANGES row was written";
    ASSERT_TRUE(m_bob->Refresh()) << Said(m_bob->LastFailure());
    EXPECT_EQ(At(*m_bob, kRioja).Supplier, "By hand");
}

// The user reads the conflict longer than the server may stay silent (a limit set after Connect,
// as the settings do): waiting for the user is no silent server.
TEST_F(SharedJournalTest, AConflictAskedLongerThanTheServerTimeoutStillSaves) {
    m_bob->ServerTimeout = std::chrono::milliseconds(1000);
    TWineCls annas = At(*m_anna, kRioja);
    annas.Supplier = "Majestic";
    m_anna->UpdateWine(annas);
    ASSERT_EQ(m_anna->LastError, "");
    int asked = 0;
    m_bob->OnConflict = [&](std::vector<TFieldConflict>& conflicts) {
        ++asked;
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        for (TFieldConflict& c : conflicts)
            c.KeepYours = true;
        return true;
    };
    TWineCls bobs = At(*m_bob, kRioja);
    bobs.Supplier = "Lavinia";
    m_bob->UpdateWine(bobs);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_bob->LastError, "");
    EXPECT_FALSE(m_bob->ServerLost());
    EXPECT_EQ(OnServer(kRioja)->Supplier, "Lavinia");
}

// A purchase saved from a cache that missed another's drink, whose CHANGES row the check cannot
// see (numbered below what the cache took in, committed after): the row it saves equals the cached
// one, and the cellar must still count both, as the movements do.
TEST_F(SharedJournalTest, APurchaseOnACacheBehindTheServerKeepsTheOthersDrink) {
    TMovement bought;
    bought.Count = 1;
    bought.Date = Date();
    At(*m_bob, kRioja);
    m_bob->AddBottles(bought);
    ASSERT_EQ(m_bob->LastError, "");
    {
        auto att = FbAttachment::Attach(Client(), m_remote, "SYSDBA", m_password);
        FbTransaction tra(*att);
        {
            FbStatement drink(*att, tra,
                              "INSERT INTO CELLAR_LOG (MOVEMENT_ID, WINE_ID, MOVED, BOTTLES, KIND) "
                              "VALUES (?, ?, CURRENT_DATE, -1, 'Drunk')");
            drink.SetText(0, NewHistoryKey());
            drink.SetText(1, kRioja);
            drink.Execute(tra);
            FbStatement count(*att, tra, "UPDATE CELLAR SET BOTTLES = BOTTLES - 1 WHERE ID = ?");
            count.SetText(0, kRioja);
            count.Execute(tra);
        }
        tra.Commit();
    }
    ASSERT_EQ(At(*m_bob, kRioja).Bottles, "6");
    m_bob->AddBottles(bought);
    EXPECT_EQ(m_bob->LastError, "");
    EXPECT_EQ(
        ServerRows("SELECT CAST(SUM(BOTTLES) AS VARCHAR(11)) FROM CELLAR_LOG WHERE WINE_ID = ?", kRioja),
        std::vector<std::string>{"6"});
    EXPECT_EQ(ServerRows("SELECT CAST(BOTTLES AS VARCHAR(11)) FROM CELLAR WHERE ID = ?", kRioja),
              std::vector<std::string>{"6"});
}

// Four computers drinking, buying and editing one wine at once: every acknowledged bottle counts,
// in the cellar and in the history alike.
TEST_F(SharedJournalTest, SavesOnOneWineAtOnceLoseNoBottle) {
    std::atomic<int> onHand{5};
    auto computer = [&](int seat) {
        TWineDataModule dm;
        dm.SetLogin("SYSDBA", m_password);
        if (!dm.Connect(m_remote))
            return;
        dm.OnConflict = [](std::vector<TFieldConflict>&) { return true; };
        for (int i = 0; i < 30; ++i) {
            if (!dm.WinesCDS.Locate("ID", kRioja, 0))
                return;
            TWineCls wine;
            dm.LoadWine(wine);
            switch ((seat + i) % 3) {
            case 0: {
                TMovement bought;
                bought.Count = 1;
                bought.Date = Date();
                dm.AddBottles(bought);
                if (dm.LastError.empty())
                    ++onHand;
                break;
            }
            case 1:
                wine.Bottles = std::to_string(std::stoi(wine.Bottles) - 1);
                wine.TasteDate = Date();
                wine.Rating = std::to_string(seat);
                dm.DrinkBottle(wine);
                if (dm.LastError.empty())
                    --onHand;
                break;
            default:
                wine.Supplier = "Shop " + std::to_string(seat);
                dm.UpdateWine(wine);
            }
            // Never the engine's words, whatever happened.
            EXPECT_EQ(dm.LastError.find("concurrent"), std::string::npos) << dm.LastError;
        }
    };
    std::vector<std::thread> computers;
    for (int seat = 0; seat < 4; ++seat)
        computers.emplace_back(computer, seat);
    for (std::thread& t : computers)
        t.join();
    EXPECT_EQ(OnServer(kRioja)->Bottles, std::to_string(onHand.load()));
    EXPECT_EQ(
        ServerRows("SELECT CAST(SUM(BOTTLES) AS VARCHAR(11)) FROM CELLAR_LOG WHERE WINE_ID = ?", kRioja),
        std::vector<std::string>{std::to_string(onHand.load())});
}

// A private server of the test's own, stopped or frozen while a data module has the journal open.
struct TLostCase {
    const char* Name;
    bool Frozen;        ///< SIGSTOP, then SIGCONT before the reconnect; else stopped for good
    const char* Reason; ///< part of the reason LastError gives
};

class LostServerTest : public ::testing::TestWithParam<TLostCase> {};

TEST_P(LostServerTest, ALostServerIsSaidPlainlyKeepsTheCacheAndIsReconnectedToWhenBack) {
    const TLostCase& c = GetParam();
    const char* script = std::getenv("KJ_FIREBIRD_SERVER_SCRIPT");
    if (!script || FirstLine("KJ_STORESERVER_PASSWORD_FILE").empty())
        GTEST_SKIP() << "no server script (KJ_FIREBIRD_SERVER_SCRIPT)";
    char pattern[] = "/tmp/kjlostXXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::string server = dir + "/server";
    ASSERT_EQ(std::system((std::string(script) + " start '" + server + "'").c_str()), 0);
    const std::string password = ReadTextFile(server + "/password");
    std::string port = ReadTextFile(server + "/port");
    port = port.substr(0, port.find('\n'));
    std::string pid = ReadTextFile(server + "/server.pid");
    pid = pid.substr(0, pid.find('\n'));
    const std::string remote = "localhost/" + port + ":" + dir + "/Wines.fdb";
    ASSERT_NO_THROW(MakeServedJournal(remote, password));
    {
        TWineDataModule dm;
        dm.SetLogin("SYSDBA", password);
        dm.ServerTimeout = std::chrono::milliseconds(2000);
        ASSERT_TRUE(dm.Connect(remote)) << Said(dm.LastFailure());
        dm.AddWine(Wine("{A1B2C3D4-0000-4000-8000-000000000009}", "Rioja Reserva", "5"));
        ASSERT_EQ(dm.LastError, "");
        if (c.Frozen)
            ASSERT_EQ(std::system(("kill -STOP " + pid).c_str()), 0);
        else
            ASSERT_EQ(std::system((std::string(script) + " stop '" + server + "'").c_str()), 0);

        TWineCls wine;
        dm.LoadWine(wine);
        TWineCls edited = wine;
        edited.Supplier = "Bodega Lopez";
        dm.UpdateWine(edited);
        EXPECT_TRUE(dm.ServerLost());
        const std::string start = "The journal server 'localhost' cannot be reached: ";
        const std::string end = "; your change was not saved.";
        EXPECT_EQ(dm.LastError.substr(0, start.size()), start) << dm.LastError;
        ASSERT_GT(dm.LastError.size(), start.size() + end.size()) << dm.LastError;
        EXPECT_EQ(dm.LastError.substr(dm.LastError.size() - end.size()), end) << dm.LastError;
        EXPECT_NE(dm.LastError.find(c.Reason), std::string::npos) << dm.LastError;
        TWineCls cached;
        dm.LoadWine(cached);
        EXPECT_EQ(cached.Supplier, "Vinothek");
        EXPECT_FALSE(dm.HasUnsavedEdit());
        // Until it reconnects, a save fails at once with the same words.
        dm.UpdateWine(edited);
        EXPECT_EQ(dm.LastError.substr(0, start.size()), start);
        if (c.Frozen) {
            ASSERT_EQ(std::system(("kill -CONT " + pid).c_str()), 0);
            ASSERT_TRUE(dm.Reconnect()) << Said(dm.LastFailure());
            EXPECT_FALSE(dm.ServerLost());
            // Every statement the saves keep works on the new attachment.
            dm.UpdateWine(edited);
            EXPECT_EQ(dm.LastError, "");
            edited.Bottles = "4";
            edited.TasteDate = Date();
            dm.DrinkBottle(edited);
            EXPECT_EQ(dm.LastError, "");
            EXPECT_EQ(dm.History(edited.ID).Tastings.size(), 1u);
            ASSERT_EQ(std::system((std::string(script) + " stop '" + server + "'").c_str()), 0);
        } else {
            EXPECT_FALSE(dm.Reconnect());
            EXPECT_NE(dm.LastFailure(), nullptr);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

INSTANTIATE_TEST_SUITE_P(Ways, LostServerTest,
                         ::testing::Values(TLostCase{"Stopped", false, ""},
                                           TLostCase{"Frozen", true, "no answer within 2 seconds"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// An embedded journal keeps working as it did: no CHANGES rows, and who entered the history.
TEST(EmbeddedJournal, WritesNoChangesAndNamesItsUser) {
    const std::string guid = TStringUtils::NewGUID();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kjembedded-" + guid.substr(1, 36));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "Wines.fdb").string();
    CreateWineJournal(Client(), path).reset();
    {
        TWineDataModule dm;
        ASSERT_TRUE(dm.Connect(path)) << Said(dm.LastFailure());
        EXPECT_FALSE(dm.Shared());
        dm.AddWine(Wine("{A1B2C3D4-0000-4000-8000-000000000001}", "Rioja Reserva", "5"));
        ASSERT_EQ(dm.LastError, "");
        TWineCls wine;
        dm.LoadWine(wine);
        wine.Bottles = "4";
        wine.TasteDate = Date();
        dm.DrinkBottle(wine);
        ASSERT_EQ(dm.LastError, "");
        const TWineHistory history = dm.History(wine.ID);
        ASSERT_FALSE(history.Movements.empty());
        for (const TMovement& m : history.Movements)
            EXPECT_EQ(m.EnteredBy, "SYSDBA");
        ASSERT_EQ(history.Tastings.size(), 1u);
        EXPECT_EQ(history.Tastings[0].EnteredBy, "SYSDBA");
    }
    auto att = FbAttachment::Attach(Client(), path, "SYSDBA", "");
    {
        FbTransaction tra(*att);
        FbStatement count(*att, tra, "SELECT CAST(COUNT(*) AS VARCHAR(11)) FROM CHANGES");
        auto cursor = count.Open(tra);
        ASSERT_TRUE(cursor->Fetch());
        EXPECT_EQ(std::string(cursor->Values()[0].Text), "0");
    }
    att.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
} // namespace
