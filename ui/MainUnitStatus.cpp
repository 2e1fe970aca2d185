// The main window's status bar, and the commands and ticks that follow the list and the cellar.

#include "platform/forms/Action.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/MenuItem.h"
#include "platform/forms/StatusBar.h"
#include "store/WineDM.h"
#include "ui/MainUnit.h"
#include "ui/MainUnitText.h"

#include <QAction>
#include <QLocale>

namespace {
// The user's number format; the C locale, which groups nothing, reads as English.
QLocale NumberLocale() {
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

// 1318 as "1,318".
std::string ThousandsText(int64_t n) {
    return NumberLocale().toString(static_cast<qlonglong>(n)).toStdString();
}

// 23450 as "23,450.00".
std::string MoneyText(double value) {
    return NumberLocale().toString(value, 'f', 2).toStdString();
}

// The empty journal's grid tells a new user how to begin.
const char* const kEmptyJournalHint =
    "No wines yet — add one with + or bring a cellar in with File › Import Wines…";
const char* const kNoWineMatches = "No wine matches the filter.";
} // namespace

std::string Said(const Exception* failure) {
    return failure ? failure->Message() : std::string();
}

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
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
        if (const double value = WineDataModule->ShownValue(); value > 0)
            text += ", worth " + MoneyText(value);
    } else if (const Exception* cellar = WineDataModule->CellarFailure()) {
        text += (text.empty() ? "" : "; ") + std::string("No cellar: ") + OneLine(cellar->Message());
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
    AddBottles1->QtAction()->setEnabled(any && AddBottlesAction->Enabled());
    UndoDeleteAction->SetEnabled(open && WineDataModule->UndoableDeletes() > 0);
    WinesDBGrid->SetPlaceholderText(!open || any                        ? ""
                                    : WineDataModule->TotalCount() == 0 ? kEmptyJournalHint
                                                                        : kNoWineMatches);
}

void TMainFrm::ShowCellarState() {
    const bool cellar = WineDataModule && WineDataModule->CellarAvailable();
    const auto drink = WineDataModule ? WineDataModule->WineFilter().Drink : TWineFilter::TDrinkWindow::Any;
    DrinkBottleAction->SetEnabled(cellar);
    AddBottlesAction->SetEnabled(cellar && WineDataModule->HistoryAvailable());
    DrinkNow1->QtAction()->setEnabled(cellar);
    PastTheirWindow1->QtAction()->setEnabled(cellar);
    DrinkNow1->QtAction()->setChecked(drink == TWineFilter::TDrinkWindow::Now);
    PastTheirWindow1->QtAction()->setChecked(drink == TWineFilter::TDrinkWindow::Past);
}
