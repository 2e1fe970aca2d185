#include "ui/CellarViews.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/forms/Action.h"
#include "platform/forms/ActionList.h"
#include "platform/forms/Button.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FileDialogFolders.h"
#include "platform/forms/MenuItem.h"
#include "platform/forms/Panel.h"
#include "store/WineCls.h"
#include "store/WineDM.h"
#include "store/WineStatistics.h"
#include "ui/MainUnit.h"
#include "ui/PageSetup.h"
#include "ui/PrintOutput.h"
#include "ui/StatisticsFrm.h"
#include "ui/WineFrm.h"
#include "ui/WinePrinting.h"

#include <QAction>
#include <QKeySequence>
#include <QPaintEngine>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <cctype>

namespace {

const char* const kListTitle = "Korvane Duze Vidizod: Wines";
const char* const kCellarTitle = "Korvane Duze Vidizod: Cellar";

// Without a printer installed the print goes to a PDF file: the dialog then suggests one in the
// user's documents (or where the last PDF went), named after the document.
void SuggestPdfFile(QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        printer.setOutputFileName(QString::fromLocal8Bit(
            FileDialogStart(TFileKind::fkDocument, printer.docName().toLocal8Bit().toStdString() + ".pdf")));
}

// The print dialog, or the hook that stands for it, on the page setup's paper; false when the user
// cancelled.
bool SetUpPrinter(QPrinter& printer, QWidget* parent, const char* title) {
    const TPageSetup setup = ReadPageSetup();
    ApplyPageSetup(printer, setup);
    SuggestPdfFile(printer);
    bool accepted = false;
    if (TCellarViews::PrintDialogHook) {
        accepted = TCellarViews::PrintDialogHook(printer);
    } else {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(title);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    // Choosing a printer can bring that printer's own, narrower margins; the page setup's stand.
    printer.setPageMargins(setup.Margins, QPageLayout::Millimeter);
    return accepted;
}

// Prints through `paint`; a failure is told in a box headed `command` ("Print Wines").
void Print(QPrinter& printer, const char* command, const TPaintPages& paint) {
    try {
        PrintWhole(printer, paint);
    } catch (const Exception& e) {
        std::string reason = e.Message();
        reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
        ReportFailure(command, reason + ".");
        return;
    }
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        RememberFileDialogFolder(TFileKind::fkDocument, printer.outputFileName().toLocal8Bit().toStdString());
}

} // namespace

TCellarViews::TCellarViews(TMainFrm* form) : QObject(form), m_form(form) {
    auto make = [this](const char* name, const char* caption, void (TCellarViews::*handler)(TObject*)) {
        auto* action = new TAction(m_form->ActionList);
        action->Name = name;
        action->SetCaption(caption);
        action->OnExecute = [this, handler](TObject* sender) { (this->*handler)(sender); };
        return action;
    };
    PrintWinesAction = make("PrintWinesAction", "Print Wines...", &TCellarViews::PrintWinesActionExecute);
    PrintPreviewAction =
        make("PrintPreviewAction", "Print Preview...", &TCellarViews::PrintPreviewActionExecute);
    StatisticsAction = make("StatisticsAction", "Statistics", &TCellarViews::StatisticsActionExecute);
    PrintCellarListAction =
        make("PrintCellarListAction", "Print Cellar List...", &TCellarViews::PrintCellarListActionExecute);
    PageSetupAction = make("PageSetupAction", "Page Setup...", &TCellarViews::PageSetupActionExecute);
}

void TCellarViews::AddPrintItems(TMenuItem* fileMenu) {
    PrintWines1 = new TMenuItem(m_form);
    PrintWines1->Name = "PrintWines1";
    PrintWines1->SetAction(PrintWinesAction);
    fileMenu->Add(PrintWines1);
    PrintPreview1 = new TMenuItem(m_form);
    PrintPreview1->Name = "PrintPreview1";
    PrintPreview1->SetAction(PrintPreviewAction);
    fileMenu->Add(PrintPreview1);
    PrintCellarList1 = new TMenuItem(m_form);
    PrintCellarList1->Name = "PrintCellarList1";
    PrintCellarList1->SetAction(PrintCellarListAction);
    fileMenu->Add(PrintCellarList1);
    PageSetup1 = new TMenuItem(m_form);
    PageSetup1->Name = "PageSetup1";
    PageSetup1->SetAction(PageSetupAction);
    fileMenu->Add(PageSetup1);
}

void TCellarViews::AddStatisticsItem(TMenuItem* optionsMenu) {
    Statistics1 = new TMenuItem(m_form);
    Statistics1->Name = "Statistics1";
    Statistics1->SetAction(StatisticsAction);
    optionsMenu->Add(Statistics1);
    // The window's own action too, so that F9 works with the menu closed.
    Statistics1->QtAction()->setShortcut(QKeySequence(Qt::Key_F9));
    Statistics1->QtAction()->setShortcutContext(Qt::WindowShortcut);
    m_form->addAction(Statistics1->QtAction());
}

bool TCellarViews::ShowPick(const TStatisticsPick& pick) {
    return WineDataModule && ShowPickedWines(*WineDataModule, pick);
}

void TCellarViews::StatisticsActionExecute(TObject*) {
    if (!m_statistics) {
        m_statistics = new TStatisticsFrm(WineDataModule ? &WineDataModule->WinesDS : nullptr, m_form);
        m_statistics->setAttribute(Qt::WA_DeleteOnClose);
        m_statistics->OnPick = [this](const TStatisticsPick& pick) {
            const bool shown = ShowPick(pick);
            if (shown)
                m_form->ShowWineCount();
            return shown;
        };
    }
    m_statistics->show();
    m_statistics->raise();
    m_statistics->activateWindow();
}

void TCellarViews::PrintWinesActionExecute(TObject*) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName("Wines");
    if (SetUpPrinter(printer, m_form, "Print Wines"))
        Print(printer, "Print Wines",
              [this](QPrinter& p) { return PrintWineList(p, *m_form->WinesDBGrid, kListTitle); });
}

void TCellarViews::PrintPreviewActionExecute(TObject*) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName("Wines");
    ApplyPageSetup(printer, ReadPageSetup());
    SuggestPdfFile(printer);
    QPrintPreviewDialog preview(&printer, m_form);
    preview.setWindowTitle("Print Preview");
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
        auto paint = [this](QPrinter& to) { return PrintWineList(to, *m_form->WinesDBGrid, kListTitle); };
        // The pages the preview shows go to its own engine; the print from it goes through the
        // all-or-nothing path.
        if (p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Picture)
            paint(*p);
        else
            Print(*p, "Print Preview", paint);
    });
    // Most of the screen, at the page's width, which a list of wines is read at; the dialog's own
    // button shows it.
    if (const QScreen* screen = m_form->screen()) {
        const QRect room = screen->availableGeometry();
        preview.resize(room.width() * 3 / 4, room.height() * 7 / 8);
    }
    if (QAction* fitWidth = preview.findChild<QAction*>("fitWidthAction"))
        fitWidth->trigger();
    else if (auto* widget = preview.findChild<QPrintPreviewWidget*>())
        widget->fitToWidth();
    if (PreviewDialogHook)
        PreviewDialogHook(preview);
    else
        preview.exec();
}

void TCellarViews::PrintCellarListActionExecute(TObject*) {
    if (!WineDataModule)
        return;
    const TCellarList list = CellarListOf(WineDataModule->WinesCDS);
    if (list.Wines == 0) {
        ShowMessage("Print Cellar List. No wine in the list has bottles in the cellar.");
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName("Cellar");
    if (SetUpPrinter(printer, m_form, "Print Cellar List"))
        Print(printer, "Print Cellar List",
              [&list](QPrinter& p) { return PrintCellarList(p, list, kCellarTitle); });
}

void TCellarViews::PageSetupActionExecute(TObject*) {
    TPageSetupDlg dialog(m_form, ReadPageSetup());
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        WritePageSetup(dialog.Setup());
    } catch (const Exception& e) {
        ReportFailure("Page Setup", e);
    }
}

TButton* TCellarViews::AddPrintCardButton(TfrmWine* editor, const TWineCls& wine,
                                          const std::vector<std::string>& ownLabels) {
    auto* button = new TButton(editor->BottomPanel);
    button->setObjectName("PrintCardBtn");
    button->SetCaption("Print Card...");
    // The right end of the row, clear of OK and Cancel, which stay centred.
    button->SetBounds(editor->BottomPanel->width() - 8 - 85, 6, 85, 25);
    button->SetAnchors(akTop | akRight);
    button->OnClick = [editor, wine, ownLabels](TObject*) {
        TWineCls shown = wine;
        editor->SaveToWine(shown);
        // The card shows the wine's past as the journal holds it; one it cannot read shows none.
        TWineHistory history;
        if (WineDataModule && !Trim(shown.ID).empty()) {
            try {
                history = WineDataModule->History(Trim(shown.ID));
            } catch (const std::exception&) {
            }
        }
        TWineCard card = WineCardOf(shown, ownLabels, history);
        // As the picture tab shows them: the journal's copy of a label whose file is gone too.
        card.Front = editor->ShownFront();
        card.Back = editor->ShownBack();
        card.BackImagePath = editor->BackLabelFile();
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName("Tasting card");
        if (SetUpPrinter(printer, editor, "Print Card"))
            Print(printer, "Print Card", [&card](QPrinter& p) { return PrintWineCard(p, card); });
    };
    return button;
}
