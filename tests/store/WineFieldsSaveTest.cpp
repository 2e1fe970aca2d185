// The columns beyond the designed fourteen (country, the tasting sheet, the user's own fields):
// loaded, edited and saved like the others, and left exactly as they were when the user left them.

#include "WineStoreFixture.h"

#include <gtest/gtest.h>

namespace {

struct OwnColumnCase {
    const char* column;
    std::string TWineCls::*member;
};

void PrintTo(const OwnColumnCase& c, std::ostream* os) {
    *os << c.column;
}

class OwnColumnTest : public WineStoreTest, public ::testing::WithParamInterface<OwnColumnCase> {
protected:
    // Two wines: one holding the column's value with a blank in front and a Windows-1252 byte, one
    // with NULL in it.
    void SetUp() override {
        WineStoreTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            OpenWith({{.ID = SeedId(1), .Wine = "Held", .More = {{GetParam().column, kStored}}},
                      {.ID = SeedId(2), .Wine = "Null"}}));
    }
    void GoTo(const char* name) {
        Cds().Locate("ID", SeedId(std::string(name) == "Held" ? 1 : 2), loCaseInsensitive);
        ASSERT_EQ(Current(), name);
    }
    static inline const std::string kStored = " Kept caf\xE9";
};

TEST_P(OwnColumnTest, IsShownEditedSavedAndKeptWhenLeftAlone) {
    const OwnColumnCase& c = GetParam();
    const TWineField* field = FindWineField(c.column);
    ASSERT_NE(field, nullptr);

    // Loaded trimmed; saved untouched with other changes: the stored bytes stay, blank included.
    ASSERT_NO_FATAL_FAILURE(GoTo("Held"));
    TWineCls wine;
    m_dm->LoadWine(wine);
    EXPECT_EQ(wine.*c.member, "Kept caf\xE9");
    wine.Vintage = "2019";
    m_dm->UpdateWine(wine);
    ASSERT_EQ(m_dm->LastError, "");
    EXPECT_EQ(DbValue(SeedId(1), c.column), kStored);

    // NULL stays NULL.
    ASSERT_NO_FATAL_FAILURE(GoTo("Null"));
    TWineCls empty;
    m_dm->LoadWine(empty);
    EXPECT_EQ(empty.*c.member, "");
    empty.Vintage = "2020";
    m_dm->UpdateWine(empty);
    EXPECT_EQ(DbValue(SeedId(2), c.column), std::nullopt);

    // An edit is trimmed and written; past the column's width it is cut by bytes, never inside a
    // UTF-8 character.
    std::string edited = "  \xC3\x89t\xC3\xA9 ";
    std::string stored = "\xC3\x89t\xC3\xA9";
    if (field->Width > 0) {
        edited = std::string(static_cast<size_t>(field->Width) - 1, 'a') + "\xC3\xA9";
        stored = std::string(static_cast<size_t>(field->Width) - 1, 'a');
    }
    empty.*c.member = edited;
    m_dm->UpdateWine(empty);
    ASSERT_EQ(m_dm->LastError, "");
    EXPECT_EQ(DbValue(SeedId(2), c.column), stored);
}

INSTANTIATE_TEST_SUITE_P(Columns, OwnColumnTest,
                         ::testing::Values(OwnColumnCase{"COUNTRY", &TWineCls::Country},
                                           OwnColumnCase{"APPEARANCE", &TWineCls::Appearance},
                                           OwnColumnCase{"NOSE", &TWineCls::Nose},
                                           OwnColumnCase{"PALATE", &TWineCls::Palate},
                                           OwnColumnCase{"FOOD", &TWineCls::Food},
                                           OwnColumnCase{"CONCLUSION", &TWineCls::Conclusion},
                                           OwnColumnCase{"QUALITY", &TWineCls::Quality},
                                           OwnColumnCase{"CUSTOM1", &TWineCls::Custom1},
                                           OwnColumnCase{"CUSTOM2", &TWineCls::Custom2},
                                           OwnColumnCase{"CUSTOM3", &TWineCls::Custom3},
                                           OwnColumnCase{"CUSTOMMEMO", &TWineCls::CustomMemo}),
                         [](const auto& info) { return std::string(info.param.column); });

TEST_F(CellarTest, ANewWineLeavesTheFurtherColumnsNullAndAClearedTastingDateEmpty) {
    TWineCls wine;
    wine.InitNew();
    wine.Wine = "Muscadet";
    wine.TasteDate = 0; // the user cleared it
    m_dm->AddWine(wine);
    ASSERT_EQ(m_dm->LastError, "");
    for (const char* column : {"COUNTRY", "APPEARANCE", "NOSE", "PALATE", "FOOD", "CONCLUSION", "QUALITY",
                               "CUSTOM1", "CUSTOM2", "CUSTOM3", "CUSTOMMEMO", "TASTEDATE"})
        EXPECT_EQ(DbValue(wine.ID, column), std::nullopt) << column;
}

TEST_F(CellarTest, HeldValuesComeMostUsedFirstWithoutMovingTheCurrentWine) {
    GoTo("Tavel");
    // Chardonnay twice; the rest once, in byte order; Sancerre's NULL is no value.
    const std::vector<std::string> grapes = m_dm->HeldValues("Grape");
    ASSERT_FALSE(grapes.empty());
    EXPECT_EQ(grapes.front(), "Chardonnay");
    EXPECT_EQ(grapes.size(), 7u);
    EXPECT_EQ(std::count(grapes.begin(), grapes.end(), ""), 0);
    EXPECT_EQ(Current(), "Tavel");
}

} // namespace
