#pragma once

// The data module's test fixtures: a journal in a temporary folder, and a small cellar whose
// names, colours and empty columns show the faults of ordering, searching, filtering and saving.

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/db/FbClient.h"
#include "platform/db/FbIndex.h"
#include "store/UtilsCls.h"
#include "store/WineCls.h"
#include "store/WineDM.h"
#include "store/WinesSchema.h"
#include "tests/support/WineDbFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

inline const std::string kApplyingError =
    "Error in Data from Wine (Applying Updates). Please contact Support.";
inline const std::string kPostingError = "Error in Data from Wine (Posting Updates). Please contact Support.";
inline const std::string kNoCurrentWine = "There is no current wine to update.";

// The message of a failure the data module kept; empty for none.
inline std::string Said(const Exception* failure) {
    return failure ? failure->Message() : "";
}

inline int Days(int year, int month, int day) {
    return static_cast<int>(EncodeDate(year, month, day));
}

// Names differ in case and accents; colours include a lower-case and an accented "rose" that the
// type filter must not take for Rose; "Sancerre" has NULL in every column but ID, WINE and COLOUR;
// "Tavel" has no tasting date.
inline const std::vector<SeedWine>& Cellar() {
    static const std::vector<SeedWine> wines = {
        {SeedId(1), "Barolo Riserva", "Red", "Cascina Fontana", "Piemonte", "Vinothek", "Nebbiolo", "45.00",
         "Tar and roses.\nLong finish.", Days(2021, 3, 4), Days(2022, 1, 2), "/pictures/barolo.jpg"},
        {SeedId(2), "Chablis", "White", "Domaine Laroche", "Burgundy", "Wine Society", "Chardonnay", "12.50",
         "Crisp and mineral.", Days(2022, 5, 6), Days(2022, 6, 7), ""},
        {SeedId(3), "chablis", "White", "La Chablisienne", "Burgundy", "Majestic", "Chardonnay", "11.00", "",
         Days(2022, 5, 6), Days(2022, 6, 8), ""},
        {SeedId(4), "Cava Brut", "Sparkling", "Codorn\xC3\xADu", "Pened\xC3\xA8s", "Majestic", "Macabeo",
         "9.99", "\xC3\x89T\xC3\x89 en bouteille, fresh.", Days(2023, 1, 1), Days(2023, 2, 2), ""},
        {SeedId(5), "Tavel", "Rose", "Ch\xC3\xA2teau d'Aqueria", "Rh\xC3\xB4ne", "Oddbins", "Grenache",
         "77.77", "Strawberry.", Days(2023, 7, 1), std::nullopt, ""},
        {SeedId(6), "Zinfandel", "Red", "Ridge", "Sonoma", "Oddbins", "Zinfandel", "30.00", "Jammy.",
         Days(2020, 9, 9), Days(2021, 9, 9), ""},
        {SeedId(7), "Anjou ros\xC3\xA9", "rose", "Domaine Ogereau", "Loire", "Vinothek", "Cabernet Franc",
         "8.00", "", Days(2023, 4, 4), Days(2023, 4, 5), ""},
        {SeedId(8), "Provence Ros\xC3\xA9", "Ros\xC3\xA9", "Domaine Ott", "Provence", "Vinothek", "Cinsault",
         "21.00", "", Days(2023, 4, 4), Days(2023, 4, 5), ""},
        {SeedId(9), "Sancerre", "White", "", "", "", "", "", "", std::nullopt, std::nullopt, ""},
    };
    return wines;
}

// Case-sensitive byte order of the cellar's names.
inline const std::vector<std::string> kCellarOrder = {
    "Anjou ros\xC3\xA9", "Barolo Riserva", "Cava Brut", "Chablis", "Provence Ros\xC3\xA9",
    "Sancerre",          "Tavel",          "Zinfandel", "chablis"};

inline std::string IdOf(const std::string& name) {
    for (const SeedWine& wine : Cellar())
        if (wine.Wine == name)
            return wine.ID;
    return "";
}

/// A temporary folder for the database files of one test.
class WineStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string guid = TStringUtils::NewGUID();
        m_dir = std::filesystem::temp_directory_path() / ("winestore-" + guid.substr(1, 36));
        std::filesystem::create_directories(m_dir);
    }

    void TearDown() override {
        m_dm.reset();
        m_db.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    /// Creates a database holding `wines` and connects a new data module to it.
    void OpenWith(const std::vector<SeedWine>& wines) {
        m_db = std::make_unique<WineDbFile>(PathOf("wines.fdb"));
        for (const SeedWine& wine : wines)
            m_db->Insert(wine);
        m_dm = std::make_unique<TWineDataModule>();
        ASSERT_TRUE(m_dm->Connect(m_db->Path()));
    }

    TClientDataSet& Cds() { return m_dm->WinesCDS; }
    std::string CurrentText(const char* field) { return Trim(Cds().FieldByName(field)->AsString()); }
    std::string Current() { return CurrentText("Wine"); }

    std::vector<std::string> VisibleNames() {
        std::vector<std::string> names;
        for (int i = 0; i < Cds().RecordCount(); ++i)
            names.push_back(Trim(Cds().TextAt(i, m_dm->WinesCDSWINE)));
        return names;
    }

    /// The value of `column` in the one database row with this ID.
    std::optional<std::string> DbValue(const std::string& id, const std::string& column) {
        const std::vector<DbRow> rows = m_db->RowsWithId(id);
        EXPECT_EQ(rows.size(), 1u) << "rows with ID " << id;
        return rows.empty() ? std::nullopt : rows.front().at(column);
    }

    std::filesystem::path m_dir;
    std::unique_ptr<WineDbFile> m_db;
    std::unique_ptr<TWineDataModule> m_dm;
};

/// The cellar above, connected.
class CellarTest : public WineStoreTest {
protected:
    void SetUp() override {
        WineStoreTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenWith(Cellar()));
    }

    void GoTo(const std::string& name) {
        Cds().Locate("ID", IdOf(name), loCaseInsensitive);
        ASSERT_EQ(Current(), name);
    }
};
