#pragma once

#include "platform/forms/Form.h"

#include <chrono>
#include <cstdint>

class TAction;
class TActionList;
class TCheckBox;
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
class TCellarViews;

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
    TImageList* ImageList;
    TPopupMenu* GridPopupMenu;
    TMenuItem* EditWine1;
    TMenuItem* DeleteWine1;

    void FormCreate(TObject* Sender) override;
    void FormShow(TObject* Sender) override;
    void FormDestroy(TObject* Sender) override;

    /// An empty (or blank) path becomes "Wines.fdb" beside the executable, or in the user's data folder
    /// for an installed program.
    void SetDefaultDatabasePath();
    /// Column 0 always shows; positions 1-8 follow their Display Columns boxes.
    void ApplyColumnVisibility();
    void SetColumnsClick(TObject* Sender);

    void ExitActionExecute(TObject* Sender);
    void AddWineActionExecute(TObject* Sender);
    void EditWineActionExecute(TObject* Sender);
    void DeleteWineActionExecute(TObject* Sender);
    void QuickSearchActionExecute(TObject* Sender);
    void QuickSearchEditKeyPress(TObject* Sender, char& Key);
    void White1Click(TObject* Sender);
    void IncreaseFontSizeActionExecute(TObject* Sender);
    void DecreaseFontSizeActionExecute(TObject* Sender);
    void WinesDBGridDblClick(TObject* Sender);
    void GoToWebSiteActionExecute(TObject* Sender);
    void GoToKorvaneActionExecute(TObject* Sender);
    void AboutActionExecute(TObject* Sender);

    /// While the wines load, the window lives (paints, moves, resizes, closes) every LoadTickMs
    /// and, once the load has taken LoadMomentMs, shows its progress in the status bar.
    static inline int LoadTickMs = 50;
    static inline int LoadMomentMs = 200;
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
    void RunWineEditor(bool adding);
    TCheckBox* ColumnCheckBox(int position) const;
    /// Has a notes edit that the memo posted written once the current event is over.
    void ScheduleNotesSave();

    /// The run's one connection, made once the window has painted.
    void LoadJournal();
    /// Called every few thousand wines read; false when the window was closed meanwhile.
    bool LoadProgress(int64_t winesRead);

    bool m_notesSavePending = false;
    bool m_loading = false;
    bool m_closedWhileLoading = false;
    int64_t m_loadTotal = -1;
    std::chrono::steady_clock::time_point m_loadStart;
    std::chrono::steady_clock::time_point m_lastLoadTick;
};

extern TMainFrm* MainFrm;

/// The next notes font size up or down from `size` in the menu's fixed steps.
int IncreasedFontSize(int size);
int DecreasedFontSize(int size);
