// The index on ID: added to an older journal on Connect, and what a save finds with it.

#include "WineStoreFixture.h"

#include <gtest/gtest.h>

// --- the index on ID ----------------------------------------------------------------------------

namespace {

bool HasIdIndex(const std::string& path) {
    auto att = FbAttachment::Attach(FbClient::Load(TIBDatabase::ClientLibraryName()), path, "SYSDBA", "");
    FbTransaction tra(*att);
    return FbHasIndexOn(*att, tra, "WINES", "ID");
}

// A journal on a read-only medium: the database is marked read-only and its file cannot be written.
void MakeReadOnly(const std::string& path) {
    const std::string command = "gfix -mode read_only -user SYSDBA '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    using std::filesystem::perms;
    std::filesystem::permissions(path, perms::owner_read | perms::group_read | perms::others_read);
}

/// A journal made before journals had the index, not yet opened.
class OlderJournalTest : public WineStoreTest {
protected:
    void SetUp() override {
        WineStoreTest::SetUp();
        m_db = std::make_unique<WineDbFile>(PathOf("wines.fdb"));
        for (const SeedWine& wine : Cellar())
            m_db->Insert(wine);
        // A journal made by the program's own table has the index already.
        if (HasIdIndex(m_db->Path()))
            m_db->Execute("DROP INDEX WINES_ID");
        ASSERT_FALSE(HasIdIndex(m_db->Path()));
    }
};

TEST_F(OlderJournalTest, ConnectAddsTheIndexOnIdSilentlyAndASaveFindsItsRow) {
    m_dm = std::make_unique<TWineDataModule>();
    testing::internal::CaptureStderr();
    const bool connected = m_dm->Connect(m_db->Path());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(connected);
    EXPECT_TRUE(HasIdIndex(m_db->Path()));
    EXPECT_EQ(m_dm->IndexFailure(), nullptr);

    Cds().Locate("ID", IdOf("Tavel"), loCaseInsensitive);
    ASSERT_EQ(Current(), "Tavel");
    TWineCls wine;
    m_dm->LoadWine(wine);
    wine.Price = "12.00";
    m_dm->UpdateWine(wine);
    EXPECT_EQ(m_dm->LastError, "");
    EXPECT_EQ(DbValue(IdOf("Tavel"), "PRICE"), "12.00");
    m_dm->DeleteWine();
    EXPECT_TRUE(m_db->RowsWithId(IdOf("Tavel")).empty());
    EXPECT_EQ(m_db->RowCount(), 8);
}

TEST_F(OlderJournalTest, AReadOnlyJournalOpensWithoutTheIndexSayingWhy) {
    const std::string path = m_db->Path();
    m_db.reset(); // the journal is on a medium no one writes to
    ASSERT_NO_FATAL_FAILURE(MakeReadOnly(path));

    TWineDataModule dm;
    ASSERT_TRUE(dm.Connect(path)) << Said(dm.LastFailure());
    EXPECT_EQ(dm.WinesCDS.RecordCount(), 9);
    EXPECT_EQ(dm.LastFailure(), nullptr) << "the journal opened";
    ASSERT_NE(dm.IndexFailure(), nullptr);
    EXPECT_EQ(dm.IndexFailure()->Stage(), "Add Index");
    EXPECT_NE(dm.IndexFailure()->EngineText().find("read-only"), std::string::npos)
        << Said(dm.IndexFailure());
    EXPECT_FALSE(HasIdIndex(path));

    TWineCls wine;
    dm.LoadWine(wine);
    wine.Price = "12.00";
    dm.UpdateWine(wine);
    // Nothing can be written to it: the designed text, then the database's reason.
    EXPECT_EQ(dm.LastError.rfind(kApplyingError, 0), 0u) << dm.LastError;
    EXPECT_NE(dm.LastError.find("read-only"), std::string::npos) << dm.LastError;
}

// Two rows alike in every column, the ID too (a copied row): an edit changes one of them, a delete
// removes one, with the index in place.
TEST_F(WineStoreTest, OfTwoIdenticalWinesExactlyOneChanges) {
    SeedWine twin = Cellar()[1];
    ASSERT_NO_FATAL_FAILURE(OpenWith({twin, twin, Cellar()[5]}));
    ASSERT_TRUE(HasIdIndex(m_db->Path()));

    Cds().Locate("ID", twin.ID, loCaseInsensitive);
    TWineCls wine;
    m_dm->LoadWine(wine);
    wine.Wine = "Chablis Premier Cru";
    m_dm->UpdateWine(wine);
    EXPECT_EQ(m_dm->LastError, "");
    std::multiset<std::string> names;
    for (const DbRow& row : m_db->RowsWithId(twin.ID))
        names.insert(row.at("WINE").value_or(""));
    EXPECT_EQ(names, (std::multiset<std::string>{"Chablis", "Chablis Premier Cru"}));
    EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"Chablis", "Chablis Premier Cru", "Zinfandel"}));

    Cds().SetRecNo(1);
    ASSERT_EQ(Current(), "Chablis");
    m_dm->DeleteWine();
    const std::vector<DbRow> left = m_db->RowsWithId(twin.ID);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].at("WINE"), "Chablis Premier Cru");
    EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"Chablis Premier Cru", "Zinfandel"}));
    EXPECT_EQ(m_db->RowCount(), 2);
}

} // namespace
