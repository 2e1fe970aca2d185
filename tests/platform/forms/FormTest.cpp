// Forms: how a modal run ends (buttons, Enter, Esc, the close box), the guarded handlers, the
// window state kept until the form is shown, and the outer geometry.

#include "platform/forms/Form.h"

#include "ModalDriver.h"
#include "platform/core/Exceptions.h"
#include "platform/forms/Application.h"
#include "platform/forms/BitBtn.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/DateTimePicker.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Edit.h"
#include "platform/forms/MainMenu.h"
#include "platform/forms/Memo.h"
#include "platform/forms/MenuItem.h"
#include "platform/forms/MessageBoxRecorder.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <vector>

namespace {

constexpr int kStillOpen = 100; // the form did not close by itself

// An editor-like dialog: an edit, a combo box, a date picker, a memo, OK (default) and Cancel.
class Dialog : public TForm {
public:
    Dialog() : TForm("Dialog") {
        SetClientSize(300, 200);
        Edit = new TEdit(this);
        Edit->SetBounds(8, 8, 200, 21);
        Combo = new TComboBox(this);
        Combo->SetBounds(8, 36, 100, 21);
        Combo->SetItems({"White", "Red"});
        Picker = new TDateTimePicker(this);
        Picker->SetBounds(120, 36, 100, 21);
        Memo = new TMemo(this);
        Memo->SetBounds(8, 64, 280, 80);
        Ok = new TBitBtn(this);
        Ok->SetKind(bkOK);
        Ok->SetBounds(60, 160, 75, 25);
        Cancel = new TBitBtn(this);
        Cancel->SetKind(bkCancel);
        Cancel->SetBounds(160, 160, 75, 25);
        DoCreate();
    }
    ~Dialog() override { DoDestroy(); }

    TEdit* Edit;
    TComboBox* Combo;
    TDateTimePicker* Picker;
    TMemo* Memo;
    TBitBtn* Ok;
    TBitBtn* Cancel;
};

// Runs `form` modally with `action` done inside the run.
int RunModal(TForm& form, const std::function<void()>& action) {
    const auto drive = [&](TForm&) { action(); };
    return ::RunModal(form, drive, kStillOpen).result;
}

class FormTest : public ::testing::Test {
protected:
    int argc = 1;
    char arg0[8] = "test";
    char* argv[2] = {arg0, nullptr};
    TApplication app{argc, argv};
    TMessageBoxRecorder boxes;
};

struct ModalCase {
    const char* name;
    std::function<void(Dialog&)> action;
    int result;
};

class ModalResults : public FormTest, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(ModalResults, EndTheRunAsTheUserExpects) {
    Dialog dialog;
    EXPECT_EQ(RunModal(dialog, [&] { GetParam().action(dialog); }), GetParam().result);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.ModalResult(), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, ModalResults,
    ::testing::Values(
        ModalCase{"OkButton", [](Dialog& d) { QTest::mouseClick(d.Ok, Qt::LeftButton); }, mrOk},
        ModalCase{"CancelButton", [](Dialog& d) { QTest::mouseClick(d.Cancel, Qt::LeftButton); }, mrCancel},
        ModalCase{"EnterInEdit", [](Dialog& d) { QTest::keyClick(d.Edit, Qt::Key_Return); }, mrOk},
        ModalCase{"EnterInComboBox", [](Dialog& d) { QTest::keyClick(d.Combo, Qt::Key_Return); }, mrOk},
        ModalCase{"EnterInDatePicker", [](Dialog& d) { QTest::keyClick(d.Picker, Qt::Key_Enter); }, mrOk},
        ModalCase{"EnterOnFocusedCancel", [](Dialog& d) { QTest::keyClick(d.Cancel, Qt::Key_Return); },
                  mrCancel},
        ModalCase{"EscInEdit", [](Dialog& d) { QTest::keyClick(d.Edit, Qt::Key_Escape); }, mrCancel},
        ModalCase{"EscInMemo", [](Dialog& d) { QTest::keyClick(d.Memo, Qt::Key_Escape); }, mrCancel},
        ModalCase{"CloseBox", [](Dialog& d) { d.close(); }, mrCancel},
        ModalCase{"CloseMethod", [](Dialog& d) { d.Close(); }, mrCancel},
        ModalCase{"EnterInMemoMakesANewLine",
                  [](Dialog& d) {
                      d.Memo->SetText("ab");
                      d.Memo->moveCursor(QTextCursor::End);
                      QTest::keyClick(d.Memo, Qt::Key_Return);
                      EXPECT_EQ(d.Memo->Text(), "ab\n");
                  },
                  kStillOpen},
        ModalCase{"EnterInMemoWithoutWantReturns",
                  [](Dialog& d) {
                      d.Memo->SetWantReturns(false);
                      QTest::keyClick(d.Memo, Qt::Key_Return);
                  },
                  mrOk}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormTest, ButtonSetsModalResultBeforeItsClickHandlerWhichMayUndoIt) {
    Dialog dialog;
    int seen = -1;
    int clicks = 0;
    dialog.Ok->OnClick = [&](TObject*) {
        seen = dialog.ModalResult();
        if (++clicks == 1)
            dialog.SetModalResult(mrNone); // refuse the first time
    };
    const int result = RunModal(dialog, [&] {
        QTest::mouseClick(dialog.Ok, Qt::LeftButton);
        QTimer::singleShot(0, &dialog, [&] { QTest::mouseClick(dialog.Ok, Qt::LeftButton); });
    });
    EXPECT_EQ(seen, mrOk);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(result, mrOk);
}

class FailingForm : public TForm {
public:
    FailingForm() : TForm("FailingForm") {
        Edit = new TEdit(this);
        DoCreate();
    }
    ~FailingForm() override { DoDestroy(); }
    void FormCreate(TObject*) override {
        Edit->SetText("before");
        throw Exception("Unable to write to /ro/x.INI");
    }
    void FormShow(TObject*) override { throw Exception("show failed"); }
    void FormDestroy(TObject*) override { throw Exception("destroy failed"); }
    TEdit* Edit;
};

TEST_F(FormTest, HandlerFailuresAreReportedAndTheFormGoesOn) {
    auto form = std::make_unique<FailingForm>();
    EXPECT_EQ(form->Edit->Text(), "before");
    EXPECT_EQ(RunModal(*form, [&] { form->Close(); }), mrCancel);
    form.reset();
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Unable to write to /ro/x.INI");
    EXPECT_EQ(boxes.Boxes()[1].Text, "show failed");
    EXPECT_EQ(boxes.Boxes()[2].Text, "destroy failed");
}

class ResizeCounter : public TForm {
public:
    ResizeCounter() : TForm("ResizeCounter") {
        SetClientSize(200, 100); // designing: no handler yet
        DoCreate();
    }
    void FormCreate(TObject*) override { SetWidth(300); }
    void FormResize(TObject*) override { widths.push_back(Width()); }
    std::vector<int> widths;
};

TEST_F(FormTest, ResizeHandlerRunsOnSizeChangesOnceCreated) {
    ResizeCounter form;
    EXPECT_EQ(form.widths, std::vector<int>{300});
    form.SetHeight(150);
    form.SetHeight(150);
    form.Show();
    EXPECT_EQ(form.widths, (std::vector<int>{300, 300}));
    form.SetBounds(0, 0, 601, 150);
    EXPECT_EQ(form.widths.back(), 601);
}

TEST_F(FormTest, WindowStateIsKeptUntilShown) {
    TForm form("StateForm");
    form.SetBounds(10, 20, 300, 200);
    form.SetWindowState(TWindowState::wsMaximized);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.WindowState(), TWindowState::wsMaximized);
    form.Show();
    EXPECT_TRUE(form.isMaximized());
    EXPECT_EQ(form.WindowState(), TWindowState::wsMaximized);
    form.SetWindowState(TWindowState::wsNormal);
    EXPECT_EQ(form.WindowState(), TWindowState::wsNormal);
}

TEST_F(FormTest, GeometryIsTheOuterFrameAndTheMenuSitsAboveTheClientArea) {
    TForm form("GeometryForm");
    form.SetBounds(10, 20, 300, 200);
    EXPECT_EQ(form.Left(), 10);
    EXPECT_EQ(form.Top(), 20);
    EXPECT_EQ(form.Width(), 300);
    EXPECT_EQ(form.Height(), 200);

    auto* menu = new TMainMenu(&form);
    auto* file = new TMenuItem(&form);
    file->SetCaption("File");
    menu->Add(file);
    const int bar = menu->MenuBar()->height();
    ASSERT_GT(bar, 0);
    EXPECT_EQ(form.ClientHeight(), 200); // the bar comes on top of the client area
    EXPECT_EQ(form.Height(), 200 + bar);
    form.SetClientSize(637, 596);
    EXPECT_EQ(form.ClientWidth(), 637);
    EXPECT_EQ(form.Height(), 596 + bar);
}

std::vector<int> Bounds(const TForm& form) {
    return {form.Left(), form.Top(), form.Width(), form.Height()};
}

// Outer bounds set on a form never shown, as restoring saved geometry in FormCreate does: the frame
// is unknown then, and what was set must still read back once the form is on screen.
struct OuterBoundsCase {
    const char* name;
    TFormBorderStyle border;
    std::function<void(TForm&)> set;
    std::vector<int> bounds; // left, top, width, height
    bool maximized;
};

void PrintTo(const OuterBoundsCase& c, std::ostream* os) {
    *os << c.name;
}

class OuterBoundsBeforeShow : public FormTest, public ::testing::WithParamInterface<OuterBoundsCase> {};

TEST_P(OuterBoundsBeforeShow, ReadBackTheSameOnceTheFrameIsKnown) {
    const OuterBoundsCase& c = GetParam();
    TForm form("BoundsForm");
    form.SetBorderStyle(c.border);
    c.set(form);
    if (c.maximized)
        form.SetWindowState(TWindowState::wsMaximized);
    EXPECT_EQ(Bounds(form), c.bounds) << "hidden";

    form.Show();
    QApplication::processEvents();
    if (c.maximized) {
        EXPECT_TRUE(form.isMaximized());
        form.SetWindowState(TWindowState::wsNormal);
        QApplication::processEvents();
    }
    EXPECT_EQ(Bounds(form), c.bounds) << "shown";
    EXPECT_NE(form.size(), form.frameGeometry().size()) << "no frame on screen: nothing was proved";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Frames, OuterBoundsBeforeShow, ::testing::Values(
    OuterBoundsCase{"OneByOneAsRestored", TFormBorderStyle::bsSizeable,
                    [](TForm& f) { f.SetTop(80); f.SetLeft(100); f.SetHeight(300); f.SetWidth(400); },
                    {100, 80, 400, 300}, false},
    OuterBoundsCase{"SetBounds", TFormBorderStyle::bsSizeable,
                    [](TForm& f) { f.SetBounds(10, 20, 600, 600); }, {10, 20, 600, 600}, false},
    OuterBoundsCase{"FixedDialogFrame", TFormBorderStyle::bsDialog,
                    [](TForm& f) { f.SetBounds(50, 40, 500, 400); }, {50, 40, 500, 400}, false},
    OuterBoundsCase{"MaximizedThenNormal", TFormBorderStyle::bsSizeable,
                    [](TForm& f) { f.SetTop(0); f.SetLeft(0); f.SetHeight(700); f.SetWidth(780); },
                    {0, 0, 780, 700}, true}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(FormTest, ClientSizeSetAfterTheOuterSizeWinsOnShow) {
    TForm form("ClientForm");
    form.SetBounds(10, 20, 300, 200);
    form.SetClientSize(250, 150);
    form.Show();
    QApplication::processEvents();
    EXPECT_EQ(form.ClientWidth(), 250);
    EXPECT_EQ(form.ClientHeight(), 150);
    EXPECT_EQ(form.Left(), 10);
}

// A form whose stored place reaches off its screen (another screen layout, a smaller screen) opens
// wholly on it, shrunk where it is larger; one already on the screen stays where it is.
struct OnScreenCase {
    const char* Name;
    // Both from the screen's work area w.
    std::function<QRect(const QRect& w)> Bounds;
    std::function<QRect(const QRect& w)> Shown;
};

class ShownForms : public FormTest, public ::testing::WithParamInterface<OnScreenCase> {};

TEST_P(ShownForms, OpenWhollyOnTheirScreen) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect bounds = GetParam().Bounds(work);
    Dialog form;
    form.SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    form.Show();
    QApplication::processEvents();
    EXPECT_EQ(QRect(form.Left(), form.Top(), form.Width(), form.Height()), GetParam().Shown(work));
    form.Hide();
}

INSTANTIATE_TEST_SUITE_P(
    Places, ShownForms,
    ::testing::Values(
        OnScreenCase{"Inside", [](const QRect& w) { return QRect(w.x() + 40, w.y() + 30, 400, 300); },
                     [](const QRect& w) { return QRect(w.x() + 40, w.y() + 30, 400, 300); }},
        OnScreenCase{
            "OffTheRightAndBottom",
            [](const QRect& w) { return QRect(w.right() - 100, w.bottom() - 50, 400, 300); },
            [](const QRect& w) { return QRect(w.right() + 1 - 400, w.bottom() + 1 - 300, 400, 300); }},
        OnScreenCase{"OffTheLeft", [](const QRect& w) { return QRect(w.x() - 2000, w.y() + 30, 400, 300); },
                     [](const QRect& w) { return QRect(w.x(), w.y() + 30, 400, 300); }},
        OnScreenCase{"TallerThanTheScreen",
                     [](const QRect& w) { return QRect(w.x() + 40, w.y() + 30, 400, w.height() + 200); },
                     [](const QRect& w) { return QRect(w.x() + 40, w.y(), 400, w.height()); }}),
    [](const auto& info) { return std::string(info.param.Name); });

// A dialog given no place opens centred on the main window, wholly on the screen and never larger
// than it; a place it was given (stored geometry) wins over the centre.
struct DialogPlaceCase {
    const char* Name;
    // From the screen's work area w: the main window's frame, the dialog's client size and, when
    // set, the dialog's own place.
    std::function<QRect(const QRect& w)> Owner;
    QSize DialogSize;
    std::function<std::optional<QPoint>(const QRect& w)> Given;
    // Where the dialog's outer frame of size s stands.
    std::function<QPoint(const QRect& w, const QRect& owner, const QSize& s)> Shown;
};

std::ostream& operator<<(std::ostream& os, const DialogPlaceCase& c) {
    return os << c.Name;
}

class DialogPlaces : public FormTest, public ::testing::WithParamInterface<DialogPlaceCase> {};

TEST_P(DialogPlaces, OpenOverTheirOwnerOnItsScreen) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const DialogPlaceCase& c = GetParam();
    Dialog* owner = nullptr;
    app.CreateForm(owner);
    const QRect ownerBounds = c.Owner(work);
    owner->SetBounds(ownerBounds.x(), ownerBounds.y(), ownerBounds.width(), ownerBounds.height());
    owner->Show();
    QApplication::processEvents();
    const QRect ownerFrame(owner->Left(), owner->Top(), owner->Width(), owner->Height());

    Dialog dialog;
    dialog.SetClientSize(c.DialogSize.width(), c.DialogSize.height());
    if (const std::optional<QPoint> given = c.Given(work))
        dialog.SetBounds(given->x(), given->y(), c.DialogSize.width(), c.DialogSize.height());
    QRect shown;
    RunModal(dialog, [&] {
        shown = QRect(dialog.Left(), dialog.Top(), dialog.Width(), dialog.Height());
        dialog.SetModalResult(mrOk);
    });
    EXPECT_EQ(shown.topLeft(), c.Shown(work, ownerFrame, shown.size()));
    EXPECT_TRUE(work.contains(shown)) << "not wholly on the screen";
    owner->Hide();
}

const auto kNoPlace = [](const QRect&) { return std::optional<QPoint>(); };

INSTANTIATE_TEST_SUITE_P(
    Places, DialogPlaces,
    ::testing::Values(
        DialogPlaceCase{
            "CentredOnTheOwner", [](const QRect& w) { return QRect(w.x() + 100, w.y() + 80, 500, 400); },
            QSize(300, 200), kNoPlace,
            [](const QRect&, const QRect& o, const QSize& s) {
                return QPoint(o.x() + (o.width() - s.width()) / 2, o.y() + (o.height() - s.height()) / 2);
            }},
        // The owner in the bottom-right corner: centred on it, the dialog would reach off the screen.
        DialogPlaceCase{
            "OwnerInTheCorner",
            [](const QRect& w) { return QRect(w.right() + 1 - 200, w.bottom() + 1 - 150, 200, 150); },
            QSize(300, 200), kNoPlace,
            [](const QRect& w, const QRect&, const QSize& s) {
                return QPoint(w.right() + 1 - s.width(), w.bottom() + 1 - s.height());
            }},
        DialogPlaceCase{"LargerThanTheScreen",
                        [](const QRect& w) { return QRect(w.x() + 100, w.y() + 80, 300, 200); },
                        QSize(2000, 1500), kNoPlace,
                        [](const QRect& w, const QRect&, const QSize&) { return w.topLeft(); }},
        DialogPlaceCase{
            "StoredPlaceWins", [](const QRect& w) { return QRect(w.x() + 100, w.y() + 80, 500, 400); },
            QSize(300, 200),
            [](const QRect& w) { return std::optional<QPoint>(QPoint(w.x() + 10, w.y() + 20)); },
            [](const QRect& w, const QRect&, const QSize&) { return QPoint(w.x() + 10, w.y() + 20); }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FormTest, FixedBorderKeepsTheSizeTheProgramGives) {
    TForm form("About");
    form.SetBorderStyle(TFormBorderStyle::bsDialog);
    form.SetClientSize(234, 211);
    EXPECT_EQ(form.minimumSize(), QSize(234, 211));
    EXPECT_EQ(form.maximumSize(), QSize(234, 211));
    form.SetBorderStyle(TFormBorderStyle::bsSizeable);
    EXPECT_EQ(form.minimumSize(), QSize(0, 0));
}

} // namespace

namespace {

struct BoxKeyCase {
    const char* name;
    Qt::Key key;
    int result;
};

class RealMessageBoxes : public ::testing::TestWithParam<BoxKeyCase> {};

TEST_P(RealMessageBoxes, EnterAnswersTheDefaultButtonAndEscTheCancelButton) {
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    TApplication app(argc, argv);
    QString caption;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        QTest::keyClick(box, GetParam().key);
    });
    EXPECT_EQ(MessageDlg("Delete Current Wine", "Confirm", mtConfirmation, mbYes | mbNo, mrYes, mrNo),
              GetParam().result);
    EXPECT_EQ(caption, "Confirm");

    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        QTest::keyClick(box, GetParam().key);
    });
    ShowMessage("Cannot connect to the Wine Database.");
    EXPECT_EQ(caption, QString::fromStdString(app.Title()));
}

INSTANTIATE_TEST_SUITE_P(Keys, RealMessageBoxes,
                         ::testing::Values(BoxKeyCase{"Enter", Qt::Key_Return, mrYes},
                                           BoxKeyCase{"Escape", Qt::Key_Escape, mrNo}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// ---- fitting stored geometry onto the screens --------------------------------------------------

// Two screens side by side; the primary one has a 40-pixel panel at its bottom.
const std::vector<TScreenArea> kTwoScreens = {
    {QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)},
    {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)},
};

struct FitCase {
    const char* name;
    QRect frame;
    QRect fitted;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

class FitFrameTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitFrameTest, LandsWhollyOnOneScreen) {
    const QSize design(573, 623);
    EXPECT_EQ(FitFrameOntoScreens(GetParam().frame, kTwoScreens, design), GetParam().fitted);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, FitFrameTest, ::testing::Values(
    FitCase{"OnScreenUnchanged",        QRect(100, 100, 800, 600),     QRect(100, 100, 800, 600)},
    FitCase{"OnSecondScreenUnchanged",  QRect(2000, 50, 800, 600),     QRect(2000, 50, 800, 600)},
    FitCase{"FarLeftToPrimary",         QRect(-99999, -99999, 800, 600), QRect(0, 0, 800, 600)},
    FitCase{"FarRightToPrimary",        QRect(99999, 300, 800, 600),   QRect(1120, 300, 800, 600)},
    FitCase{"StraddlingTakesTheLarger", QRect(1800, 100, 400, 300),    QRect(1920, 100, 400, 300)},
    FitCase{"HangingOffTheSecond",      QRect(2900, 900, 800, 600),    QRect(2400, 424, 800, 600)},
    FitCase{"AboveThePanel",            QRect(100, 800, 800, 600),     QRect(100, 440, 800, 600)},
    FitCase{"ThinAndTall",              QRect(100, 100, 4, 999999),    QRect(100, 0, 573, 1040)},
    FitCase{"LargerThanTheScreen",      QRect(-50, -50, 5000, 4000),   QRect(0, 0, 1920, 1040)},
    FitCase{"ZeroSize",                 QRect(100, 100, 0, 0),         QRect(100, 100, 573, 623)},
    FitCase{"SmallestKept",             QRect(100, 100, 120, 60),      QRect(100, 100, 120, 60)}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(FitFrame, TooSmallDesignSizeGivesTheMinimum) {
    EXPECT_EQ(FitFrameOntoScreens(QRect(10, 10, 2, 3), kTwoScreens, QSize(50, 40)),
              QRect(QPoint(10, 10), kMinFrameSize));
}

TEST(FitFrame, NoScreensLeavesTheFrame) {
    EXPECT_EQ(FitFrameOntoScreens(QRect(-99999, 0, 4, 5), {}, QSize(300, 200)), QRect(-99999, 0, 4, 5));
}

} // namespace
