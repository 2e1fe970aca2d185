// The main window's controls, menus and actions, built in code at their designed places.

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
#include "ui/BackupCommands.h"
#include "ui/CellarViews.h"
#include "ui/FormControls.h"
#include "ui/GeneratedPages.h"
#include "ui/KeepPictures.h"
#include "ui/MainUnit.h"
#include "ui/ServerLogin.h"
#include "ui/WebSites.h"
#include "ui/WineFrm.h"
#include "ui/WineTransfer.h"
#include "ui/frmKVAboutUnit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>
#include <memory>

namespace {

// The designed Display Columns boxes, top to bottom, and the field whose column each governs.
struct TDesignedBox {
    // A pointer to member, because the table is built before any window exists. BuildSettingsPage
    // stores each new check box through it with this->*b.Box, so the row for Vineyard fills
    // DisplayVineyardCheckBox.
    TCheckBox* TMainFrm::*Box;
    const char* Name;
    const char* Caption;
    // Offset from the top of the group box in pixels. The steps are 23 except the last, which is
    // 21 (163 to 184).
    int Top;
    // The key for FindWineField, which can differ from the caption: the box labelled "Type"
    // governs the field "Colour".
    const char* Field;
};
// A row here does two things: it makes a check box under Display Columns, and through
// IsDesignedColumn it puts the field's column in the grid from the start. A field taken out of the
// table moves to the further columns instead. The order of the columns themselves comes from
// GridFields(), not from these rows.
const TDesignedBox kDesignedBoxes[] = {
    {&TMainFrm::DisplayVineyardCheckBox, "DisplayVineyardCheckBox", "Vineyard", 25, "Vineyard"},
    {&TMainFrm::DisplayRegionCheckBox, "DisplayRegionCheckBox", "Region", 48, "Region"},
    {&TMainFrm::DisplaySupplierCheckBox, "DisplaySupplierCheckBox", "Supplier", 71, "Supplier"},
    {&TMainFrm::DisplayColourCheckBox, "DisplayColourCheckBox", "Type", 94, "Colour"},
    {&TMainFrm::DisplayPurchasedCheckBox, "DisplayPurchasedCheckBox", "Purchased Date", 117, "Purchased"},
    {&TMainFrm::DisplayPriceCheckBox, "DisplayPriceCheckBox", "Price", 140, "Price"},
    {&TMainFrm::DisplayVintageCheckBox, "DisplayVintageCheckBox", "Vintage", 163, "Vintage"},
    {&TMainFrm::DisplayRatingCheckBox, "DisplayRatingCheckBox", "Rating", 184, "Rating"},
};

// Wine, which always shows, and the columns of the designed boxes make the designed grid.
bool IsDesignedColumn(const TWineField& field) {
    // The wine's own column has no box, so it must be recognised by its place; otherwise it would
    // get a box among the further columns and could be hidden.
    if (field.GridOrder == 0)
        return true;
    // Fields are compared by address, so the argument has to be the entry in the field table
    // itself. A copy of a TWineField would not match any row.
    for (const TDesignedBox& box : kDesignedBoxes)
        if (FindWineField(box.Field) == &field)
            return true;
    return false;
}

} // namespace

void TMainFrm::BuildImages() {
    ImageList = Named(new TImageList(this), "ImageList");
    ImageList->Add(ExitIcon());
    ImageList->Add(EditIcon());
    ImageList->Add(DeleteIcon());
    ImageList->Add(AddIcon());
    ImageList->Add(QuickSearchIcon());
    ImageList->Add(SettingsPageIcon());
    ImageList->Add(WinesPageIcon());
    ImageList->Add(DrinkBottleIcon());
    ImageList->Add(AddBottlesIcon());
}

void TMainFrm::BuildActions() {
    ActionList = Named(new TActionList(this), "ActionList");
    ActionList->SetImages(ImageList);
    auto make = [this](const char* name, const char* caption, const char* hint, int image,
                       const char* category, void (TMainFrm::*handler)(TObject*)) {
        auto* action = Named(new TAction(ActionList), name);
        action->SetCaption(caption);
        action->SetHint(hint);
        action->SetImageIndex(image);
        action->Category = category;
        action->OnExecute = [this, handler](TObject* sender) { (this->*handler)(sender); };
        return action;
    };
    AddWineAction = make("AddWineAction", "", "Add Wine", 3, "", &TMainFrm::AddWineActionExecute);
    ExitAction = make("ExitAction", "Exit", "", 0, "", &TMainFrm::ExitActionExecute);
    EditWineAction = make("EditWineAction", "", "Edit Wine", 1, "", &TMainFrm::EditWineActionExecute);
    DeleteWineAction = make("DeleteWineAction", "", "Delete Wine", 2, "", &TMainFrm::DeleteWineActionExecute);
    QuickSearchAction = make("QuickSearchAction", "", "", 4, "", &TMainFrm::QuickSearchActionExecute);
    AboutAction = make("AboutAction", "About", "", -1, "", &TMainFrm::AboutActionExecute);
    IncreaseFontSizeAction = make("IncreaseFontSizeAction", "Increase Font Size", "", -1, "Notes",
                                  &TMainFrm::IncreaseFontSizeActionExecute);
    DecreaseFontSizeAction = make("DecreaseFontSizeAction", "Decrease Font Size", "", -1, "Notes",
                                  &TMainFrm::DecreaseFontSizeActionExecute);
    GoToWebSiteAction =
        make("GoToWebSiteAction", "Web Site", "", -1, "", &TMainFrm::GoToWebSiteActionExecute);
    DrinkBottleAction = make("DrinkBottleAction", "", "Drink a Bottle (Ctrl+D)", 7, "Cellar",
                             &TMainFrm::DrinkBottleActionExecute);
    AddBottlesAction =
        make("AddBottlesAction", "", "Add Bottles (Ctrl+B)", 8, "Cellar", &TMainFrm::AddBottlesActionExecute);
    UndoDeleteAction =
        make("UndoDeleteAction", "Undo Delete", "", -1, "", &TMainFrm::UndoDeleteActionExecute);
    UndoDeleteAction->SetEnabled(false);
    RefreshAction = make("RefreshAction", "Refresh", "", -1, "", &TMainFrm::RefreshActionExecute);
}

void TMainFrm::BuildMenus() {
    MainMenu = Named(new TMainMenu(this), "MainMenu");
    MainMenu->SetImages(ImageList);
    auto item = [this](const char* name, const char* caption) {
        auto* it = Named(new TMenuItem(this), name);
        it->SetCaption(caption);
        return it;
    };
    auto actionItem = [this](const char* name, TAction* action) {
        auto* it = Named(new TMenuItem(this), name);
        it->SetAction(action);
        return it;
    };

    File1 = item("File1", "File");
    MainMenu->Add(File1);
    WineTransfer = new TWineTransfer(this, File1);
    CellarViews = new TCellarViews(this);
    CellarViews->AddPrintItems(File1);
    UndoDelete1 = actionItem("UndoDelete1", UndoDeleteAction);
    File1->Add(UndoDelete1);
    // As Ctrl+D: anywhere in the window, but a text edit with the focus keeps its own undo.
    UndoDelete1->QtAction()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    UndoDelete1->QtAction()->setShortcutContext(Qt::WindowShortcut);
    addAction(UndoDelete1->QtAction());
    BackupCommands = new TBackupCommands(this, File1);
    KeepPictures = new TKeepPictures(this, File1);
    Exit1 = actionItem("Exit1", ExitAction);
    File1->Add(Exit1);

    Filter1 = item("Filter1", "Options");
    MainMenu->Add(Filter1);
    ByColour1 = item("ByColour1", "Filter By Type");
    Filter1->Add(ByColour1);
    struct Filter {
        TMenuItem*& item;
        const char* name;
        const char* caption;
        int tag;
    };
    for (Filter f : {Filter{White1, "White1", "White", 0}, Filter{Red1, "Red1", "Red", 1},
                     Filter{Rose1, "Rose1", "Rose", 2}, Filter{Sparkkling1, "Sparkkling1", "Sparkling", 3},
                     Filter{None1, "None1", "None", 4}}) {
        f.item = item(f.name, f.caption);
        f.item->Tag = f.tag;
        f.item->OnClick = [this](TObject* sender) { White1Click(sender); };
        ByColour1->Add(f.item);
    }
    Notes1 = item("Notes1", "Notes");
    Filter1->Add(Notes1);
    IncreaseFontSize1 = actionItem("IncreaseFontSize1", IncreaseFontSizeAction);
    Notes1->Add(IncreaseFontSize1);
    DecreaseFontSize1 = actionItem("DecreaseFontSize1", DecreaseFontSizeAction);
    Notes1->Add(DecreaseFontSize1);
    FilterWines1 = item("FilterWines1", "Filter...");
    FilterWines1->OnClick = [this](TObject* sender) { FilterWines1Click(sender); };
    Filter1->Add(FilterWines1);
    FilterWines1->QtAction()->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    ClearFilter1 = item("ClearFilter1", "Clear Filter");
    ClearFilter1->OnClick = [this](TObject* sender) { ClearFilter1Click(sender); };
    Filter1->Add(ClearFilter1);
    CellarViews->AddStatisticsItem(Filter1);
    DrinkNow1 = item("DrinkNow1", "Drink Now");
    PastTheirWindow1 = item("PastTheirWindow1", "Past Their Window");
    for (TMenuItem* window : {DrinkNow1, PastTheirWindow1}) {
        window->QtAction()->setCheckable(true);
        window->OnClick = [this](TObject* sender) { DrinkNow1Click(sender); };
        Filter1->Add(window);
    }
    Refresh1 = actionItem("Refresh1", RefreshAction);
    Filter1->Add(Refresh1);
    // As F9: the window's own, so that it works with the menu closed.
    Refresh1->QtAction()->setShortcut(QKeySequence(Qt::Key_F5));
    Refresh1->QtAction()->setShortcutContext(Qt::WindowShortcut);
    addAction(Refresh1->QtAction());

    Help1 = item("Help1", "Help");
    MainMenu->Add(Help1);
    WebSite1 = actionItem("WebSite1", GoToWebSiteAction);
    Help1->Add(WebSite1);
    About1 = actionItem("About1", AboutAction);
    Help1->Add(About1);

    GridPopupMenu = Named(new TPopupMenu(this), "GridPopupMenu");
    GridPopupMenu->SetImages(ImageList);
    EditWine1 = actionItem("EditWine1", EditWineAction);
    EditWine1->SetCaption("Edit Wine");
    GridPopupMenu->Add(EditWine1);
    DeleteWine1 = actionItem("DeleteWine1", DeleteWineAction);
    DeleteWine1->SetCaption("Delete Wine ");
    GridPopupMenu->Add(DeleteWine1);
    DrinkBottle1 = actionItem("DrinkBottle1", DrinkBottleAction);
    DrinkBottle1->SetCaption("Drink a Bottle");
    GridPopupMenu->Add(DrinkBottle1);
    // The window's own shortcut, so it works wherever the focus is in the window.
    DrinkBottle1->QtAction()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    DrinkBottle1->QtAction()->setShortcutContext(Qt::WindowShortcut);
    addAction(DrinkBottle1->QtAction());
    AddBottles1 = actionItem("AddBottles1", AddBottlesAction);
    AddBottles1->SetCaption("Add Bottles...");
    GridPopupMenu->Add(AddBottles1);
    AddBottles1->QtAction()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    AddBottles1->QtAction()->setShortcutContext(Qt::WindowShortcut);
    addAction(AddBottles1->QtAction());
    AddWine1 = actionItem("AddWine1", AddWineAction);
    AddWine1->SetCaption("Add Wine");
    GridPopupMenu->Add(AddWine1);
    // What a wine is needed for greys out on an empty list.
    connect(GridPopupMenu->QtMenu(), &QMenu::aboutToShow, this, [this] { ShowCommandState(); });
}

void TMainFrm::BuildAdvert() {
    AdvertPanel = MakePanel(this, "AdvertPanel", alBottom, 25);
    AdvertPanel->SetBevelOuter(bvNone);
    Image2 = Named(new TImage(AdvertPanel), "Image2");
    Image2->SetAlign(alClient);
    Image2->SetStretch(true);
    Image1 = Named(new TImage(AdvertPanel), "Image1");
    Image1->SetAlign(alClient);
    Image1->SetCenter(true);
    // Drawn in the palette's colours: pale pink on a dark theme would glare.
    const auto paint = [this] {
        Image2->SetPicture(AdvertBackground(AdvertPanel->palette()));
        Image1->SetPicture(AdvertBanner(AdvertPanel->palette()));
    };
    paint();
    OnPaletteChange(AdvertPanel, paint);
    Image1->SetCursor(crHandPoint);
    // The only hint the window shows.
    Image1->SetHint("Go to " + ProductHostName());
    Image1->SetShowHint(true);
    Image1->OnClick = [this](TObject* sender) { GoToKorvaneActionExecute(sender); };
}

void TMainFrm::BuildWinesPage() {
    ToolPanel1 = MakePanel(WinesTabSheet, "ToolPanel1", alTop, 41);
    TControl::Realign(WinesTabSheet);

    auto speed = [this](const char* name, int left, int top, int width, int height, TAction* action) {
        auto* b = Named(new TSpeedButton(ToolPanel1), name);
        b->SetFlat(true);
        b->SetBounds(left, top, width, height);
        b->SetGlyph(ImageList->Pixmap(action->ImageIndex()));
        b->SetAction(action);
        return b;
    };
    AddBtn = speed("AddBtn", 8, 4, 33, 33, AddWineAction);
    EditBtn = speed("EditBtn", 47, 4, 34, 33, EditWineAction);
    DeleteBtn = speed("DeleteBtn", 87, 4, 34, 33, DeleteWineAction);
    DrinkBtn = speed("DrinkBtn", 127, 4, 34, 33, DrinkBottleAction);
    DrinkBtn->SetHint("Drink a Bottle (Ctrl+D)");
    DrinkBtn->SetShowHint(true);
    AddBottlesBtn = speed("AddBottlesBtn", 167, 4, 34, 33, AddBottlesAction);
    AddBottlesBtn->SetHint("Add Bottles (Ctrl+B)");
    AddBottlesBtn->SetShowHint(true);
    // In the free room between the buttons and the quick search, growing with the window.
    FindEdit = MakeEdit(ToolPanel1, "FindEdit", 207, 10, 275, akLeft | akTop | akRight, "");
    FindEdit->setPlaceholderText(QStringLiteral("Find wines (Ctrl+F)"));
    FindEdit->setAccessibleName(QStringLiteral("Find"));
    FindEdit->setClearButtonEnabled(true);
    FindEdit->OnChange = [this](TObject* sender) { FindEditChange(sender); };
    FindEdit->OnKeyPress = [this](TObject*, char& key) {
        if (key == '\x1b') {
            FindEdit->SetText("");
            key = 0;
        }
    };
    QuickSearchEdit = MakeEdit(ToolPanel1, "QuickSearchEdit", 488, 10, 102, akTop | akRight, "");
    QuickSearchEdit->OnKeyPress = [this](TObject* sender, char& key) {
        QuickSearchEditKeyPress(sender, key);
    };
    QuickSearchEdit->setAccessibleName(QStringLiteral("Quick Search"));
    QuickSearchBtn = speed("QuickSearchBtn", 596, 10, 25, 22, QuickSearchAction);
    QuickSearchBtn->SetAnchors(akTop | akRight);
    QuickSearchBtn->SetHint("Quick Search");

    // Bottom-aligned: the memo at the very bottom, the splitter just above it.
    WineNotesMemo = Named(new TDBMemo(WinesTabSheet), "WineNotesMemo");
    WineNotesMemo->SetAlign(alBottom);
    WineNotesMemo->SetHeight(126);
    WineNotesMemo->SetDataField("NOTES");
    WineNotesMemo->Font().SetName("MS Sans Serif");
    WineNotesMemo->Font().SetSize(8);
    WineNotesMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    WineNotesMemo->setAccessibleName(QStringLiteral("Notes"));
    GridMemoSplitter = Named(new TSplitter(WinesTabSheet), "GridMemoSplitter");
    GridMemoSplitter->SetAlign(alBottom);
    GridMemoSplitter->SetHeight(3);
    GridMemoSplitter->SetCursor(crVSplit);

    WinesDBGrid = Named(new TDBGrid(WinesTabSheet), "WinesDBGrid");
    WinesDBGrid->SetAccessibleCaption("Wines");
    WinesDBGrid->SetAlign(alClient);
    WinesDBGrid->SetReadOnly(true);
    WinesDBGrid->SetPopupMenu(GridPopupMenu);
    WinesDBGrid->TitleFont().SetName("Tahoma");
    WinesDBGrid->TitleFont().SetSize(8);
    WinesDBGrid->OnDblClick = [this](TObject* sender) { WinesDBGridDblClick(sender); };
    WinesDBGrid->OnDeleteKey = [this](TObject* sender) { WinesDBGridDeleteKey(sender); };
    WinesDBGrid->OnTitleClick = [this](TColumn& column) { WinesDBGridTitleClick(column); };
    // The designed columns; a further one joins when its box is first ticked.
    for (const TWineField* field : GridFields())
        if (IsDesignedColumn(*field))
            WinesDBGrid->Columns().Add(field->ColumnName(), field->GridTitle, field->GridWidth);
    m_designedColumns = WinesDBGrid->Columns().Count();
    TControl::Realign(WinesTabSheet);
}

void TMainFrm::BuildSettingsPage() {
    const TAnchors fixed = akLeft | akTop;
    GroupBox1 = MakeGroupBox(SettingsTabSheet, "GroupBox1", "Database Path ", 16, 16, 433, 73);
    DatabasePathEdit = MakeEdit(GroupBox1, "DatabasePathEdit", 16, 32, 393, fixed, "");

    GroupBox2 = MakeGroupBox(SettingsTabSheet, "GroupBox2", "Display Columns", 16, 95, 129, 217);
    for (const TDesignedBox& b : kDesignedBoxes) {
        TCheckBox* box = Named(new TCheckBox(GroupBox2), b.Name);
        this->*b.Box = box;
        box->SetCaption(b.Caption);
        box->SetBounds(16, b.Top, 97, 17);
        box->SetShowHint(true);
        box->OnClick = [this](TObject* sender) { SetColumnsClick(sender); };
        m_columnBoxes.push_back({box, FindWineField(b.Field), true});
    }
    DisplayRatingCheckBox->SetWidth(65);
    // The designed tab order of the boxes differs from their order on screen.
    ChainTabOrder({DisplayRegionCheckBox, DisplayColourCheckBox, DisplayPurchasedCheckBox,
                   DisplayVineyardCheckBox, DisplaySupplierCheckBox, DisplayPriceCheckBox,
                   DisplayVintageCheckBox, DisplayRatingCheckBox});

    LoginGroupBox = MakeGroupBox(SettingsTabSheet, "LoginGroupBox", "Database Login", 16, 320, 433, 81);
    UserNameLabel = MakeLabel(LoginGroupBox, "UserNameLabel", "User name", 16, 25, fixed);
    UserNameLabel->SetBounds(16, 25, 80, 13);
    UserNameEdit = MakeEdit(LoginGroupBox, "UserNameEdit", 104, 21, 305, fixed, "");
    PasswordLabel = MakeLabel(LoginGroupBox, "PasswordLabel", "Password", 16, 52, fixed);
    PasswordLabel->SetBounds(16, 52, 80, 13);
    PasswordEdit = MakeEdit(LoginGroupBox, "PasswordEdit", 104, 48, 305, fixed, "");
    PasswordEdit->setEchoMode(QLineEdit::Password);

    // Beside the designed groups: the grid's further columns and the names of the own fields, level
    // with Display Columns up to the page's right edge; the cellar's columns under Database Login.
    std::vector<const TWineField*> further, own;
    for (const TWineField* field : GridFields())
        if (!IsDesignedColumn(*field))
            further.push_back(field);
    for (const TWineField& field : WineFields())
        if (field.OwnLabel > 0)
            own.push_back(&field);
    const TColumnGroups groups =
        BuildColumnGroups(SettingsTabSheet, further, own, QRect(153, 95, 296, 217), QRect(16, 409, 433, 49));
    MoreColumnsGroupBox = groups.MoreColumns;
    CellarColumnsGroupBox = groups.CellarColumns;
    OwnLabelsGroupBox = groups.OwnLabels;
    for (const auto& [field, box] : groups.Boxes) {
        box->OnClick = [this](TObject* sender) { SetColumnsClick(sender); };
        m_columnBoxes.push_back({box, field, false});
    }
    for (const auto& [field, edit] : groups.LabelEdits) {
        edit->OnChange = [this](TObject*) { ApplyOwnLabels(); };
        m_ownLabelEdits.push_back(edit);
    }
}

// Looks for the column first, so asking twice with add set does not make a second one. Returns
// null only when the column is missing and add is false; callers that pass false have to check.
TColumn* TMainFrm::GridColumn(const TWineField& field, bool add) {
    auto& cols = WinesDBGrid->Columns();
    const std::string name = field.ColumnName();
    for (int i = 0; i < cols.Count(); ++i)
        if (cols.Logical(i).FieldName() == name)
            return &cols.Logical(i);
    if (!add)
        return nullptr;
    const auto stored = m_moreColumnWidths.find(name);
    // A stored width of -1 says the column was hidden, not how wide it was, so it falls back to
    // the field's default just as a missing entry does. A stored 140 is used as it is.
    const int width =
        stored != m_moreColumnWidths.end() && stored->second >= 0 ? stored->second : field.GridWidth;
    // The user's own name of an own field, else the column's title (the window's "Drink").
    TColumn& column = cols.Add(
        name, field.OwnLabel > 0 ? FieldCaption(field, OwnLabels()) : std::string(field.GridTitle), width);
    // In the table's order among the columns there, wherever the user has dragged those.
    int place = 0;
    // Stops short of the last column, the one just added. The place found is right after the
    // rightmost column with a lower GridOrder. With 0, 3, 1, 7 on screen and a new 5, place goes
    // to 1, 2 and 3, and 7 leaves it there: 0, 3, 1, 5, 7. Columns that match no known field are
    // passed over.
    for (int i = 0; i < cols.Count() - 1; ++i) {
        const TWineField* other = FindWineField(cols[i].FieldName());
        if (other && other->GridOrder < field.GridOrder)
            place = i + 1;
    }
    // moveSection takes positions on screen, and a column just added stands last there. Only the
    // display order changes; the logical order stays, so the designed columns remain the first
    // m_designedColumns ones.
    WinesDBGrid->horizontalHeader()->moveSection(cols.Count() - 1, place);
    return &column;
}
