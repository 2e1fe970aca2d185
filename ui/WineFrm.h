#pragma once

#include "platform/forms/Form.h"
#include "platform/forms/FormTypes.h"
#include "store/WineHistory.h"
#include "ui/WinePictureTab.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QTabBar;
class QTreeWidget;

class TAction;
class TActionList;
class TBitBtn;
class TButton;
class TComboBox;
class TDateTimePicker;
class TEdit;
class TImage;
class TImageList;
class TLabel;
class TMemo;
class TOpenPictureDialog;
class TPageControl;
class TPanel;
class TRadioGroup;
class TSpeedButton;
class TTabSheet;
class TWineCls;
struct TWineField;
enum class TEditorPage;

/// How the editor's History page reaches the journal: each change is written at once, and the
/// result says why it was refused (empty when it went through).
struct TWineHistoryAccess {
    std::function<TWineHistory()> Read; ///< may raise when the journal cannot be read
    std::function<std::string(const TTasting&)> SaveTasting;
    std::function<std::string(const std::string& key)> DeleteTasting;
    std::function<std::string(const std::string& key)> DeleteMovement;
    std::function<std::string(const TMovement&)> AddBottles;
    /// The wine as the journal holds it after a change (its latest tasting, bottles, purchase);
    /// the caller's record follows, so that OK saves over what the change left.
    std::function<TWineCls()> ReadWine;
};

/// Full path of the picture file of the wine being edited; empty when the wine has none.
/// One value for the whole program: every editor reads and writes it, and LoadFromWine
/// overwrites it before a dialog is shown, so a value left by an earlier dialog never shows.
extern std::string ImageFileName;

/// The wine editor: a modal dialog that copies one TWineCls into its controls and, when the caller
/// asks after OK, back again. It checks no value and never touches the database. Its geometry is
/// kept in the settings section named after the form ("frmWine", or "frmWine_1" for a dialog made
/// while the start-up instance lives).
class TfrmWine : public TForm {
    Q_OBJECT
public:
    TfrmWine();
    ~TfrmWine() override;

    TPanel* TopPanel;
    TEdit* WineEdit;
    TEdit* VineyardEdit;
    TEdit* RegionEdit;
    TComboBox* ColourComboBox;
    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    TLabel* Label4;
    TDateTimePicker* PurchasedDateTimePicker;
    TEdit* PriceEdit;
    TLabel* Label5;
    TLabel* Label6;
    TEdit* VintageEdit;
    TLabel* Label7;
    TEdit* SupplierEdit;
    TLabel* Label8;
    TPanel* BottomPanel;
    TBitBtn* OKBtn;
    TBitBtn* CancelBtn;
    TPanel* MiddlePanel;
    TPageControl* NotesPageControl;
    TTabSheet* NotesTabSheet;
    TTabSheet* ImageTabSheet;
    /// Callers set its font size before showing the dialog; the dialog never changes it.
    TMemo* NotesMemo;
    TImage* WineImage;
    TRadioGroup* RatingsRadioGroup;
    TActionList* WineEditActionList;
    TImageList* WineEditImageList;
    TAction* AddImageAction;
    TAction* DeleteImageAction;
    TOpenPictureDialog* OpenPictureDialog1;
    TPanel* ImageTopPanel;
    TSpeedButton* SpeedButton2;
    TSpeedButton* SpeedButton1;
    // The picture tab beside the designed controls (ui/WineFrmPicture.cpp): the back label right of
    // the front one, its two buttons right of the speed buttons, and a line under the pictures that
    // says where they are shown from.
    TButton* AddBackLabelBtn;
    TButton* RemoveBackLabelBtn;
    TImage* BackImage;
    TLabel* PictureNoteLabel;

    // The further pages, over the same area as the designed one (TopPanel and MiddlePanel); their
    // controls are made from the wine's field table, named after the field ("CountryComboBox").
    TPanel* TastingPanel;
    TPanel* OwnFieldsPanel;
    /// Bottles, size, place, drinking window and value, kept in the journal's cellar.
    TPanel* CellarPanel;
    /// Under the cellar's fields: why they cannot be changed, or that identical wines share them.
    TLabel* CellarNoteLabel;
    /// Empties the tasting date.
    TButton* ClearTasteDateBtn;
    /// Beside the bottles on the Cellar page: a purchase recorded at once.
    TButton* AddBottlesBtn = nullptr;
    /// "Wine", "Tasting", "Own Fields", "Cellar", "History" on the bottom row beside OK and Cancel;
    /// "Wine" first.
    QTabBar* PageTabBar = nullptr;

    // The History page: the wine's tastings and its bottles in and out, newest first; what is
    // changed here is kept at once.
    TPanel* HistoryPanel;
    QTreeWidget* TastingsTree;
    QTreeWidget* MovementsTree;
    TButton* AddTastingBtn;
    TButton* EditTastingBtn;
    TButton* DeleteTastingBtn;
    TButton* DeleteMovementBtn;
    /// Says that changes are kept at once, or why the page only shows (or shows nothing).
    TLabel* HistoryNoteLabel;

    /// Shows page `index` (0 "Wine", 1 "Tasting", 2 "Own Fields", 3 "Cellar", 4 "History") with
    /// the focus on its first field.
    void ShowPage(int index);
    /// The History page and the Cellar page's Add Bottles reach the journal through `access`; the
    /// history is read when the page first shows. Without it (a wine being added) the page says
    /// there is no history yet. A `readOnly` reason shows the history without changes.
    void OfferHistory(TWineHistoryAccess access, const std::string& readOnly = {});
    /// Something was written from the History page or the Cellar page's Add Bottles.
    bool HistoryChanged() const { return m_historyChanged; }
    /// Readies the editor for a new tasting: an empty sheet and no rating (kept empty on OK until
    /// the user picks one), the Tasting page shown.
    void StartNewTasting();
    /// Says `note` under the cellar's fields, which take changes only when `enabled`.
    void SetCellarNote(const std::string& note, bool enabled);
    /// The user's names of the own fields (an empty one keeps the default name).
    void SetOwnLabels(const std::vector<std::string>& labels);
    /// Where the fields that offer the values the journal holds get them; a page's lists are
    /// filled when it first shows.
    void OfferHeldValues(const std::function<std::vector<std::string>(const TWineField&)>& heldValues);

    /// Fills the controls from `wine`, sets ImageFileName and the pictures, the rating and the
    /// caption, in that order. A picture that cannot be loaded (and of which the journal keeps no
    /// copy) leaves the picture area empty with the path kept, a rating that is not an integer leaves no
    /// rating selected; the result says what could not be shown (empty when everything could), for the caller
    /// to tell the user.
    std::string LoadFromWine(const TWineCls& wine);
    /// Copies the controls and ImageFileName into `wine`; ID and IsNew stay, and so does a rating
    /// that was no number while no rating is selected, and a tasting date whose day was kept.
    void SaveToWine(TWineCls& wine) const;
    /// Makes the picture area agree with ImageFileName: hidden when empty, the file's picture when
    /// it exists, else the journal's copy of it when there is one, else unchanged; the line under
    /// the pictures says which.
    void ShowImage();
    /// What the journal keeps of the wine about to be loaded; shown where a file is missing. Set
    /// before LoadFromWine (the back label comes from it).
    void OfferKeptPictures(TKeptPictures kept);
    /// The back label's file, empty for none.
    const std::string& BackLabelFile() const { return m_backFile; }
    /// The pictures as the tab shows them (null when none is shown), for a printed card.
    QImage ShownFront() const;
    QImage ShownBack() const;

    void FormCreate(TObject* Sender) override;
    void FormShow(TObject* Sender) override;
    void FormDestroy(TObject* Sender) override;
    void FormResize(TObject* Sender) override;
    void OKBtnClick(TObject* Sender);
    void AddImageActionExecute(TObject* Sender);
    void DeleteImageActionExecute(TObject* Sender);
    void AddBackLabelBtnClick(TObject* Sender);
    void RemoveBackLabelBtnClick(TObject* Sender);

private:
    void CreateTopControls();
    void CreateMiddleControls();
    void CreateBottomControls();
    void CreatePictureControls();
    void ShowBackLabel();
    void SayPictureNotes();
    void CreateFieldPage(TPanel* page, TEditorPage which);
    void CreatePageTabs();
    /// The page tabs in the colours of the palette they are shown with.
    void StylePageTabs();
    void PlacePageTabs();
    void BindFields();
    /// Writes the editor's place and size to the settings file; raises when it cannot.
    void SaveGeometry();
    /// The control that shows `field`, nullptr for the fields with rules of their own.
    QWidget* BoundControl(const TWineField& field) const;

    struct Geometry {
        int Left, Top, Width, Height;
        TWindowState WindowState;
    };

    std::vector<std::pair<std::string, QWidget*>> m_bound;
    std::vector<std::pair<const TWineField*, TLabel*>> m_ownLabels;
    std::function<std::vector<std::string>(const TWineField&)> m_heldValues;
    void FillHeldValues(TEditorPage page);
    void LoadControl(const TWineField& field, const TWineCls& wine);
    void CreateHistoryPage();
    /// Reads the history again and fills the two lists.
    void ShowHistory();
    /// After a change from the History page: the lists and the editor's tasting, bottles and
    /// purchase as the journal now holds them; a refusal is told under `command`.
    void AfterHistoryChange(const std::string& failure, const char* command);
    void AddTastingClick();
    void EditTastingClick();
    void DeleteTastingClick();
    void DeleteMovementClick();
    void AddBottlesClick();
    void ShowHistoryButtons();
    TWineHistoryAccess m_history;
    std::string m_historyReadOnly;
    std::optional<TWineHistory> m_shownHistory;
    bool m_historyChanged = false;
    Geometry m_restored{-1, -1, -1, -1, TWindowState::wsNormal};
    bool m_shown = false;
    bool m_keptRating = false;
    TKeptPictures m_kept;
    std::string m_backFile;
    std::string m_frontNote, m_backNote;
};

/// The editor the application creates at start-up and owns; it is never shown. Dialogs for the
/// Add and Edit commands are separate instances.
extern TfrmWine* frmWine;
