#pragma once

// The main window's ways of seeing the cellar as a whole: the "Statistics" window (Options menu,
// F9), printing the wine list ("Print Wines...", "Print Preview..." in the File menu), the cellar
// list ("Print Cellar List...") on the paper of "Page Setup...", and a wine's tasting card
// ("Print Card..." in the wine editor).

#include "platform/forms/FormTypes.h"
#include "ui/StatisticsFrm.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QPrintPreviewDialog;
class QPrinter;
class TAction;
class TButton;
class TMainFrm;
class TMenuItem;
class TWineCls;
class TfrmWine;

class TCellarViews : public QObject {
    Q_OBJECT
public:
    /// Adds the actions to the form's action list; the form owns the object.
    explicit TCellarViews(TMainFrm* form);

    TAction* PrintWinesAction;
    TAction* PrintPreviewAction;
    TAction* StatisticsAction;
    TAction* PrintCellarListAction;
    TAction* PageSetupAction;
    TMenuItem* PrintWines1 = nullptr;
    TMenuItem* PrintPreview1 = nullptr;
    TMenuItem* PrintCellarList1 = nullptr;
    TMenuItem* PageSetup1 = nullptr;
    TMenuItem* Statistics1 = nullptr;

    /// "Print Wines...", "Print Preview...", "Print Cellar List..." and "Page Setup..." at the end
    /// of `fileMenu` (the caller adds "Exit" after them).
    void AddPrintItems(TMenuItem* fileMenu);
    /// "Statistics" at the end of `optionsMenu`.
    void AddStatisticsItem(TMenuItem* optionsMenu);
    /// A "Print Card..." button at the right end of the editor's bottom row, printing the wine as
    /// the editor shows it; `wine` is the record the editor was loaded from.
    static TButton* AddPrintCardButton(TfrmWine* editor, const TWineCls& wine,
                                       const std::vector<std::string>& ownLabels);

    /// Opens the statistics window, or brings it forward when it is open.
    void StatisticsActionExecute(TObject* Sender);
    void PrintWinesActionExecute(TObject* Sender);
    void PrintPreviewActionExecute(TObject* Sender);
    /// The wines of the list that have bottles, by location and bin.
    void PrintCellarListActionExecute(TObject* Sender);
    /// The paper dialog; what it says is kept in the settings file for every later print.
    void PageSetupActionExecute(TObject* Sender);
    /// The statistics window while it is open.
    TStatisticsFrm* Statistics() const { return m_statistics; }

    /// Shows the wines of `pick` in the grid; false when the grid's filter cannot show them.
    static bool ShowPick(const TStatisticsPick& pick);

    /// Sets up the printer instead of the print dialog (tests: a PDF file); false cancels. The
    /// printer comes with the paper of the page setup.
    static inline std::function<bool(QPrinter&)> PrintDialogHook;
    /// Gets the print preview instead of it being shown modally (tests).
    static inline std::function<void(QPrintPreviewDialog&)> PreviewDialogHook;

private:
    TMainFrm* m_form;
    QPointer<TStatisticsFrm> m_statistics;
};
