// The cellar beside the journal: the table CELLAR made once, its rows kept in step with the wines
// (also when the database refuses one half of a change), and the drinking-window filters.

#include "WineStoreFixture.h"
#include "tests/support/DbQuery.h"

#include <gtest/gtest.h>

namespace {

// The test's reader takes texts: the numbers come as such.
const char* const kCellarRows =
    "SELECT ID, CAST(BOTTLES AS VARCHAR(11)), CAST(SIZE_ML AS VARCHAR(11)), LOCATION, BIN, "
    "CAST(DRINK_FROM AS VARCHAR(6)), CAST(DRINK_TO AS VARCHAR(6)), BOTTLE_VALUE FROM CELLAR ORDER BY ID";

bool HasCellarTable(const std::string& path) {
    auto att = FbAttachment::Attach(FbClient::Load(TIBDatabase::ClientLibraryName()), path, "SYSDBA", "");
    FbTransaction tra(*att);
    return FbHasColumn(*att, tra, "CELLAR", "BOTTLES");
}

void SetCellar(TWineCls& wine, const std::string& bottles, const std::string& location = "",
               const std::string& from = "", const std::string& to = "") {
    wine.Bottles = bottles;
    wine.Location = location;
    wine.DrinkFrom = from;
    wine.DrinkTo = to;
}

class JournalCellarTest : public CellarTest {
protected:
    std::vector<std::string> CellarRows() { return m_db->Query(kCellarRows); }

    TWineCls Loaded() {
        TWineCls wine;
        m_dm->LoadWine(wine);
        return wine;
    }
};

TEST_F(WineStoreTest, AnOlderJournalGetsItsCellarOnceAndAReadOnlyOneWorksWithout) {
    m_db = std::make_unique<WineDbFile>(PathOf("wines.fdb"));
    for (const SeedWine& wine : Cellar())
        m_db->Insert(wine);
    m_db->Execute("DROP TABLE CELLAR");
    ASSERT_FALSE(HasCellarTable(m_db->Path()));

    m_dm = std::make_unique<TWineDataModule>();
    ASSERT_TRUE(m_dm->Connect(m_db->Path())) << Said(m_dm->LastFailure());
    EXPECT_EQ(Said(m_dm->CellarFailure()), "");
    EXPECT_TRUE(m_dm->CellarAvailable());
    EXPECT_TRUE(HasCellarTable(m_db->Path()));
    {
        auto att = FbAttachment::Attach(FbClient::Load(TIBDatabase::ClientLibraryName()), m_db->Path(),
                                        "SYSDBA", "");
        EXPECT_FALSE(AddCellarTable(*att)) << "made once";
    }
    m_dm.reset();

    // Made read-only before it had a cellar: the wines show, the cellar says why it is missing.
    m_db->Execute("DROP TABLE CELLAR");
    const std::string path = m_db->Path();
    m_db.reset();
    ASSERT_EQ(std::system(("gfix -mode read_only -user SYSDBA '" + path + "'").c_str()), 0);
    TWineDataModule dm;
    ASSERT_TRUE(dm.Connect(path)) << Said(dm.LastFailure());
    EXPECT_EQ(dm.WinesCDS.RecordCount(), 9);
    EXPECT_FALSE(dm.CellarAvailable());
    EXPECT_NE(Said(dm.CellarFailure()).find("read-only"), std::string::npos) << Said(dm.CellarFailure());
    TWineCls wine;
    dm.LoadWine(wine);
    EXPECT_FALSE(wine.HasCellar());
    EXPECT_FALSE(HasCellarTable(path));
}

// The cellar's last column: the one a journal made before it was added lacks.
const TWineField& NewestCellarField() {
    return *TableFields(TWineTable::twCellar).back();
}

// A value every cellar column takes: a year fits the numbers and the texts alike.
const std::string kKept = "2024";

// A journal made by an older build: CELLAR without one column (or none) and without the index on
// its key, Barolo's row holding kKept in every column it has.
class OlderCellarTest : public WineStoreTest {
protected:
    void MakeOlderJournal(const std::string& leftOut, const std::string& file = "wines.fdb") {
        m_db = std::make_unique<WineDbFile>(PathOf(file));
        for (const SeedWine& wine : Cellar())
            m_db->Insert(wine);
        m_db->Execute("DROP TABLE CELLAR");
        m_db->Execute(OlderCellarSql(leftOut));
        std::string names = "ID", values = "'" + IdOf("Barolo Riserva") + "'";
        for (const TWineField* field : TableFields(TWineTable::twCellar))
            if (field->ColumnName() != leftOut) {
                names += ", " + field->ColumnName();
                values += ", '" + kKept + "'";
            }
        m_db->Execute("INSERT INTO CELLAR (" + names + ") VALUES (" + values + ")");
        m_path = m_db->Path();
    }

    /// "1" when CELLAR has `column`, else "0".
    std::string CellarColumns(const std::string& column) const {
        return QueryRows(m_path, "SELECT CAST(COUNT(*) AS VARCHAR(5)) FROM RDB$RELATION_FIELDS WHERE "
                                 "RDB$RELATION_NAME = 'CELLAR' AND RDB$FIELD_NAME = '" +
                                     column + "'")
            .at(0);
    }
    /// How many indexes of CELLAR begin with its key.
    std::string KeyIndexes() const {
        return QueryRows(m_path,
                         "SELECT CAST(COUNT(*) AS VARCHAR(5)) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS "
                         "S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME = 'CELLAR' "
                         "AND S.RDB$FIELD_NAME = 'ID' AND S.RDB$FIELD_POSITION = 0")
            .at(0);
    }
    TWineCls Barolo(TWineDataModule& dm) {
        dm.WinesCDS.Locate("ID", IdOf("Barolo Riserva"), loCaseInsensitive);
        TWineCls wine;
        dm.LoadWine(wine);
        return wine;
    }

    std::string m_path;
};

TEST_F(OlderCellarTest, GainsTheMissingColumnAndTheIndexOnceAndKeepsItsRows) {
    const TWineField& newest = NewestCellarField();
    MakeOlderJournal(newest.ColumnName());
    ASSERT_EQ(CellarColumns(newest.ColumnName()), "0");
    ASSERT_EQ(KeyIndexes(), "0");
    for (int open = 1; open <= 2; ++open) {
        SCOPED_TRACE("open " + std::to_string(open));
        m_dm = std::make_unique<TWineDataModule>();
        ASSERT_TRUE(m_dm->Connect(m_path)) << Said(m_dm->LastFailure());
        EXPECT_EQ(Said(m_dm->CellarFailure()), "");
        EXPECT_TRUE(m_dm->CellarAvailable());
        EXPECT_EQ(CellarColumns(newest.ColumnName()), "1");
        EXPECT_EQ(KeyIndexes(), "1");
    }
    EXPECT_EQ(m_db->RowCount(), 9);

    // The older build's values show as they were; the new column takes its first value.
    TWineCls wine = Barolo(*m_dm);
    for (const TWineField* field : TableFields(TWineTable::twCellar))
        EXPECT_EQ(wine.*field->Text, field == &newest ? "" : kKept) << field->Name;
    wine.*newest.Text = kKept;
    m_dm->UpdateWine(wine);
    ASSERT_EQ(m_dm->LastError, "");
    m_dm = std::make_unique<TWineDataModule>();
    ASSERT_TRUE(m_dm->Connect(m_path)) << Said(m_dm->LastFailure());
    wine = Barolo(*m_dm);
    for (const TWineField* field : TableFields(TWineTable::twCellar))
        EXPECT_EQ(wine.*field->Text, kKept) << field->Name;
}

// A read-only journal is opened as it is: without the cellar while a column is missing, with it
// (only slower) when just the index is.
TEST_F(OlderCellarTest, AReadOnlyOneOpensWithoutWhatItLacksAndSaysWhy) {
    struct Case {
        const char* what;
        std::string leftOut;
        bool cellar;
    };
    for (const Case& c : {Case{"a column missing", NewestCellarField().ColumnName(), false},
                          Case{"only the index missing", "", true}}) {
        SCOPED_TRACE(c.what);
        MakeOlderJournal(c.leftOut, std::string(c.what) + ".fdb");
        m_db.reset();
        ASSERT_EQ(std::system(("gfix -mode read_only -user SYSDBA '" + m_path + "'").c_str()), 0);
        TWineDataModule dm;
        ASSERT_TRUE(dm.Connect(m_path)) << Said(dm.LastFailure());
        EXPECT_EQ(dm.WinesCDS.RecordCount(), 9);
        EXPECT_EQ(dm.CellarAvailable(), c.cellar) << Said(dm.CellarFailure());
        if (c.cellar) {
            EXPECT_EQ(Said(dm.CellarFailure()), "");
            EXPECT_EQ(Barolo(dm).*NewestCellarField().Text, kKept);
        } else {
            EXPECT_NE(Said(dm.CellarFailure()).find("read-only"), std::string::npos)
                << Said(dm.CellarFailure());
            EXPECT_FALSE(Barolo(dm).HasCellar());
            EXPECT_EQ(CellarColumns(c.leftOut), "0");
        }
        EXPECT_EQ(KeyIndexes(), "0");
    }
}

// A journal a newer build has worked on: a column of CELLAR and a table this build does not know
// stay as they are, their values too, through edits and additions.
TEST_F(WineStoreTest, AJournalOfANewerBuildKeepsWhatThisBuildDoesNotKnow) {
    m_db = std::make_unique<WineDbFile>(PathOf("wines.fdb"));
    for (const SeedWine& wine : Cellar())
        m_db->Insert(wine);
    const std::string barolo = IdOf("Barolo Riserva");
    m_db->Execute("ALTER TABLE CELLAR ADD EXTRA VARCHAR(30)");
    m_db->Execute("INSERT INTO CELLAR (ID, BOTTLES, EXTRA) VALUES ('" + barolo +
                  "', 6, 'from a newer build')");
    m_db->Execute("CREATE TABLE LABEL_NOTES (ID CHAR(38), NAME VARCHAR(30))");
    m_db->Execute("INSERT INTO LABEL_NOTES VALUES ('" + barolo + "', 'label.jpg')");

    m_dm = std::make_unique<TWineDataModule>();
    ASSERT_TRUE(m_dm->Connect(m_db->Path())) << Said(m_dm->LastFailure());
    EXPECT_EQ(Said(m_dm->CellarFailure()), "");
    Cds().Locate("ID", barolo, loCaseInsensitive);
    TWineCls wine;
    m_dm->LoadWine(wine);
    EXPECT_EQ(wine.Bottles, "6");
    wine.Bottles = "5";
    wine.Location = "Rack A";
    m_dm->UpdateWine(wine);
    ASSERT_EQ(m_dm->LastError, "");
    TWineCls added;
    added.InitNew();
    added.Wine = "Added";
    added.Bottles = "2";
    m_dm->AddWine(added);
    ASSERT_EQ(m_dm->LastError, "");

    const std::string row = "SELECT CAST(BOTTLES AS VARCHAR(11)), LOCATION, EXTRA FROM CELLAR WHERE ID = '";
    EXPECT_EQ(m_db->Query(row + barolo + "'"), (std::vector<std::string>{"5|Rack A|from a newer build"}));
    EXPECT_EQ(m_db->Query(row + added.ID + "'"), (std::vector<std::string>{"2|<null>|<null>"}));
    EXPECT_EQ(m_db->Query("SELECT * FROM LABEL_NOTES"), (std::vector<std::string>{barolo + "|label.jpg"}));
    m_dm = std::make_unique<TWineDataModule>();
    ASSERT_TRUE(m_dm->Connect(m_db->Path())) << Said(m_dm->LastFailure());
    EXPECT_EQ(Said(m_dm->CellarFailure()), "") << "opened again";
}

TEST_F(JournalCellarTest, AddEditAndDeleteKeepTheCellarRowInStep) {
    // Added with cellar values: one row, the size 750 ml when not given.
    TWineCls added;
    added.InitNew();
    added.Wine = "Rioja Reserva";
    SetCellar(added, "6", "Rack B", "2024", "2030");
    added.Bin = "3-14";
    added.BottleValue = "25.00";
    m_dm->AddWine(added);
    ASSERT_EQ(m_dm->LastError, "");
    EXPECT_EQ(CellarRows(), (std::vector<std::string>{added.ID + "|6|750|Rack B|3-14|2024|2030|25.00"}));
    EXPECT_EQ(Loaded().SizeMl, "750") << "the cache holds what the table does";

    // Added without: no row.
    TWineCls plain;
    plain.InitNew();
    plain.Wine = "Muscadet";
    m_dm->AddWine(plain);
    ASSERT_EQ(m_dm->LastError, "");
    EXPECT_EQ(CellarRows().size(), 1u);

    // Given cellar values in an edit, an existing wine gets its row; changed, it follows.
    GoTo("Tavel");
    TWineCls tavel = Loaded();
    EXPECT_FALSE(tavel.HasCellar());
    SetCellar(tavel, "2", "Fridge");
    tavel.SizeMl = "375";
    m_dm->UpdateWine(tavel);
    ASSERT_EQ(m_dm->LastError, "");
    tavel.Bottles = "1";
    m_dm->UpdateWine(tavel);
    ASSERT_EQ(m_dm->LastError, "");
    EXPECT_EQ(
        m_db->Query("SELECT CAST(BOTTLES AS VARCHAR(11)), CAST(SIZE_ML AS VARCHAR(11)), LOCATION FROM CELLAR "
                    "WHERE ID = '" +
                    IdOf("Tavel") + "'"),
        (std::vector<std::string>{"1|375|Fridge"}));

    // A new data module reads the cellar with the wines.
    m_dm = std::make_unique<TWineDataModule>();
    ASSERT_TRUE(m_dm->Connect(m_db->Path()));
    GoTo("Tavel");
    EXPECT_EQ(Loaded().Location, "Fridge");
    EXPECT_EQ(Loaded().Bottles, "1");
    EXPECT_EQ(m_dm->ShownBottles(), 7);

    // Emptied, the row goes; a deleted wine takes its row along.
    tavel = Loaded();
    SetCellar(tavel, "");
    tavel.SizeMl.clear();
    m_dm->UpdateWine(tavel);
    ASSERT_EQ(m_dm->LastError, "");
    EXPECT_EQ(CellarRows().size(), 1u);
    Cds().Locate("ID", added.ID, loCaseInsensitive);
    m_dm->DeleteWine();
    EXPECT_TRUE(CellarRows().empty());
    EXPECT_EQ(m_dm->ShownBottles(), 0);
}

// Nothing half-done: whichever of the two writes the database refuses, neither lands, in the
// table or in the cache.
TEST_F(JournalCellarTest, WhenTheDatabaseRefusesOneHalfOfAChangeNeitherLands) {
    m_db->Execute("ALTER TABLE CELLAR ADD CONSTRAINT FEW_BOTTLES CHECK (BOTTLES < 100)");
    m_db->Execute("ALTER TABLE WINES ADD CONSTRAINT NO_DEVIL CHECK (PRICE IS NULL OR PRICE <> '666')");
    GoTo("Zinfandel");
    TWineCls zin = Loaded();
    SetCellar(zin, "12", "Rack A");
    m_dm->UpdateWine(zin);
    ASSERT_EQ(m_dm->LastError, "");
    const std::vector<std::string> before = CellarRows();

    struct Case {
        const char* what;
        std::string price, bottles;
    };
    for (const Case& c : {Case{"the cellar refuses an edit", "31.00", "500"},
                          Case{"the wine refuses an edit", "666", "13"}}) {
        SCOPED_TRACE(c.what);
        GoTo("Zinfandel");
        TWineCls wine = Loaded();
        wine.Price = c.price;
        wine.Bottles = c.bottles;
        m_dm->UpdateWine(wine);
        EXPECT_EQ(m_dm->LastError.rfind(kApplyingError, 0), 0u) << m_dm->LastError;
        EXPECT_EQ(DbValue(IdOf("Zinfandel"), "PRICE"), "30.00");
        EXPECT_EQ(CellarRows(), before);
        GoTo("Zinfandel");
        EXPECT_EQ(Loaded().Price, "30.00");
        EXPECT_EQ(Loaded().Bottles, "12");
    }

    // An addition whose cellar row is refused adds no wine.
    TWineCls added;
    added.InitNew();
    added.Wine = "Too Many";
    added.Bottles = "100";
    m_dm->AddWine(added);
    EXPECT_EQ(m_dm->LastError.rfind(kApplyingError, 0), 0u) << m_dm->LastError;
    EXPECT_TRUE(m_db->RowsWithId(added.ID).empty());
    EXPECT_EQ(m_db->RowCount(), 9);
    EXPECT_EQ(Cds().RecordCount(), 9);

    // A deletion whose cellar row cannot go keeps the wine.
    m_db->Execute("CREATE EXCEPTION KEEP_IT 'the cellar keeps its rows'");
    m_db->Execute("CREATE TRIGGER CELLAR_KEEP FOR CELLAR BEFORE DELETE AS BEGIN EXCEPTION KEEP_IT; END");
    GoTo("Zinfandel");
    EXPECT_THROW(m_dm->DeleteWine(), EDatabaseError);
    EXPECT_EQ(m_db->RowsWithId(IdOf("Zinfandel")).size(), 1u);
    EXPECT_EQ(CellarRows(), before);
    EXPECT_EQ(Current(), "Zinfandel");
    EXPECT_EQ(m_dm->UndoableDeletes(), 0) << "a wine still there is nothing to bring back";
}

// Undo Delete brings a wine back whole, its cellar row with it, the last deleted first; one the
// database refuses to take back stays for another try.
TEST_F(JournalCellarTest, UndoDeleteBringsBackTheLastDeletedWineWithItsCellarRow) {
    GoTo("Barolo Riserva");
    TWineCls barolo = Loaded();
    SetCellar(barolo, "6", "Rack C", "2024", "2031");
    barolo.SizeMl = "1500";
    barolo.Bin = "7-2";
    barolo.BottleValue = "60.00";
    m_dm->UpdateWine(barolo);
    ASSERT_EQ(m_dm->LastError, "");
    const std::vector<DbRow> baroloRow = m_db->RowsWithId(IdOf("Barolo Riserva"));
    const std::vector<DbRow> chablisRow = m_db->RowsWithId(IdOf("Chablis"));
    const std::vector<std::string> cellarBefore = CellarRows();
    ASSERT_EQ(cellarBefore.size(), 1u);
    barolo = Loaded();

    EXPECT_EQ(m_dm->UndoableDeletes(), 0);
    m_dm->DeleteWine();
    GoTo("Chablis");
    m_dm->DeleteWine();
    ASSERT_EQ(m_dm->UndoableDeletes(), 2);
    ASSERT_TRUE(m_dm->NextUndelete());
    EXPECT_EQ(m_dm->NextUndelete()->Wine, "Chablis");
    EXPECT_TRUE(CellarRows().empty());

    // Refused by the database (while a flag of the module's own session says so), nothing lands
    // and the wine waits.
    m_db->Execute("CREATE EXCEPTION NOT_NOW 'not now'");
    m_db->Execute("CREATE TRIGGER WINES_NOT_NOW FOR WINES BEFORE INSERT AS BEGIN IF "
                  "(RDB$GET_CONTEXT('USER_SESSION', 'REFUSE') = '1') THEN EXCEPTION NOT_NOW; END");
    auto refuse = [this](const char* flag) {
        m_dm->WinesIBDatabase.Attachment().Execute(
            m_dm->WinesIBTransaction.Handle(),
            std::string("EXECUTE BLOCK AS DECLARE X INTEGER; BEGIN X = RDB$SET_CONTEXT('USER_SESSION', "
                        "'REFUSE', '") +
                flag + "'); END");
    };
    refuse("1");
    m_dm->UndoDelete();
    EXPECT_EQ(m_dm->LastError.rfind(kApplyingError, 0), 0u) << m_dm->LastError;
    EXPECT_TRUE(m_db->RowsWithId(IdOf("Chablis")).empty());
    EXPECT_EQ(Cds().RecordCount(), 7);
    EXPECT_EQ(m_dm->UndoableDeletes(), 2);
    refuse("0");

    struct Step {
        const char* name;
        const std::vector<DbRow>& row;
        int left;
    };
    for (const Step& step : {Step{"Chablis", chablisRow, 1}, Step{"Barolo Riserva", baroloRow, 0}}) {
        SCOPED_TRACE(step.name);
        m_dm->UndoDelete();
        ASSERT_EQ(m_dm->LastError, "");
        EXPECT_EQ(Current(), step.name) << "current again";
        EXPECT_EQ(m_db->RowsWithId(IdOf(step.name)), step.row) << "the same ID and every value";
        EXPECT_EQ(m_dm->UndoableDeletes(), step.left);
    }
    EXPECT_EQ(CellarRows(), cellarBefore);
    TWineCls back = Loaded();
    for (const TWineField& field : WineFields()) {
        if (field.IsDate())
            EXPECT_EQ(back.*field.Date, barolo.*field.Date) << field.Name;
        else
            EXPECT_EQ(back.*field.Text, barolo.*field.Text) << field.Name;
    }
    EXPECT_EQ(m_dm->ShownBottles(), 6);
    EXPECT_EQ(VisibleNames(), kCellarOrder);

    // Nothing left to bring back: a reason, and no row.
    m_dm->UndoDelete();
    EXPECT_NE(m_dm->LastError, "");
    EXPECT_EQ(m_db->RowCount(), 9);
}

TEST_F(WineStoreTest, IdenticalWinesShareOneCellarRowUntilTheLastGoes) {
    SeedWine twin = Cellar()[1];
    ASSERT_NO_FATAL_FAILURE(OpenWith({twin, twin, Cellar()[5]}));
    Cds().Locate("ID", twin.ID, loCaseInsensitive);
    EXPECT_EQ(m_dm->WinesWithId(twin.ID), 2);
    TWineCls wine;
    m_dm->LoadWine(wine);
    wine.Bottles = "3";
    m_dm->UpdateWine(wine);
    ASSERT_EQ(m_dm->LastError, "");
    EXPECT_EQ(m_db->Query(kCellarRows).size(), 1u);

    m_dm->DeleteWine();
    EXPECT_EQ(m_db->Query(kCellarRows).size(), 1u) << "the other one still holds it";
    Cds().Locate("ID", twin.ID, loCaseInsensitive);
    m_dm->DeleteWine();
    EXPECT_TRUE(m_db->Query(kCellarRows).empty());
}

// Drink Now: bottles left and the year within the window, either end open; Past Their Window:
// bottles left and the window ended before the year.
TEST_F(WineStoreTest, TheDrinkingWindowFiltersTakeTheYearsAtTheirEdges) {
    struct Wine {
        const char* name;
        const char* bottles;
        const char* from;
        const char* to;
        bool now, past; // in 2026
    };
    const std::vector<Wine> wines = {
        {"Starts this year", "1", "2026", "2030", true, false},
        {"Starts next year", "4", "2027", "2030", false, false},
        {"Ends this year", "2", "2020", "2026", true, false},
        {"Ended last year", "3", "2020", "2025", false, true},
        {"Open start", "1", "", "2028", true, false},
        {"Open end", "1", "2019", "", true, false},
        {"Drunk up", "0", "2020", "2030", false, false},
        {"Drunk up long ago", "0", "2010", "2012", false, false},
        {"No bottles said", "", "2020", "2030", false, false},
    };
    std::vector<SeedWine> seeds;
    for (size_t i = 0; i < wines.size(); ++i)
        seeds.push_back({.ID = SeedId(static_cast<int>(i + 1)), .Wine = wines[i].name, .Colour = "Red"});
    ASSERT_NO_FATAL_FAILURE(OpenWith(seeds));
    for (size_t i = 0; i < wines.size(); ++i) {
        Cds().Locate("ID", seeds[i].ID, loCaseInsensitive);
        TWineCls wine;
        m_dm->LoadWine(wine);
        SetCellar(wine, wines[i].bottles, "", wines[i].from, wines[i].to);
        m_dm->UpdateWine(wine);
        ASSERT_EQ(m_dm->LastError, "") << wines[i].name;
    }

    for (const auto drink : {TWineFilter::TDrinkWindow::Now, TWineFilter::TDrinkWindow::Past}) {
        TWineFilter filter;
        filter.Drink = drink;
        filter.DrinkYear = 2026;
        m_dm->SetWineFilter(filter);
        std::set<std::string> expected;
        for (const Wine& w : wines)
            if (drink == TWineFilter::TDrinkWindow::Now ? w.now : w.past)
                expected.insert(w.name);
        const std::vector<std::string> shown = VisibleNames();
        EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()), expected);
    }
    // Beside the other conditions: no wine is both red and white.
    TWineFilter both;
    both.Drink = TWineFilter::TDrinkWindow::Now;
    both.DrinkYear = 2026;
    both.Types = {"White"};
    m_dm->SetWineFilter(both);
    EXPECT_TRUE(VisibleNames().empty());
    EXPECT_EQ(m_dm->ShownBottles(), 0);
    m_dm->SetWineFilter({});
    EXPECT_EQ(m_dm->ShownBottles(), 12);
}

} // namespace
