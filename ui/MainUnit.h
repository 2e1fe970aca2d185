#pragma once

#include "platform/forms/DocumentWindow.h"
#include "platform/forms/Form.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TAction;
class TActionList;
class TCheckBox;
class TColumn;
class TDBGrid;
class TDBMemo;
class TEdit;
class TGroupBox;
class TImage;
class TImageList;
class TLabel;
class TMainMenu;
class TMenuItem;
class TPageControl;
class TPanel;
class TPopupMenu;
class TSpeedButton;
class TSplitter;
class TStatusBar;
class TTabSheet;
class TWineTransfer;
class TBackupCommands;
class TAutoBackup;
class TKeepPictures;
struct TWineField;
struct TFieldConflict;
class TCellarViews;
class TJournalReceiver;
class TWineCls;
class QLabel;
class QString;
struct TWineHistoryAccess;

/// The program's main window: the wines in a read-only grid ordered by name with the current wine's
/// notes below, a Settings page (database path, visible columns, database login), and the menus,
/// toolbar and popup menu that run the commands.
class TMainFrm : public TForm {
    Q_OBJECT
public:
    TMainFrm();
    ~TMainFrm() override;

    TPageControl* MainPageControl;
    TTabSheet* WinesTabSheet;
    TTabSheet* SettingsTabSheet;
    TPanel* AdvertPanel;
    TStatusBar* StatusBar1;
    TPanel* ToolPanel1;
    TSpeedButton* AddBtn;
    TSpeedButton* EditBtn;
    TSpeedButton* DeleteBtn;
    TEdit* QuickSearchEdit;
    TSpeedButton* QuickSearchBtn;
    /// Narrows the list as the user types (Ctrl+F; Esc clears it).
    TEdit* FindEdit;
    TDBGrid* WinesDBGrid;
    TSplitter* GridMemoSplitter;
    TDBMemo* WineNotesMemo;
    TGroupBox* GroupBox1;
    TEdit* DatabasePathEdit;
    TGroupBox* GroupBox2;
    TCheckBox* DisplayVineyardCheckBox;
    TCheckBox* DisplayRegionCheckBox;
    TCheckBox* DisplaySupplierCheckBox;
    TCheckBox* DisplayColourCheckBox;
    TCheckBox* DisplayPurchasedCheckBox;
    TCheckBox* DisplayPriceCheckBox;
    TCheckBox* DisplayVintageCheckBox;
    TCheckBox* DisplayRatingCheckBox;
    /// The grid's further columns (country, grape, ...), one box each, named "Display" + field.
    TGroupBox* MoreColumnsGroupBox;
    /// The user's names of the own fields, one edit each, named field + "LabelEdit".
    TGroupBox* OwnLabelsGroupBox;
    // The database login, below the designed groups.
    TGroupBox* LoginGroupBox;
    TLabel* UserNameLabel;
    TEdit* UserNameEdit;
    TLabel* PasswordLabel;
    TEdit* PasswordEdit;
    TImage* Image2;
    TImage* Image1;

    TMainMenu* MainMenu;
    TMenuItem* File1;
    TWineTransfer* WineTransfer; ///< "Import Wines..." and "Export Wines..."
    TCellarViews* CellarViews;   ///< "Print Wines...", "Print Preview...", "Statistics"
    /// "Back Up Journal..." and "Restore Journal...", above Exit.
    TBackupCommands* BackupCommands;
    /// The daily backups and their group on the Settings page.
    TAutoBackup* AutoBackup;
    /// "Keep Pictures in the Journal...", above Exit.
    TKeepPictures* KeepPictures;
    TMenuItem* Exit1;
    TMenuItem* Filter1;
    TMenuItem* ByColour1;
    TMenuItem* White1;
    TMenuItem* Red1;
    TMenuItem* Rose1;
    TMenuItem* Sparkkling1;
    TMenuItem* None1;
    TMenuItem* Notes1;
    TMenuItem* IncreaseFontSize1;
    TMenuItem* DecreaseFontSize1;
    TMenuItem* FilterWines1; ///< "Filter..." (Ctrl+Shift+F)
    TMenuItem* ClearFilter1;
    TMenuItem* DrinkNow1;        ///< wines with bottles whose drinking window holds this year
    TMenuItem* PastTheirWindow1; ///< wines with bottles left after their window
    TMenuItem* Help1;
    TMenuItem* WebSite1;
    TMenuItem* About1;

    TActionList* ActionList;
    TAction* AddWineAction;
    TAction* ExitAction;
    TAction* EditWineAction;
    TAction* DeleteWineAction;
    TAction* QuickSearchAction;
    TAction* AboutAction;
    TAction* IncreaseFontSizeAction;
    TAction* DecreaseFontSizeAction;
    TAction* GoToWebSiteAction;
    /// One bottle of the current wine off, tasted today, the editor open on its tasting (Ctrl+D).
    TAction* DrinkBottleAction;
    TSpeedButton* DrinkBtn;
    TMenuItem* DrinkBottle1;
    /// A purchase of bottles of the current wine: count, date, price, supplier, note (Ctrl+B).
    TAction* AddBottlesAction;
    TSpeedButton* AddBottlesBtn;
    TMenuItem* AddBottles1;
    TGroupBox* CellarColumnsGroupBox;
    TImageList* ImageList;
    TPopupMenu* GridPopupMenu;
    TMenuItem* EditWine1;
    TMenuItem* DeleteWine1;
    TMenuItem* AddWine1;
    /// Brings back the last wine deleted in this run, its cellar row with it (Ctrl+Z where no text
    /// edit takes the key); greyed while there is none.
    TAction* UndoDeleteAction;
    TMenuItem* UndoDelete1;
    /// Reads every wine of the journal again, also what other programs changed (F5), after the
    /// designed items of Options.
    TAction* RefreshAction;
    TMenuItem* Refresh1;
    /// The status bar's free panel, at its right: what came in from other computers on a shared
    /// journal, or that its server is not answering.
    QLabel* JournalChangesLabel;
    /// Takes in what other computers saved on a shared journal.
    TJournalReceiver* JournalReceiver;

    void FormCreate(TObject* Sender) override;
    void FormShow(TObject* Sender) override;
    void FormDestroy(TObject* Sender) override;

    /// An empty (or blank) path becomes "Wines.fdb" beside the executable, or in the user's data folder
    /// for an installed program.
    void SetDefaultDatabasePath();
    /// Column 0 always shows; positions 1-8 follow their Display Columns boxes, the further
    /// columns their boxes under More Columns.
    void ApplyColumnVisibility();
    /// The user's names of the own fields, in order (an empty one: the default name).
    std::vector<std::string> OwnLabels() const;
    /// Shows the own fields' names in the grid's titles and the More Columns boxes.
    void ApplyOwnLabels();
    void SetColumnsClick(TObject* Sender);

    void ExitActionExecute(TObject* Sender);
    void AddWineActionExecute(TObject* Sender);
    void EditWineActionExecute(TObject* Sender);
    void DeleteWineActionExecute(TObject* Sender);
    void UndoDeleteActionExecute(TObject* Sender);
    /// Reconnects first when the server was lost; a failure says why in a box.
    void RefreshActionExecute(TObject* Sender);
    /// The Delete key on the grid: the Delete command, when a wine shows to ask about.
    void WinesDBGridDeleteKey(TObject* Sender);
    void QuickSearchActionExecute(TObject* Sender);
    void QuickSearchEditKeyPress(TObject* Sender, char& Key);
    void White1Click(TObject* Sender);
    void IncreaseFontSizeActionExecute(TObject* Sender);
    void DecreaseFontSizeActionExecute(TObject* Sender);
    void WinesDBGridDblClick(TObject* Sender);
    void GoToWebSiteActionExecute(TObject* Sender);
    void GoToKorvaneActionExecute(TObject* Sender);
    void AboutActionExecute(TObject* Sender);
    /// Ascending, descending, then back to the order by name.
    void WinesDBGridTitleClick(TColumn& column);
    void FindEditChange(TObject* Sender);
    void FilterWines1Click(TObject* Sender);
    void ClearFilter1Click(TObject* Sender);
    /// Drink Now and Past Their Window: each turns the other off, a second click turns it off.
    void DrinkNow1Click(TObject* Sender);
    void DrinkBottleActionExecute(TObject* Sender);
    void AddBottlesActionExecute(TObject* Sender);
    /// "N of M wines" while the list shows fewer than all, then the bottles the list holds
    /// ("412 wines, 1,318 bottles") once the journal keeps any and their value when it is known
    /// (", worth 23,450.00"), in the user's number format; why the cellar is missing.
    void ShowWineCount();

    /// While the wines load, the window lives (paints, moves, resizes, closes) every LoadTickMs
    /// and, once the load has taken LoadMomentMs, shows its progress in the status bar.
    static inline int LoadTickMs = 50;
    static inline int LoadMomentMs = 200;
    /// After a load, the find box's texts are readied in steps that start this much later.
    static inline int FindStepsDelayMs = 200;
    /// The wines are being read; user input waits until they are all in.
    bool Loading() const { return m_loading; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildImages();
    void BuildWinesPage();
    void BuildSettingsPage();
    void BuildAdvert();
    void BuildActions();
    void BuildMenus();
    enum class TEditorRun { Add, Edit, Drink };
    void RunWineEditor(TEditorRun run);
    /// Saves what the editor holds as `run` says; false when the editor should open again with
    /// the user's values (a lost server, conflicts the user cancelled).
    bool SaveEditedWine(TEditorRun run, TWineCls& wine);
    /// After a lost server, attaches again before `command` writes; false, having said why, when
    /// the server still does not answer.
    bool ReconnectIfLost(const char* command);
    /// The status bar's free panel says `text`; hidden while it says nothing.
    void ShowJournalNews(const QString& text);
    /// Takes in what other computers saved and says so; true when some of it waits for an edit.
    bool TakeInJournalChanges();
    /// The conflict dialog, set as the data module's OnConflict.
    bool AskAboutSaveConflicts(std::vector<TFieldConflict>& conflicts);
    /// The last save met conflicts and the user cancelled it.
    bool m_conflictsCancelled = false;
    /// The editor's History page on the journal, for `wine`, which follows its changes.
    TWineHistoryAccess HistoryAccess(TWineCls& wine);
    /// The menu's ticks and the cellar's commands as the journal and the filter are.
    void ShowCellarState();
    /// The commands that need a wine shown or a deleted one, and the empty grid's line.
    void ShowCommandState();
    struct TColumnBox {
        TCheckBox* Box;
        const TWineField* Field;
        /// A designed box governs the column at its field's designed place; a further one finds
        /// its column by the field's name.
        bool Designed;
    };
    /// The grid's column of `field`; a further one is made when `add` and it is not there yet.
    TColumn* GridColumn(const TWineField& field, bool add);
    std::vector<TColumnBox> m_columnBoxes;
    /// Widths of the further columns by column name (-1 hidden), as stored and as last shown.
    std::map<std::string, int> m_moreColumnWidths;
    /// The designed columns come first; the settings keep their widths by position.
    int m_designedColumns = 0;
    std::vector<TEdit*> m_ownLabelEdits;
    /// Has a notes edit that the memo posted written once the current event is over.
    void ScheduleNotesSave();

    /// The run's one connection, made once the window has painted.
    void LoadJournal();
    /// Called every few thousand wines read; false when the window was closed meanwhile.
    bool LoadProgress(int64_t winesRead);
    /// Another start asked for the journal this window has open: the window comes forward.
    void BringForward();
    /// Readies the find box's texts in small steps while the window is idle.
    void PrepareFindWhenIdle();

    /// The order restored from the settings until the data module takes it.
    std::string m_sortColumn;
    std::string m_sortOrder;
    void ShowSortIndicator();

    bool m_notesSavePending = false;
    bool m_loading = false;
    bool m_closedWhileLoading = false;
    int64_t m_loadTotal = -1;
    std::chrono::steady_clock::time_point m_loadStart;
    std::chrono::steady_clock::time_point m_lastLoadTick;
    // Answers another start on the same journal.
    TDocumentWindow m_journalWindow;
};

extern TMainFrm* MainFrm;

/// What a start is told when its journal is open in another window of the program.
std::string JournalOpenElsewhereText(const std::string& journal);

/// The next notes font size up or down from `size` in the menu's fixed steps.
int IncreasedFontSize(int size);
int DecreasedFontSize(int size);
