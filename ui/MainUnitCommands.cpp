// What the main window's menus, toolbar, keys and popup menu do.

#include "ProgramVersion.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/forms/Action.h"
#include "platform/forms/Application.h"
#include "platform/forms/Column.h"
#include "platform/forms/DBMemo.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Label.h"
#include "platform/forms/Memo.h"
#include "platform/forms/MenuItem.h"
#include "store/WineCls.h"
#include "store/WineDM.h"
#include "ui/AddBottlesDlg.h"
#include "ui/CellarViews.h"
#include "ui/EditorPictures.h"
#include "ui/MainUnit.h"
#include "ui/MainUnitText.h"
#include "ui/SharedJournal.h"
#include "ui/WebSites.h"
#include "ui/WineFilterDlg.h"
#include "ui/WineFrm.h"
#include "ui/frmKVAboutUnit.h"

#include <QScopeGuard>
#include <memory>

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

void TMainFrm::ExitActionExecute(TObject*) {
    Close();
}

void TMainFrm::RunWineEditor(TEditorRun run) {
    const bool adding = run == TEditorRun::Add;
    // Others' changes come in once the save is over: the record was read before the editor
    // opened, and the current row must stay the edited wine.
    const TJournalReceiver::THold hold(JournalReceiver);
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
        // A new tasting with an empty sheet; the wine's country and grape stay.
        TTasting fresh;
        fresh.Tasted = Date();
        ShowTastingInWine(fresh, *wine);
    }
    dialog->NotesMemo->Font().SetSize(WineNotesMemo->Font().Size());
    dialog->SetOwnLabels(OwnLabels());
    dialog->OfferHeldValues([](const TWineField& field) { return WineDataModule->HeldValues(field.Name); });
    // A wine whose picture or rating cannot be shown still opens, after the user is told why.
    TCellarViews::AddPrintCardButton(dialog.get(), *wine, OwnLabels());
    if (!WineDataModule->CellarAvailable())
        dialog->SetCellarNote(
            "The journal keeps no cellar: " + OneLine(Said(WineDataModule->CellarFailure())), false);
    else if (const int alike = adding ? 1 : WineDataModule->WinesWithId(wine->ID); alike > 1)
        dialog->SetCellarNote("This wine shares its ID with " + std::to_string(alike - 1) +
                                  (alike == 2 ? " identical wine" : " identical wines") +
                                  ": they share one cellar row, and these values are theirs too.",
                              true);
    dialog->OfferKeptPictures(KeptPicturesOf(wine->ID));
    if (!adding && !WineDataModule->HistoryAvailable())
        dialog->OfferHistory({}, "The journal keeps no history: " +
                                     OneLine(Said(WineDataModule->HistoryFailure())));
    else if (!adding)
        dialog->OfferHistory(
            HistoryAccess(*wine),
            run == TEditorRun::Drink
                ? "The history shows the bottles and tastings before this one; it takes changes "
                  "once this bottle is saved."
                : "");
    if (const std::string problems = dialog->LoadFromWine(*wine); !problems.empty())
        TApplication::GuardCall([&problems] { throw Exception(problems); });
    if (run == TEditorRun::Drink)
        dialog->StartNewTasting();
    // A save that can be tried again (a lost server, conflicts cancelled) opens the editor again
    // with what the user typed.
    do {
        if (dialog->ShowModal() != mrOk) {
            // What the History page changed is kept, and the list shows it.
            if (dialog->HistoryChanged())
                ShowWineCount();
            return;
        }
        dialog->SaveToWine(*wine);
        HandPictureFilesOver(*dialog);
    } while (!SaveEditedWine(run, *wine));
    if (WineDataModule->LastError.empty())
        if (const std::string said = SavedPicturesReport(*wine, *dialog); !said.empty())
            ShowMessage(said);
}

bool TMainFrm::SaveEditedWine(TEditorRun run, TWineCls& wine) {
    const bool adding = run == TEditorRun::Add;
    const char* command = adding ? "Add Wine" : run == TEditorRun::Drink ? "Drink a Bottle" : "Edit Wine";
    if (!ReconnectIfLost(command))
        return false;
    m_conflictsCancelled = false;
    if (adding) {
        WineDataModule->AddWine(wine);
    } else if (run == TEditorRun::Drink) {
        TTasting tasting;
        tasting.WineID = wine.ID;
        tasting.Tasted = wine.TasteDate;
        WineDataModule->DrinkBottle(wine, tasting);
    } else {
        WineDataModule->UpdateWine(wine);
    }
    if (!adding && WineDataModule->SavedWineDeleted()) {
        ShowWineCount();
        if (MessageDlg("This wine was deleted on another computer. Add it back?", "Confirm", mtConfirmation,
                       mbYes | mbNo, mrYes, mrNo) != mrYes)
            return true;
        // The same record, its ID kept, so its history and pictures still belong to it.
        command = "Add Wine";
        WineDataModule->AddWine(wine);
    }
    ShowWineCount();
    if (m_conflictsCancelled)
        return false;
    if (WineDataModule->LastError.empty())
        return true;
    ReportFailure(command, WineDataModule->LastError);
    return !WineDataModule->ServerLost();
}

TWineHistoryAccess TMainFrm::HistoryAccess(TWineCls& wine) {
    // The data module's operations work on the current row, which stays the edited wine while
    // the editor is up.
    const auto outcome = [] { return WineDataModule->LastError; };
    TWineHistoryAccess access;
    access.Read = [id = wine.ID] { return WineDataModule->History(id); };
    access.SaveTasting = [outcome, id = wine.ID](const TTasting& tasting) {
        TTasting kept = tasting;
        kept.WineID = id;
        WineDataModule->SaveTasting(kept);
        return outcome();
    };
    access.DeleteTasting = [outcome](const std::string& key) {
        WineDataModule->DeleteTasting(key);
        return outcome();
    };
    access.DeleteMovement = [outcome](const std::string& key) {
        WineDataModule->DeleteMovement(key);
        return outcome();
    };
    access.AddBottles = [outcome, id = wine.ID](const TMovement& bought) {
        TMovement kept = bought;
        kept.WineID = id;
        WineDataModule->AddBottles(kept);
        return outcome();
    };
    access.ReadWine = [&wine] {
        const bool isNew = wine.IsNew;
        WineDataModule->LoadWine(wine);
        wine.IsNew = isNew;
        return wine;
    };
    return access;
}

void TMainFrm::AddBottlesActionExecute(TObject*) {
    if (!WineDataModule || !WineDataModule->CellarAvailable() || WineDataModule->ShownCount() == 0)
        return;
    TWineCls wine;
    WineDataModule->LoadWine(wine);
    const TJournalReceiver::THold hold(JournalReceiver);
    TAddBottlesDlg dialog(this, wine.Wine, WineDataModule->HeldValues("Supplier"));
    if (dialog.exec() != QDialog::Accepted || !ReconnectIfLost("Add Bottles"))
        return;
    TMovement bought = dialog.Movement();
    bought.WineID = wine.ID;
    m_conflictsCancelled = false;
    WineDataModule->AddBottles(bought);
    ShowWineCount();
    if (!WineDataModule->LastError.empty() && !m_conflictsCancelled)
        ReportFailure("Add Bottles", WineDataModule->LastError);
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
    filter.Drink = filter.Drink == chosen ? TWineFilter::TDrinkWindow::Any : chosen;
    int year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    filter.DrinkYear = year;
    WineDataModule->SetWineFilter(filter);
    ShowWineCount();
}

void TMainFrm::DeleteWineActionExecute(TObject*) {
    // The wine asked about stays current until it is deleted.
    const TJournalReceiver::THold hold(JournalReceiver);
    if (MessageDlg("Delete Current Wine", "Confirm", mtConfirmation, mbYes | mbNo, mrYes, mrNo) == mrYes &&
        ReconnectIfLost("Delete Wine")) {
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
    if (!ReconnectIfLost("Undo Delete"))
        return;
    const std::optional<TWineCls> next = WineDataModule->NextUndelete();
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
        ReportFailure("Undo Delete", WineDataModule->LastError);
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
    filter.Drink = WineDataModule->WineFilter().Drink;
    filter.DrinkYear = WineDataModule->WineFilter().DrinkYear;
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

void TMainFrm::AboutActionExecute(TObject*) {
    std::unique_ptr<TfrmKVAbout> about(new TfrmKVAbout());
    about->ProgramLabel->SetCaption("Korvane Duze Vidizod");
    about->VersionLabel->SetCaption(kProgramVersion);
    about->ShowModal();
}
