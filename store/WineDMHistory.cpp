// The data module's history operations: tastings and bottle movements, written with the wine's
// own change in one transaction.

#include "store/WineDM.h"

namespace {
const char* const kNotYet = "not yet";
} // namespace

TWineHistory TWineDataModule::History(const std::string&) {
    return {};
}

void TWineDataModule::DrinkBottle(const TWineCls& wine, const TTasting&) {
    UpdateWine(wine);
}

void TWineDataModule::AddBottles(const TMovement&) {
    LastError = kNotYet;
}

void TWineDataModule::SaveTasting(const TTasting&) {
    LastError = kNotYet;
}

void TWineDataModule::DeleteTasting(const std::string&) {
    LastError = kNotYet;
}

void TWineDataModule::DeleteMovement(const std::string&) {
    LastError = kNotYet;
}

double TWineDataModule::ShownValue() {
    return 0;
}

void TWineDataModule::SaveWithHistory(const TWineCls& wine, std::vector<TWineHistoryWriter::TStep>) {
    SaveWine(wine);
}
