#include "ui/MainUnit.h"

#include "ProgramVersion.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ProgramPlaces.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DataSource.h"
#include "platform/forms/Action.h"
#include "platform/forms/ActionList.h"
#include "platform/forms/Application.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/Column.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBGridColumns.h"
#include "platform/forms/DBMemo.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/DocumentWindow.h"
#include "platform/forms/Edit.h"
#include "platform/forms/GroupBox.h"
#include "platform/forms/Image.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/Label.h"
#include "platform/forms/MainMenu.h"
#include "platform/forms/Memo.h"
#include "platform/forms/MenuItem.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/Panel.h"
#include "platform/forms/PopupMenu.h"
#include "platform/forms/SpeedButton.h"
#include "platform/forms/Splitter.h"
#include "platform/forms/StatusBar.h"
#include "platform/forms/TabSheet.h"
#include "platform/secrets/SecretStore.h"
#include "settings/FrmSettings.h"
#include "store/WineCls.h"
#include "store/WineDM.h"
#include "ui/Artwork.h"
#include "ui/CellarViews.h"
#include "ui/FormControls.h"
#include "ui/ServerLogin.h"
#include "ui/WebSites.h"
#include "ui/WineFilterDlg.h"
#include "ui/WineFrm.h"
#include "ui/WineTransfer.h"
#include "ui/frmKVAboutUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QShortcut>
#include <QTimer>
#include <QWindow>
#include <iostream>
#include <memory>

TMainFrm* MainFrm = nullptr;

namespace {
const char* SortOrderWord(TSortDirection direction) {
    return direction == TSortDirection::Ascending    ? "Ascending"
           : direction == TSortDirection::Descending ? "Descending"
                                                     : "";
}

TSortDirection SortDirectionOf(const std::string& word) {
    return SameText(word, "Ascending")    ? TSortDirection::Ascending
           : SameText(word, "Descending") ? TSortDirection::Descending
                                          : TSortDirection::None;
}

const char* const kPasswordKey = "database-password";
// Where the widths of the grid's further columns are kept, by column name.
const char* const kMoreColumnsSection = "WinesDBGridMoreColumns";

std::string DefaultDatabasePath() {
    return ProgramFilePath(TUserPlace::upData, "Wines.fdb");
}

// An installed program starts a new user with an empty journal in the user's data folder; a path
// the user chose, and a portable copy's journal, are never made up.
std::string CreateMissingDefaultJournal(const std::string& path) {
    if (IsPortable() || path != DefaultDatabasePath() || FileExists(path))
        return "";
    try {
        WineDataModule->CreateJournal(path);
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Keeps the user's clicks and keys from the window while the wines load: the commands, the grid
// and the memo would reach a cache that is half filled. Moving, resizing and closing the window
// are not input to it and go on. A modal dialog (the server login) gets its input as ever.
class TInputHold : public QObject {
public:
    TInputHold() { QCoreApplication::instance()->installEventFilter(this); }
    ~TInputHold() override { QCoreApplication::instance()->removeEventFilter(this); }
    TInputHold(const TInputHold&) = delete;
    TInputHold& operator=(const TInputHold&) = delete;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return QApplication::activeModalWidget() == nullptr;
        default:
            return false;
        }
    }
};

std::string LoadProgressText(int64_t read, int64_t total) {
    std::string text = "Loading wines: " + std::to_string(read);
    if (total >= read)
        text += " of " + std::to_string(total);
    return text;
}

// 1318 as "1,318".
std::string ThousandsText(int64_t n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return (n < 0 ? "-" : "") + digits;
}

// The empty journal's grid tells a new user how to begin.
const char* const kEmptyJournalHint =
    "No wines yet — add one with + or bring a cellar in with File › Import Wines…";
const char* const kNoWineMatches = "No wine matches the filter.";

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}
} // namespace

int IncreasedFontSize(int size) {
    if (size >= 32)
        return size;
    return size >= 12 ? size + 2 : size + 1;
}

int DecreasedFontSize(int size) {
    if (size <= 4)
        return size;
    return size >= 12 ? size - 2 : size - 1;
}

TMainFrm::TMainFrm() : TForm("MainFrm") {
    SetCaption("Korvane Duze Vidizod");
    Font().SetName("Tahoma");
    Font().SetSize(8);
    SetClientSize(637, 596);

    BuildImages();
    BuildActions();
    BuildMenus();

    // Bottom-aligned controls stack from the bottom in creation order.
    StatusBar1 = Named(new TStatusBar(this), "StatusBar1");
    StatusBar1->SetAlign(alBottom);
    StatusBar1->SetHeight(19);
    BuildAdvert();

    MainPageControl = Named(new TPageControl(this), "MainPageControl");
    MainPageControl->SetAlign(alClient);
    MainPageControl->SetImages(ImageList);
    WinesTabSheet = Named(new TTabSheet(MainPageControl), "WinesTabSheet");
    WinesTabSheet->SetCaption("Wines");
    WinesTabSheet->SetImageIndex(6);
    SettingsTabSheet = Named(new TTabSheet(MainPageControl), "SettingsTabSheet");
    SettingsTabSheet->SetCaption("Settings");
    SettingsTabSheet->SetImageIndex(5);
    MainPageControl->SetActivePageIndex(0);
    TControl::Realign(this);

    BuildWinesPage();
    BuildSettingsPage();
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this, [this] {
        MainPageControl->SetActivePageIndex(0);
        FindEdit->setFocus();
        FindEdit->selectAll();
    });

    DoCreate();
}

TMainFrm::~TMainFrm() {
    DoDestroy();
}

// ---------------------------------------------------------------------------------------------------

void TMainFrm::FormCreate(TObject*) {
    auto settings = std::make_unique<TFrmSettings>();
    SetWidth(600);
    SetHeight(600);
    settings->RestoreForm(this);
    settings->RestoreEdit(DatabasePathEdit);
    settings->RestoreMemoSize(WineNotesMemo);
    settings->RestoreFont(WineNotesMemo->Font(), WineNotesMemo->Name);
    settings->RestorePageControl(MainPageControl);
    settings->RestoreGridColumns(WinesDBGrid);
    for (const TColumnBox& box : m_columnBoxes)
        if (!box.Designed)
            m_moreColumnWidths[box.Field->ColumnName()] =
                settings->ReadInteger(kMoreColumnsSection, box.Field->ColumnName(), -1);
    for (const TColumnBox& box : m_columnBoxes)
        settings->RestoreCheckBox(box.Box);
    for (TEdit* edit : m_ownLabelEdits)
        settings->RestoreEdit(edit);
    ApplyOwnLabels();
    settings->RestoreGridSort(WinesDBGrid, m_sortColumn, m_sortOrder);
    ApplyColumnVisibility();
    SetDefaultDatabasePath();

    // The login: the user name lives with the other settings, the password only in the desktop's
    // secret store (or nowhere: then it is typed for the run).
    settings->RestoreEdit(UserNameEdit);
    if (Trim(UserNameEdit->Text()).empty())
        UserNameEdit->SetText("SYSDBA");
    PasswordEdit->SetText(ReadSecret(kPasswordKey).value_or(""));
}

void TMainFrm::FormShow(TObject*) {
    if (!WineDataModule)
        return;
    // The window may go before the data module does, as some tests tear them down.
    WineDataModule->OnCacheChanged = [window = QPointer<TMainFrm>(this)] {
        if (window)
            window->ScheduleNotesSave();
    };
    WineDataModule->SetLogin(UserNameEdit->Text(), PasswordEdit->Text());
    // A missing or unknown column reads as the order by name.
    WineDataModule->SortBy(m_sortColumn, SortDirectionOf(m_sortOrder));
    ShowSortIndicator();
    // A large journal takes seconds to read: the window shows itself whole before the attach
    // keeps the event loop busy.
    StatusBar1->SetSimpleText("Loading wines...");
    AfterFirstPaint([this] { LoadJournal(); });
}

void TMainFrm::LoadJournal() {
    if (!WineDataModule || m_closedWhileLoading || (Application && Application->Terminated()))
        return;
    bool connected = false;
    std::string creationError;
    {
        m_loading = true;
        m_loadTotal = -1;
        m_loadStart = m_lastLoadTick = std::chrono::steady_clock::now();
        TInputHold hold;
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        const auto done = qScopeGuard([this] {
            QGuiApplication::restoreOverrideCursor();
            m_loading = false;
        });
        WineDataModule->OnLoadProgress = [this](int64_t read) { return LoadProgress(read); };
        creationError = CreateMissingDefaultJournal(DatabasePathEdit->Text());
        connected = WineDataModule->Connect(DatabasePathEdit->Text());
    }
    if (m_closedWhileLoading || WineDataModule->LoadAbandoned()) {
        // The window is going: nothing more to show, and the run ends as after any close.
        WineDataModule->OnLoadProgress = nullptr;
        return;
    }
    // A server that wants another login asks for it; the embedded engine never does.
    if (!connected && WineDataModule->LoginRefused()) {
        TInputHold hold;
        m_loading = true;
        const auto done = qScopeGuard([this] { m_loading = false; });
        connected = ConnectWithLogin(*WineDataModule, DatabasePathEdit->Text(), UserNameEdit, PasswordEdit);
    }
    WineDataModule->OnLoadProgress = nullptr;
    if (m_closedWhileLoading || WineDataModule->LoadAbandoned())
        return;
    if (connected) {
        StatusBar1->SetSimpleText("");
        m_journalWindow.Claim(DatabasePathEdit->Text(), [this] { BringForward(); });
        ShowWineCount();
        // Bound once the cache is whole, so the grid resets once and never sees it half filled.
        WinesDBGrid->SetDataSource(&WineDataModule->WinesDS);
        WineNotesMemo->SetDataSource(&WineDataModule->WinesDS);
        PrepareFindWhenIdle();
        return;
    }
    WinesDBGrid->SetDataSource(nullptr);
    WineNotesMemo->SetDataSource(nullptr);
    // The engine holds a journal for one process: most often that is this program's other window,
    // which started moments before this one. That window takes over, and this one goes.
    if (TDocumentWindow::HandOver(DatabasePathEdit->Text(), [this] {
            ShowMessage(JournalOpenElsewhereText(DatabasePathEdit->Text()));
        })) {
        StatusBar1->SetSimpleText("");
        Close();
        return;
    }
    // The box keeps its wording; the reason goes where a user and a log can read it.
    const std::string reason = OneLine(creationError.empty() ? WineDataModule->ConnectError : creationError);
    StatusBar1->SetSimpleText(reason);
    std::cerr << "Cannot connect to the Wine Database. " << reason << std::endl;
    ShowMessage("Cannot connect to the Wine Database.");
}

std::string JournalOpenElsewhereText(const std::string& journal) {
    return "The journal " + journal + " is open in another Korvane Journal window.";
}

void TMainFrm::BringForward() {
    if (WindowState() == TWindowState::wsMinimized)
        SetWindowState(TWindowState::wsNormal);
    show();
    raise();
    activateWindow();
    // A dialog open over the window (the editor, a box) stays in front and keeps the keyboard.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void TMainFrm::PrepareFindWhenIdle() {
    // A large journal's texts take a second or more to ready for the find box: done a few
    // milliseconds at a time while the window waits for its user, the first letter typed only
    // reads them, and nothing the user does waits longer than one step. The steps start once the
    // rows had their moment to paint.
    auto* steps = new QTimer(this);
    connect(steps, &QTimer::timeout, this, [steps] {
        if (!WineDataModule || !WineDataModule->PrepareFind(std::chrono::milliseconds(8))) {
            steps->stop();
            steps->deleteLater();
        }
    });
    QTimer::singleShot(FindStepsDelayMs, steps, [steps] { steps->start(0); });
}

bool TMainFrm::LoadProgress(int64_t winesRead) {
    using namespace std::chrono;
    const auto now = steady_clock::now();
    if (now - m_lastLoadTick >= milliseconds(LoadTickMs)) {
        m_lastLoadTick = now;
        if (now - m_loadStart >= milliseconds(LoadMomentMs)) {
            if (m_loadTotal < 0) {
                try {
                    m_loadTotal = WineDataModule->WineCount();
                } catch (const std::exception&) {
                    m_loadTotal = 0; // the progress shows without its total
                }
            }
            StatusBar1->SetSimpleText(LoadProgressText(winesRead, m_loadTotal));
        }
        QCoreApplication::processEvents();
    }
    return !m_closedWhileLoading && !(Application && Application->Terminated());
}

void TMainFrm::FormDestroy(TObject*) {
    auto settings = std::make_unique<TFrmSettings>();
    settings->SaveForm(this);
    settings->SaveEdit(DatabasePathEdit);
    settings->SaveMemoSize(WineNotesMemo);
    settings->SaveFont(WineNotesMemo->Font(), WineNotesMemo->Name);
    settings->SavePageControl(MainPageControl);
    settings->SaveGridColumns(WinesDBGrid, m_designedColumns);
    for (const TColumnBox& box : m_columnBoxes)
        settings->SaveCheckBox(box.Box);
    // The further columns by name, a hidden one as -1 as the designed ones are.
    for (const TColumnBox& box : m_columnBoxes) {
        if (box.Designed)
            continue;
        const TColumn* column = GridColumn(*box.Field, false);
        settings->WriteInteger(kMoreColumnsSection, box.Field->ColumnName(),
                               column ? column->Width() : m_moreColumnWidths[box.Field->ColumnName()]);
    }
    if (WineDataModule) {
        m_sortColumn = WineDataModule->SortColumn();
        m_sortOrder = SortOrderWord(WineDataModule->SortDirection());
    }
    settings->SaveGridSort(WinesDBGrid, m_sortColumn, m_sortOrder);
    settings->SaveEdit(UserNameEdit);
    for (TEdit* edit : m_ownLabelEdits)
        settings->SaveEdit(edit);
    WriteSecret(kPasswordKey, PasswordEdit->Text());
}

void TMainFrm::closeEvent(QCloseEvent* event) {
    // The load in progress stops at its next step; the close goes on as any other.
    if (m_loading)
        m_closedWhileLoading = true;
    // A notes edit still in the memo is written before the run's transaction ends.
    if (WineDataModule && WineNotesMemo->DataSource() != nullptr)
        TApplication::GuardCall([] { WineDataModule->SaveNotes(); });
    TForm::closeEvent(event);
}

void TMainFrm::ScheduleNotesSave() {
    // The memo posts its text when another row becomes current; a command that posts its own
    // change applies it within the same event, so by the time this runs only the memo's is left.
    if (m_notesSavePending)
        return;
    m_notesSavePending = true;
    QTimer::singleShot(0, this, [this] {
        m_notesSavePending = false;
        TApplication::GuardCall([] {
            if (WineDataModule && WineDataModule->HasUnsavedEdit())
                WineDataModule->SaveNotes();
        });
    });
}

void TMainFrm::SetDefaultDatabasePath() {
    if (Trim(DatabasePathEdit->Text()).empty())
        DatabasePathEdit->SetText(DefaultDatabasePath());
}

void TMainFrm::ApplyColumnVisibility() {
    auto& cols = WinesDBGrid->Columns();
    cols[0].SetVisible(true);
    for (const TColumnBox& box : m_columnBoxes) {
        if (box.Designed) {
            // Whatever column the user dragged to the designed place.
            if (box.Field->GridOrder < cols.Count())
                cols[box.Field->GridOrder].SetVisible(box.Box->Checked());
            continue;
        }
        if (TColumn* column = GridColumn(*box.Field, box.Box->Checked()))
            column->SetVisible(box.Box->Checked());
    }
}

std::vector<std::string> TMainFrm::OwnLabels() const {
    std::vector<std::string> labels;
    for (const TEdit* edit : m_ownLabelEdits)
        labels.push_back(Trim(edit->Text()));
    return labels;
}

void TMainFrm::ApplyOwnLabels() {
    const std::vector<std::string> labels = OwnLabels();
    auto& cols = WinesDBGrid->Columns();
    for (int i = 0; i < cols.Count(); ++i) {
        const TWineField* field = FindWineField(cols.Logical(i).FieldName());
        if (field && field->OwnLabel > 0)
            cols.Logical(i).SetTitle(FieldCaption(*field, labels));
    }
    for (const TColumnBox& box : m_columnBoxes)
        if (box.Field->OwnLabel > 0)
            box.Box->SetCaption(FieldCaption(*box.Field, labels));
}

void TMainFrm::SetColumnsClick(TObject*) {
    ApplyColumnVisibility();
}

// ---------------------------------------------------------------------------------------------------
// Commands

void TMainFrm::ExitActionExecute(TObject*) {
    Close();
}

void TMainFrm::RunWineEditor(TEditorRun run) {
    const bool adding = run == TEditorRun::Add;
    std::unique_ptr<TWineCls> wine(new TWineCls());
    std::unique_ptr<TfrmWine> dialog(new TfrmWine());
    // The record is released first, then the dialog (whose destruction saves its geometry).
    auto release = qScopeGuard([&] {
        wine.reset();
        dialog.reset();
    });
    if (adding)
        wine->InitNew();
    else
        WineDataModule->LoadWine(*wine);
    if (run == TEditorRun::Drink) {
        // Nothing is written before OK: Cancel leaves the bottle and the tasting date as they were.
        const long bottles = std::strtol(Trim(wine->Bottles).c_str(), nullptr, 10);
        if (bottles <= 0) {
            ShowMessage("Drink a Bottle. No bottle of " + wine->Wine + " is left in the cellar.");
            return;
        }
        wine->Bottles = std::to_string(bottles - 1);
        wine->TasteDate = Date();
    }
    dialog->NotesMemo->Font().SetSize(WineNotesMemo->Font().Size());
    dialog->SetOwnLabels(OwnLabels());
    dialog->OfferHeldValues([](const TWineField& field) { return WineDataModule->HeldValues(field.Name); });
    // A wine whose picture or rating cannot be shown still opens, after the user is told why.
    TCellarViews::AddPrintCardButton(dialog.get(), *wine, OwnLabels());
    if (!WineDataModule->CellarAvailable())
        dialog->SetCellarNote("The journal keeps no cellar: " + OneLine(WineDataModule->CellarError), false);
    else if (const int alike = adding ? 1 : WineDataModule->WinesWithId(wine->ID); alike > 1)
        dialog->SetCellarNote("This wine shares its ID with " + std::to_string(alike - 1) +
                                  (alike == 2 ? " identical wine" : " identical wines") +
                                  ": they share one cellar row, and these values are theirs too.",
                              true);
    if (const std::string problems = dialog->LoadFromWine(*wine); !problems.empty())
        TApplication::GuardCall([&problems] { throw Exception(problems); });
    if (run == TEditorRun::Drink)
        dialog->ShowPage(1);
    if (dialog->ShowModal() != mrOk)
        return;
    dialog->SaveToWine(*wine);
    if (adding)
        WineDataModule->AddWine(*wine);
    else
        WineDataModule->UpdateWine(*wine);
    ShowWineCount();
    if (!WineDataModule->LastError.empty())
        ShowMessage(std::string(adding                     ? "Add Wine. "
                                : run == TEditorRun::Drink ? "Drink a Bottle. "
                                                           : "Edit Wine. ") +
                    WineDataModule->LastError);
}

void TMainFrm::AddWineActionExecute(TObject*) {
    RunWineEditor(TEditorRun::Add);
}

void TMainFrm::EditWineActionExecute(TObject*) {
    RunWineEditor(TEditorRun::Edit);
}

void TMainFrm::DrinkBottleActionExecute(TObject*) {
    if (!WineDataModule || !WineDataModule->CellarAvailable() || WineDataModule->ShownCount() == 0)
        return;
    RunWineEditor(TEditorRun::Drink);
}

void TMainFrm::DrinkNow1Click(TObject* Sender) {
    if (!WineDataModule)
        return;
    TWineFilter filter = WineDataModule->WineFilter();
    const auto chosen =
        Sender == DrinkNow1 ? TWineFilter::TDrinkWindow::Now : TWineFilter::TDrinkWindow::Past;
    filter.drink = filter.drink == chosen ? TWineFilter::TDrinkWindow::Any : chosen;
    int year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    filter.drinkYear = year;
    WineDataModule->SetWineFilter(filter);
    ShowWineCount();
}

void TMainFrm::DeleteWineActionExecute(TObject*) {
    if (MessageDlg("Delete Current Wine", "Confirm", mtConfirmation, mbYes | mbNo, mrYes, mrNo) == mrYes) {
        WineDataModule->DeleteWine();
        ShowWineCount();
    }
}

void TMainFrm::WinesDBGridDeleteKey(TObject*) {
    // The command itself asks about the current wine whatever shows; the key asks only when a wine
    // is there to delete.
    if (WineDataModule && WineDataModule->WinesCDS.Active() && WineDataModule->ShownCount() > 0)
        DeleteWineAction->Execute();
}

void TMainFrm::UndoDeleteActionExecute(TObject*) {
    if (!WineDataModule || !WineDataModule->WinesCDS.Active())
        return;
    const TWineCls* next = WineDataModule->NextUndelete();
    const std::string id = next ? next->ID : std::string();
    WineDataModule->UndoDelete();
    if (WineDataModule->LastError.empty() && Trim(WineDataModule->WinesCDSID->AsString()) != id) {
        // A filter set since the deletion hides the wine: the whole list shows, so the user sees
        // it back.
        ClearFilter1Click(nullptr);
        WineDataModule->WinesCDS.Locate("ID", id, 0);
    }
    ShowWineCount();
    if (!WineDataModule->LastError.empty())
        ShowMessage("Undo Delete. " + WineDataModule->LastError);
}

void TMainFrm::QuickSearchActionExecute(TObject*) {
    WineDataModule->QuickSearch(QuickSearchEdit->Text());
}

void TMainFrm::QuickSearchEditKeyPress(TObject*, char& Key) {
    if (Key == '\r')
        QuickSearchAction->Execute();
}

void TMainFrm::White1Click(TObject* Sender) {
    auto* item = qobject_cast<TMenuItem*>(Sender);
    if (item && item->Tag >= wtWhite && item->Tag <= wtNone) {
        WineDataModule->FilterByType(static_cast<TWineType>(item->Tag));
        ShowWineCount();
    }
}

void TMainFrm::IncreaseFontSizeActionExecute(TObject*) {
    WineNotesMemo->Font().SetSize(IncreasedFontSize(WineNotesMemo->Font().Size()));
}

void TMainFrm::DecreaseFontSizeActionExecute(TObject*) {
    WineNotesMemo->Font().SetSize(DecreasedFontSize(WineNotesMemo->Font().Size()));
}

void TMainFrm::WinesDBGridDblClick(TObject*) {
    EditWineAction->Execute();
}

void TMainFrm::GoToWebSiteActionExecute(TObject*) {
    OpenMakerWebSite();
}

void TMainFrm::GoToKorvaneActionExecute(TObject*) {
    OpenProductWebSite();
}

void TMainFrm::WinesDBGridTitleClick(TColumn& column) {
    if (!WineDataModule)
        return;
    TSortDirection next = TSortDirection::Ascending;
    if (SameText(WineDataModule->SortColumn(), column.FieldName()))
        next = WineDataModule->SortDirection() == TSortDirection::Ascending ? TSortDirection::Descending
                                                                            : TSortDirection::None;
    WineDataModule->SortBy(column.FieldName(), next);
    ShowSortIndicator();
}

void TMainFrm::ShowSortIndicator() {
    if (!WineDataModule)
        return;
    // Kept for the settings: the data module may be gone when the window saves them.
    m_sortColumn = WineDataModule->SortColumn();
    m_sortOrder = SortOrderWord(WineDataModule->SortDirection());
    const TSortDirection direction = WineDataModule->SortDirection();
    WinesDBGrid->SetSortIndicator(direction == TSortDirection::None ? std::string()
                                                                    : WineDataModule->SortColumn(),
                                  direction == TSortDirection::Descending);
}

void TMainFrm::FindEditChange(TObject*) {
    if (!WineDataModule)
        return;
    WineDataModule->FindWines(FindEdit->Text());
    ShowWineCount();
}

void TMainFrm::FilterWines1Click(TObject*) {
    if (!WineDataModule)
        return;
    const TWineFilterDlg::Choices choices{WineDataModule->ColumnValues("Country"),
                                          WineDataModule->ColumnValues("Grape"),
                                          WineDataModule->ColumnValues("Region")};
    std::unique_ptr<TWineFilterDlg> dialog(new TWineFilterDlg(this, choices, WineDataModule->WineFilter()));
    if (dialog->exec() != QDialog::Accepted)
        return;
    // The drinking window is chosen in the menu, not in the dialog, and stays.
    TWineFilter filter = dialog->Filter();
    filter.drink = WineDataModule->WineFilter().drink;
    filter.drinkYear = WineDataModule->WineFilter().drinkYear;
    WineDataModule->SetWineFilter(filter);
    ShowWineCount();
}

void TMainFrm::ClearFilter1Click(TObject*) {
    if (!WineDataModule)
        return;
    WineDataModule->ClearFilter();
    // Its change finds nothing more: the find text is already gone.
    FindEdit->SetText("");
    ShowWineCount();
}

void TMainFrm::ShowWineCount() {
    if (!WineDataModule || !WineDataModule->WinesCDS.Active())
        return;
    const int shown = WineDataModule->ShownCount();
    const int total = WineDataModule->TotalCount();
    std::string text = shown < total ? ThousandsText(shown) + " of " + ThousandsText(total) + " wines" : "";
    // A list without bottles keeps its quiet status bar.
    if (const int64_t bottles = WineDataModule->CellarAvailable() ? WineDataModule->ShownBottles() : 0;
        bottles > 0) {
        if (text.empty())
            text = ThousandsText(total) + (total == 1 ? " wine" : " wines");
        text += ", " + ThousandsText(bottles) + (bottles == 1 ? " bottle" : " bottles");
    } else if (!WineDataModule->CellarError.empty()) {
        text +=
            (text.empty() ? "" : "; ") + std::string("No cellar: ") + OneLine(WineDataModule->CellarError);
    }
    StatusBar1->SetSimpleText(text);
    ShowCellarState();
    ShowCommandState();
}

void TMainFrm::ShowCommandState() {
    const bool open = WineDataModule && WineDataModule->WinesCDS.Active();
    const bool any = open && WineDataModule->ShownCount() > 0;
    // The items, not the actions: the toolbar's buttons stay as they are.
    EditWine1->QtAction()->setEnabled(any && EditWineAction->Enabled());
    DeleteWine1->QtAction()->setEnabled(any && DeleteWineAction->Enabled());
    DrinkBottle1->QtAction()->setEnabled(any && DrinkBottleAction->Enabled());
    UndoDeleteAction->SetEnabled(open && WineDataModule->UndoableDeletes() > 0);
    WinesDBGrid->SetPlaceholderText(!open || any                        ? ""
                                    : WineDataModule->TotalCount() == 0 ? kEmptyJournalHint
                                                                        : kNoWineMatches);
}

void TMainFrm::ShowCellarState() {
    const bool cellar = WineDataModule && WineDataModule->CellarAvailable();
    const auto drink = WineDataModule ? WineDataModule->WineFilter().drink : TWineFilter::TDrinkWindow::Any;
    DrinkBottleAction->SetEnabled(cellar);
    DrinkNow1->QtAction()->setEnabled(cellar);
    PastTheirWindow1->QtAction()->setEnabled(cellar);
    DrinkNow1->QtAction()->setChecked(drink == TWineFilter::TDrinkWindow::Now);
    PastTheirWindow1->QtAction()->setChecked(drink == TWineFilter::TDrinkWindow::Past);
}

void TMainFrm::AboutActionExecute(TObject*) {
    std::unique_ptr<TfrmKVAbout> about(new TfrmKVAbout());
    about->ProgramLabel->SetCaption("Korvane Duze Vidizod");
    about->VersionLabel->SetCaption(kProgramVersion);
    about->ShowModal();
}
