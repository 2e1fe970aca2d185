#include "settings/FrmSettings.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBMemo.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Form.h"
#include "platform/forms/Memo.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/TabSheet.h"
#include "tests/support/TextFiles.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kForm = "SettingsFrm";

// Every case starts without a settings file (the file is named after this test program).
class FrmSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { RemoveIni(); }
    void TearDown() override { RemoveIni(); }

    static std::string Ini() { return TFrmSettings::FileName(); }
    static void RemoveIni() { RemovePath(Ini()); }
    static void PutIni(const std::string& content) { WriteTextFile(Ini(), content); }
    static std::string IniText() { return ReadTextFile(Ini()); }

    // Controls live on a host widget that owns them.
    template <class T> T* Make(const std::string& name) {
        auto* control = new T(m_host.get());
        control->Name = name;
        return control;
    }
    TDBGrid* MakeGrid(const std::vector<int>& widths) {
        auto* grid = Make<TDBGrid>("WinesDBGrid");
        for (size_t i = 0; i < widths.size(); ++i)
            grid->Columns().Add("F" + std::to_string(i), "Column", widths[i]);
        return grid;
    }
    static std::vector<int> Widths(const TDBGrid* grid) {
        std::vector<int> widths;
        for (int i = 0; i < grid->Columns().Count(); ++i)
            widths.push_back(grid->Columns()[i].Width());
        return widths;
    }

    // A form on screen at the given outer bounds. It is shown first: the size of its frame is
    // known only once the window exists.
    static std::unique_ptr<TForm> ShownForm(const std::vector<int>& leftTopWidthHeight,
                                            TFormBorderStyle border = TFormBorderStyle::bsSizeable) {
        auto form = std::make_unique<TForm>(kForm);
        form->SetBorderStyle(border);
        form->Show();
        QApplication::processEvents();
        const auto& b = leftTopWidthHeight;
        form->SetBounds(b[0], b[1], b[2], b[3]);
        QApplication::processEvents();
        EXPECT_EQ(Bounds(*form), b) << "the form cannot be placed";
        return form;
    }
    static std::vector<int> Bounds(const TForm& form) {
        return {form.Left(), form.Top(), form.Width(), form.Height()};
    }

    std::unique_ptr<QWidget> m_host = std::make_unique<QWidget>();
};

TEST_F(FrmSettingsTest, FirstRunRestoresDefaults) {
    auto form = ShownForm({10, 20, 300, 200});
    form->SetWindowState(TWindowState::wsMaximized);
    QApplication::processEvents();
    auto* edit = Make<TEdit>("DatabasePathEdit");
    edit->SetText("/old/Wines.fdb");
    auto* box = Make<TCheckBox>("DisplayRegionCheckBox");
    box->SetChecked(true);
    auto* pages = Make<TPageControl>("MainPageControl");
    for (int i = 0; i < 3; ++i)
        new TTabSheet(pages);
    pages->SetActivePageIndex(0);
    auto* memo = Make<TMemo>("WineNotesMemo");
    memo->SetBounds(0, 0, 200, 90);
    memo->Font().SetSize(12);
    memo->Font().SetName("Courier");
    auto* grid = MakeGrid({70, 55});

    TFrmSettings settings;
    settings.RestoreForm(form.get());
    settings.RestoreEdit(edit);
    settings.RestoreCheckBox(box);
    settings.RestorePageControl(pages);
    settings.RestoreMemoSize(memo);
    settings.RestoreFont(memo->Font(), memo->Name);
    settings.RestoreGridColumns(grid);
    QApplication::processEvents();

    EXPECT_EQ(settings.Section, kForm);
    EXPECT_EQ(form->WindowState(), TWindowState::wsNormal);
    EXPECT_EQ(Bounds(*form), (std::vector<int>{10, 20, 300, 200}));
    EXPECT_EQ(edit->Text(), "");
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(pages->ActivePageIndex(), 1);
    EXPECT_EQ(memo->Height(), 90);
    EXPECT_EQ(memo->Width(), 200);
    EXPECT_EQ(memo->Font().Size(), 8);
    EXPECT_EQ(memo->Font().Name(), "Arial");
    EXPECT_EQ(Widths(grid), (std::vector<int>{70, 55}));
    EXPECT_FALSE(FileExists(Ini())) << "a restore must not create the file";
}

// ---- form geometry ----

struct RoundTripCase {
    const char* name;
    TWindowState stateAtSave;
    const char* initMax;
    TWindowState restored;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class FormRoundTripTest : public FrmSettingsTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(FormRoundTripTest, SavesFrameAndStateAndRestoresThem) {
    const RoundTripCase& c = GetParam();
    std::vector<int> saved;
    {
        auto form = ShownForm({100, 120, 400, 300});
        form->SetWindowState(c.stateAtSave);
        QApplication::processEvents();
        saved = Bounds(*form);
        TFrmSettings settings;
        settings.SaveForm(form.get());
        EXPECT_EQ(settings.Section, kForm);
    }
    if (c.stateAtSave == TWindowState::wsMaximized) {
        EXPECT_NE(saved, (std::vector<int>{100, 120, 400, 300})) << "the maximized bounds are stored";
    }
    EXPECT_EQ(IniText(), "[SettingsFrm]\nTop=" + std::to_string(saved[1]) +
                             "\nLeft=" + std::to_string(saved[0]) + "\nWidth=" + std::to_string(saved[2]) +
                             "\nHeight=" + std::to_string(saved[3]) + "\nInitMax=" + c.initMax + "\n");

    auto form = ShownForm({1, 2, 200, 100});
    TFrmSettings settings;
    settings.RestoreForm(form.get());
    QApplication::processEvents();
    EXPECT_EQ(form->WindowState(), c.restored);
    // Un-maximized, a window saved maximized stays at the maximized bounds.
    form->SetWindowState(TWindowState::wsNormal);
    QApplication::processEvents();
    EXPECT_EQ(Bounds(*form), saved);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(States, FormRoundTripTest, ::testing::Values(
    RoundTripCase{"Normal",    TWindowState::wsNormal,    "0", TWindowState::wsNormal},
    RoundTripCase{"Maximized", TWindowState::wsMaximized, "1", TWindowState::wsMaximized},
    RoundTripCase{"Minimized", TWindowState::wsMinimized, "0", TWindowState::wsNormal}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

struct RestoreCase {
    const char* name;
    TFormBorderStyle border;
    const char* keys;
    TWindowState state;
    std::vector<int> leftTopWidthHeight; // the form starts at 10, 20, 300 x 200
};

void PrintTo(const RestoreCase& c, std::ostream* os) {
    *os << c.name;
}

class FormRestoreTest : public FrmSettingsTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(FormRestoreTest, AppliesWhatIsStored) {
    const RestoreCase& c = GetParam();
    PutIni(std::string("[settingsfrm]\n") + c.keys);
    auto form = ShownForm({10, 20, 300, 200}, c.border);
    TFrmSettings settings;
    settings.RestoreForm(form.get());
    QApplication::processEvents();
    EXPECT_EQ(form->WindowState(), c.state);
    if (c.state == TWindowState::wsNormal) { // a maximized one fills the screen, whatever is stored
        EXPECT_EQ(Bounds(*form), c.leftTopWidthHeight);
    }
}

const char* const kStored = "Top=40\nLeft=50\nWidth=500\nHeight=400\nInitMax=0\n";
const auto kNormal = TWindowState::wsNormal;
const auto kSizeable = TFormBorderStyle::bsSizeable;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, FormRestoreTest, ::testing::Values(
    RestoreCase{"Sizeable", kSizeable, kStored, kNormal, {50, 40, 500, 400}},
    RestoreCase{"BorderlessKeepsSize", TFormBorderStyle::bsNone, kStored, kNormal, {50, 40, 300, 200}},
    RestoreCase{"DialogFrameTakesSize", TFormBorderStyle::bsDialog, kStored, kNormal, {50, 40, 500, 400}},
    RestoreCase{"TopMinusOneNotApplied", kSizeable, "Top=-1\nLeft=50\n", kNormal, {50, 20, 300, 200}},
    RestoreCase{"LeftMinusOneNotApplied", kSizeable, "Top=40\nLeft=-1\n", kNormal, {10, 40, 300, 200}},
    RestoreCase{"SizesNotNumbers", kSizeable, "Width=12px\nHeight=0x1F0\n", kNormal, {10, 20, 300, 496}},
    RestoreCase{"InitMaxFive", kSizeable, "InitMax=5\n", TWindowState::wsMaximized, {}},
    RestoreCase{"InitMaxWord", kSizeable, "InitMax=yes\n", kNormal, {10, 20, 300, 200}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// Bounds from another screen layout, or damaged ones, come back on the screen, and what is then
// saved is the fitted frame, so the window is not lost for good.
struct OffScreenCase {
    const char* name;
    const char* keys;
    std::function<QRect(const QRect& work)> fitted; // the form starts at 10, 20, 300 x 200
};

void PrintTo(const OffScreenCase& c, std::ostream* os) {
    *os << c.name;
}

class OffScreenRestoreTest : public FrmSettingsTest, public ::testing::WithParamInterface<OffScreenCase> {};

TEST_P(OffScreenRestoreTest, FitsOntoTheScreenAndSavesThat) {
    const OffScreenCase& c = GetParam();
    PutIni(std::string("[SettingsFrm]\n") + c.keys);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect fitted = c.fitted(work);
    ASSERT_TRUE(work.contains(fitted)) << "the case itself is off the screen";
    for (bool shown : {true, false}) { // the start-up editor is never shown, yet saves its frame
        auto form = shown ? ShownForm({10, 20, 300, 200}) : std::make_unique<TForm>(kForm);
        if (!shown)
            form->SetBounds(10, 20, 300, 200);
        TFrmSettings settings;
        settings.RestoreForm(form.get());
        QApplication::processEvents();
        EXPECT_EQ(Bounds(*form), (std::vector<int>{fitted.x(), fitted.y(), fitted.width(), fitted.height()}))
            << (shown ? "shown" : "never shown");
        settings.SaveForm(form.get());
        EXPECT_EQ(IniText(), "[SettingsFrm]\nTop=" + std::to_string(fitted.y()) + "\nLeft=" +
                                 std::to_string(fitted.x()) + "\nWidth=" + std::to_string(fitted.width()) +
                                 "\nHeight=" + std::to_string(fitted.height()) + "\nInitMax=0\n");
        PutIni(std::string("[SettingsFrm]\n") + c.keys);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OffScreenRestoreTest,
    ::testing::Values(OffScreenCase{"FarLeftAndAbove", "Top=-99999\nLeft=-99999\nWidth=500\nHeight=400\n",
                                    [](const QRect& w) { return QRect(w.x(), w.y(), 500, 400); }},
                      OffScreenCase{"FarRightAndBelow", "Top=99999\nLeft=99999\nWidth=500\nHeight=400\n",
                                    [](const QRect& w) {
                                        return QRect(w.right() + 1 - 500, w.bottom() + 1 - 400, 500, 400);
                                    }},
                      OffScreenCase{"ThinAndTallTakesTheDesignWidth",
                                    "Top=40\nLeft=50\nWidth=4\nHeight=999999\n",
                                    [](const QRect& w) { return QRect(50, w.y(), 300, w.height()); }},
                      OffScreenCase{"LargerThanTheScreen", "Top=40\nLeft=50\nWidth=99999\nHeight=99999\n",
                                    [](const QRect& w) { return w; }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- single controls ----

TEST_F(FrmSettingsTest, ControlStatesRoundTrip) {
    const std::string path = "/home/d\xC3\xBCze/Wines.fdb";
    {
        auto* edit = Make<TEdit>("DatabasePathEdit");
        edit->SetText(path);
        auto* box = Make<TCheckBox>("DisplayPriceCheckBox");
        box->SetChecked(true);
        auto* pages = Make<TPageControl>("MainPageControl");
        new TTabSheet(pages);
        new TTabSheet(pages);
        pages->SetActivePageIndex(0);
        TFrmSettings settings;
        settings.SaveEdit(edit);
        settings.SaveCheckBox(box);
        settings.SavePageControl(pages);
    }
    EXPECT_EQ(IniText(), "[DatabasePathEdit]\nText=" + path +
                             "\n[DisplayPriceCheckBox]\nChecked=1\n[MainPageControl]\nActivePageIndex=0\n");
    m_host = std::make_unique<QWidget>();
    auto* edit = Make<TEdit>("DatabasePathEdit");
    auto* box = Make<TCheckBox>("DisplayPriceCheckBox");
    auto* pages = Make<TPageControl>("MainPageControl");
    new TTabSheet(pages);
    new TTabSheet(pages);
    TFrmSettings settings;
    settings.RestoreEdit(edit);
    settings.RestoreCheckBox(box);
    settings.RestorePageControl(pages);
    EXPECT_EQ(edit->Text(), path);
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(pages->ActivePageIndex(), 0);
}

TEST_F(FrmSettingsTest, PageIndexOutOfRangeSelectsNone) {
    PutIni("[MainPageControl]\nActivePageIndex=5\n");
    auto* pages = Make<TPageControl>("MainPageControl");
    new TTabSheet(pages);
    new TTabSheet(pages);
    pages->SetActivePageIndex(0);
    TFrmSettings().RestorePageControl(pages);
    EXPECT_EQ(pages->ActivePageIndex(), -1);
}

// The notes memo and its font share one section; the memo may be plain or data-aware.
TEST_F(FrmSettingsTest, MemoSizeAndFontShareTheMemoSection) {
    auto* memo = Make<TMemo>("WineNotesMemo");
    memo->SetBounds(0, 0, 200, 90);
    memo->Font().SetSize(8);
    memo->Font().SetName("Arial");
    TFrmSettings settings;
    settings.SaveMemoSize(memo);
    settings.SaveFont(memo->Font(), memo->Name);
    EXPECT_EQ(IniText(), "[WineNotesMemo]\nHeight=90\nWidth=200\nFontSize=8\nFontName=Arial\n");

    auto* dbMemo = Make<TDBMemo>("WineNotesMemo");
    dbMemo->SetBounds(0, 0, 50, 40);
    dbMemo->Font().SetSize(14);
    settings.RestoreMemoSize(dbMemo);
    settings.RestoreFont(dbMemo->Font(), dbMemo->Name);
    EXPECT_EQ(dbMemo->Height(), 90);
    EXPECT_EQ(dbMemo->Width(), 200);
    EXPECT_EQ(dbMemo->Font().Size(), 8);
    EXPECT_EQ(dbMemo->Font().Name(), "Arial");
}

struct FontCase {
    const char* name;
    const char* keys;
    int size;
    const char* fontName;
};

void PrintTo(const FontCase& c, std::ostream* os) {
    *os << c.name;
}

class FontRestoreTest : public FrmSettingsTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(FontRestoreTest, TakesSizeAndName) {
    PutIni(std::string("[WineNotesMemo]\n") + GetParam().keys);
    auto* memo = Make<TMemo>("WineNotesMemo");
    memo->Font().SetSize(12);
    memo->Font().SetName("Courier");
    TFrmSettings().RestoreFont(memo->Font(), "WineNotesMemo");
    EXPECT_EQ(memo->Font().Size(), GetParam().size);
    EXPECT_EQ(memo->Font().Name(), GetParam().fontName);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FontRestoreTest,
    ::testing::Values(FontCase{"Stored", "FontSize=11\nFontName=Courier New\n", 11, "Courier New"},
                      FontCase{"EmptyNameKeepsName", "FontSize=11\nFontName=\n", 11, "Courier"},
                      FontCase{"MissingNameGivesArial", "FontSize=11\n", 11, "Arial"},
                      FontCase{"SizeNotANumber", "FontSize=big\n", 8, "Arial"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- grid columns ----

struct GridCase {
    const char* name;
    const char* keys;
    std::vector<int> widths; // the grid's three columns start at 70, 55, 40
};

void PrintTo(const GridCase& c, std::ostream* os) {
    *os << c.name;
}

class GridRestoreTest : public FrmSettingsTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(GridRestoreTest, ReadsOnlyTheGridsOwnColumns) {
    PutIni(std::string("[WinesDBGrid]\n") + GetParam().keys);
    auto* grid = MakeGrid({70, 55, 40});
    TFrmSettings().RestoreGridColumns(grid);
    EXPECT_EQ(Widths(grid), GetParam().widths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridRestoreTest,
    ::testing::Values(
        GridCase{"MoreStoredThanColumns",
                 "ColumnCount=5\nColumnWidth0=80\nColumnWidth1=81\nColumnWidth2=82\nColumnWidth3=83\n",
                 {80, 81, 82}},
        GridCase{"FewerStoredThanColumns", "ColumnCount=1\nColumnWidth0=80\n", {80, 55, 40}},
        GridCase{"CountIsNotRead", "ColumnCount=0\nColumnWidth2=90\n", {70, 55, 90}},
        GridCase{"HiddenAtSaveKeepsWidth", "ColumnWidth1=-1\n", {70, 55, 40}},
        GridCase{"NotANumberKeepsWidth", "ColumnWidth1=wide\n", {70, 55, 40}},
        // Too narrow to see or grab: the default width (no field here, so the grid's standard one).
        GridCase{"InvisibleWidthsGetTheDefault",
                 "ColumnWidth0=0\nColumnWidth1=4\nColumnWidth2=5\n",
                 {TDBGrid::kDefaultColWidth, TDBGrid::kDefaultColWidth, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrmSettingsTest, HiddenColumnIsSavedAsMinusOne) {
    auto* grid = MakeGrid({70, 55, 40});
    grid->Columns()[1].SetVisible(false);
    TFrmSettings().SaveGridColumns(grid);
    EXPECT_EQ(IniText(), "[WinesDBGrid]\nColumnCount=3\nColumnWidth0=70\nColumnWidth1=-1\nColumnWidth2=40\n");
}

TEST_F(FrmSettingsTest, GridWithoutColumnsWritesOnlyTheCount) {
    TFrmSettings().SaveGridColumns(MakeGrid({}));
    EXPECT_EQ(IniText(), "[WinesDBGrid]\nColumnCount=0\n");
}

// ---- failures ----

int OpenDescriptors() {
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(FrmSettingsTest, UnwritableFileRaisesAndReleasesTheFile) {
    const std::string before = "[SettingsFrm]\nTop=1\n";
    PutIni(before);
    fs::permissions(Ini(), fs::perms(0444));
    TForm form(kForm);
    auto* edit = Make<TEdit>("DatabasePathEdit");
    auto* box = Make<TCheckBox>("DisplayPriceCheckBox");
    auto* pages = Make<TPageControl>("MainPageControl");
    auto* memo = Make<TMemo>("WineNotesMemo");
    auto* grid = MakeGrid({70});
    TFrmSettings settings;
    const std::vector<std::pair<const char*, std::function<void()>>> saves = {
        {"SaveForm", [&] { settings.SaveForm(&form); }},
        {"SaveEdit", [&] { settings.SaveEdit(edit); }},
        {"SaveCheckBox", [&] { settings.SaveCheckBox(box); }},
        {"SavePageControl", [&] { settings.SavePageControl(pages); }},
        {"SaveMemoSize", [&] { settings.SaveMemoSize(memo); }},
        {"SaveFont", [&] { settings.SaveFont(memo->Font(), memo->Name); }},
        {"SaveGridColumns", [&] { settings.SaveGridColumns(grid); }},
    };
    const int open = OpenDescriptors();
    for (const auto& [name, save] : saves) {
        SCOPED_TRACE(name);
        try {
            save();
            ADD_FAILURE() << "no error raised";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Unable to write to " + Ini());
        }
        EXPECT_EQ(OpenDescriptors(), open);
    }
    EXPECT_EQ(IniText(), before);
}

} // namespace
