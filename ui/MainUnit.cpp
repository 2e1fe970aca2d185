#include "ui/MainUnit.h"

#include "platform/core/SysUtils.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/Column.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBGridColumns.h"
#include "platform/forms/DBMemo.h"
#include "platform/forms/Edit.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/StatusBar.h"
#include "platform/forms/TabSheet.h"
#include "platform/secrets/SecretStore.h"
#include "settings/FrmSettings.h"
#include "store/WineCls.h"
#include "store/WineDM.h"
#include "ui/AutoBackup.h"
#include "ui/FormControls.h"
#include "ui/SharedJournal.h"

#include <QLabel>
#include <QPointer>
#include <QShortcut>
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
} // namespace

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
    // Beside the designed status text, which keeps the counts.
    JournalChangesLabel = new QLabel(StatusBar1);
    JournalChangesLabel->setObjectName(QStringLiteral("JournalChangesLabel"));
    StatusBar1->addPermanentWidget(JournalChangesLabel);
    JournalChangesLabel->setVisible(false);
    JournalReceiver = new TJournalReceiver(this, [this] { return TakeInJournalChanges(); });
    JournalReceiver->Busy = [this] { return m_loading; };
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
    AutoBackup = new TAutoBackup(this);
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
    // Both before the connection, which starts the listener on a shared journal.
    WineDataModule->OnJournalChanged = JournalReceiver->Notifier();
    WineDataModule->OnConflict = [window = QPointer<TMainFrm>(this)](std::vector<TFieldConflict>& conflicts) {
        return window && window->AskAboutSaveConflicts(conflicts);
    };
    // A missing or unknown column reads as the order by name.
    WineDataModule->SortBy(m_sortColumn, SortDirectionOf(m_sortOrder));
    ShowSortIndicator();
    // A large journal takes seconds to read: the window shows itself whole before the attach
    // keeps the event loop busy.
    StatusBar1->SetSimpleText("Loading wines...");
    AfterFirstPaint([this] { LoadJournal(); });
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
