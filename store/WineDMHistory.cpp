// The data module's operations that change a wine's history: its tastings and bottle movements are
// written with the wine's own change, in the change's savepoint of the run's transaction.

#include "platform/core/SysUtils.h"
#include "platform/db/FbAttachment.h"
#include "platform/db/RowCodec.h"
#include "store/WineDM.h"
#include "store/WineStatistics.h"

#include <charconv>

namespace {
const char* const kNoCurrentWine = "There is no current wine to update.";
const char* const kNothingToUndelete = "No wine was deleted since the journal was opened.";
const char* const kBelowZero = "The bottles on hand cannot go below 0.";
const char* const kBadDate = "The date must lie between 1900 and 2100.";
const char* const kAtLeastOne = "Add at least one bottle.";
const char* const kTastingGone = "The tasting is no longer in the journal.";
const char* const kMovementGone = "The movement is no longer in the journal.";

using TStep = TWineHistoryWriter::TStep;
using TSteps = std::vector<TStep>;

bool InRange(TDateTime date) {
    return DateOf(date) >= FirstHistoryDate() && DateOf(date) <= LastHistoryDate();
}

// The whole number of bottles a Bottles text holds (empty: none); nothing when it holds another text.
std::optional<int64_t> CountOf(const std::string& text) {
    const std::string trimmed = Trim(text);
    if (trimmed.empty())
        return 0;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (error != std::errc() || end != trimmed.data() + trimmed.size())
        return std::nullopt;
    return value;
}

// Whether the save would write the cellar's row: a value of the Cellar page other than the row's.
bool CellarDiffers(const TWineCls& wine, const TWineCls& stored) {
    for (const TWineField* field : TableFields(TWineTable::twCellar))
        if (Trim(wine.*field->Text) != Trim(stored.*field->Text))
            return true;
    return false;
}

TStep Insert(TTasting tasting) {
    return [tasting](TWineHistoryWriter& w, FbTransaction& tra) mutable { w.InsertTasting(tra, tasting); };
}

TStep Insert(TMovement movement) {
    return [movement](TWineHistoryWriter& w, FbTransaction& tra) mutable { w.InsertMovement(tra, movement); };
}

TMovement Counted(const std::string& wineId, int64_t difference) {
    TMovement counted;
    counted.WineID = wineId;
    counted.Date = Date();
    counted.Count = static_cast<int>(difference);
    counted.Kind = kCounted;
    return counted;
}

// The bottles on hand as the history counts them: an older journal's count until it has movements.
int64_t OnHand(const TBottleState& state) {
    return state.Movements > 0 ? state.Sum : state.OnHand;
}

// The movements that take the bottles of `wine` from what the journal holds to `count`: an
// opening movement first when it has none, then the difference as counted.
void CountSteps(const TWineCls& wine, const TBottleState& state, int64_t count, TSteps& steps) {
    const int64_t onHand = OnHand(state);
    if (count == onHand)
        return;
    if (state.Movements == 0) {
        const TMovement opening = OpeningMovement(wine, state.OnHand, Date());
        if (!opening.Kind.empty())
            steps.push_back(Insert(opening));
    }
    steps.push_back(Insert(Counted(Trim(wine.ID), count - onHand)));
}

// The first tasting of a wine whose sheet in WINES was its only one: that sheet, with its own date.
void FirstTastingStep(const TWineCls& stored, int tastings, TSteps& steps, std::vector<TTasting>* list) {
    if (tastings > 0 || !WineHasTasting(stored))
        return;
    TTasting first = TastingOfWine(stored);
    first.Key = NewHistoryKey();
    first.Entered = NextEntered();
    if (!InRange(first.Tasted))
        first.Tasted = 0;
    steps.push_back(Insert(first));
    if (list)
        list->push_back(first);
}

// Whether the latest-tasting columns of two wines differ.
bool SheetDiffers(const TWineCls& a, const TWineCls& b) {
    return !(TastingOfWine(a) == TastingOfWine(b));
}
} // namespace

bool TWineDataModule::HistoryReady() {
    if (WinesCDS.Active() && WinesCDS.RecordCount() == 0) {
        LastError = kNoCurrentWine;
        return false;
    }
    if (!HistoryAvailable()) {
        LastError = m_historyFailure ? "The journal keeps no history: " + m_historyFailure->Message()
                                     : std::string(kNoCurrentWine);
        return false;
    }
    return true;
}

TWineHistory TWineDataModule::History(const std::string& id) {
    if (!HistoryAvailable())
        return {};
    TServerCall call(*this);
    TWineHistory history = m_history.Read(WinesIBTransaction.Handle(), id);
    // What an edit of a tasting started from, should another computer change it meanwhile.
    if (Shared())
        for (const TTasting& t : history.Tastings)
            m_tastingBase[t.Key] = t;
    return history;
}

void TWineDataModule::WriteShownHistoryWhole(bool whole) {
    // What WINES shows of the latest tasting or purchase is written whole whenever part of it
    // changes, so that every drink or purchase saves with the same statement; an edit of the wine
    // alone writes only what it changed.
    for (const TWineField& f : HistoryFields())
        if (*f.ShownIn)
            WinesCDS.FieldByName(f.ShownIn)->WriteGroup = !whole                              ? 0
                                                          : f.Table == TWineTable::twTastings ? 1
                                                                                              : 2;
}

void TWineDataModule::SaveWithHistory(const TWineCls& wine, std::vector<TWineHistoryWriter::TStep> steps) {
    const bool whole = !steps.empty();
    m_history.Queue(wine.ID, std::move(steps));
    if (whole)
        WriteShownHistoryWhole(true);
    SaveWine(wine);
    if (whole)
        WriteShownHistoryWhole(false);
    if (!m_history.Pending())
        return;
    // The save changed no row (a tasting older than the latest, say): the steps go by themselves.
    if (LastError.empty()) {
        try {
            // The row equals the cached one, which may be behind the server: the count follows
            // the movements all the same.
            std::function<void(FbTransaction&)> settle;
            if (Shared())
                settle = [this, &wine](FbTransaction& tra) {
                    if (m_history.Written() & 2)
                        m_cellarWriter.SettleBottles(wine.ID, tra);
                };
            m_history.RunAlone(WinesIBTransaction.Handle(), settle);
            if (Shared())
                WriteAloneChangeRows(wine.ID);
            WinesIBTransaction.Handle().CommitRetaining();
        } catch (const std::exception& e) {
            LastError = e.what();
            if (Shared() && IsRowConflict(e))
                m_saveConflict = true;
        }
    }
    m_history.Drop();
}

void TWineDataModule::AddWineOnce(const TWineCls& wine) {
    WinesCDS.Append();
    TSteps steps;
    std::string failure;
    if (HistoryAvailable()) {
        try {
            const std::optional<int64_t> count = CountOf(wine.Bottles);
            if (count && *count < 0) {
                WinesCDS.Cancel();
                LastError = kBelowZero;
                return;
            }
            if (count && *count != 0) {
                const TBottleState state = m_history.State(WinesIBTransaction.Handle(), wine.ID);
                if (state.Movements == 0 && !state.HasCellarRow) {
                    // A new wine's bottles open its history as bought (or counted) ones.
                    const TMovement opening = OpeningMovement(wine, *count, Date());
                    steps.push_back(Insert(opening));
                } else {
                    CountSteps(wine, state, *count, steps);
                }
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    SaveWithHistory(wine, std::move(steps));
    if (LastError.empty())
        LastError = failure;
}

void TWineDataModule::UpdateWineOnce(const TWineCls& wine) {
    // Edit on a cache that shows no row would append one, turning an edit into an addition. A
    // closed cache still goes through the stages, which all fail and say so.
    if (WinesCDS.Active() && WinesCDS.RecordCount() == 0) {
        LastError = kNoCurrentWine;
        return;
    }
    if (!HistoryAvailable()) {
        SaveWine(wine);
        return;
    }
    TSteps steps;
    TWineCls saved = wine;
    try {
        TWineCls stored;
        LoadWine(stored);
        FbTransaction& tra = WinesIBTransaction.Handle();
        const std::optional<int64_t> count = CountOf(wine.Bottles);
        const bool recount = count && *count != CountOf(stored.Bottles).value_or(-1);
        const bool resheet = SheetDiffers(wine, stored);
        if (recount && *count < 0) {
            LastError = kBelowZero;
            return;
        }
        // A change of WINES alone writes no cellar row and no history: it reads neither, and a new
        // sheet of a wine without tastings is WINES's alone.
        if (!recount && !CellarDiffers(wine, stored) &&
            (!resheet || !m_history.HasTastings(tra, stored.ID))) {
            SaveWine(wine);
            return;
        }
        const TBottleState state = m_history.State(tra, stored.ID);
        if (recount) {
            // On a shared journal the edit changes the count the row showed: what another computer
            // did to the journal's count since stays.
            const int64_t target =
                Shared() ? OnHand(state) + (*count - CountOf(stored.Bottles).value_or(0)) : *count;
            if (target < 0) {
                LastError = kBelowZero;
                return;
            }
            CountSteps(stored, state, target, steps);
            if (target != *count)
                saved.Bottles = std::to_string(target);
        } else if (state.Movements > 0 && CountOf(stored.Bottles) != state.Sum)
            // An identical wine changed the bottles since this row was read: the journal's count
            // stays, and the row shows it.
            saved.Bottles = std::to_string(state.Sum);
        if (resheet && state.Tastings > 0) {
            // The Tasting page edits the latest tasting.
            std::vector<TTasting> tastings = m_history.Read(tra, stored.ID).Tastings;
            TTasting& latest = tastings[static_cast<size_t>(LatestTasting(tastings) - tastings.data())];
            TTasting edited = TastingOfWine(wine);
            edited.Key = latest.Key;
            edited.Entered = latest.Entered;
            edited.Notes = latest.Notes;
            edited.Occasion = latest.Occasion;
            edited.Taster = latest.Taster;
            edited.MovementKey = latest.MovementKey;
            edited.Origin = latest.Origin;
            edited.EnteredBy = latest.EnteredBy;
            if (edited.Tasted != 0 && !InRange(edited.Tasted)) {
                LastError = kBadDate;
                return;
            }
            latest = edited;
            steps.push_back(
                [edited](TWineHistoryWriter& w, FbTransaction& t) { w.UpdateTasting(t, edited); });
            ShowTastingInWine(*LatestTasting(tastings), saved);
        }
    } catch (const std::exception& e) {
        LastError = e.what();
        return;
    }
    SaveWithHistory(saved, std::move(steps));
}

void TWineDataModule::DrinkBottleOnce(const TWineCls& wine, const TTasting& tasting) {
    if (WinesCDS.Active() && WinesCDS.RecordCount() == 0) {
        LastError = kNoCurrentWine;
        return;
    }
    // Without a history the bottle goes as an edit of the count, as it always did.
    if (!HistoryAvailable()) {
        SaveWine(wine);
        return;
    }
    TSteps steps;
    TWineCls saved = wine;
    try {
        TWineCls stored;
        LoadWine(stored);
        const std::string id = Trim(stored.ID);
        TTasting drunk = TastingOfWine(wine);
        if (!InRange(drunk.Tasted)) {
            LastError = kBadDate;
            return;
        }
        const TBottleState state = m_history.State(WinesIBTransaction.Handle(), id);
        const int64_t onHand = OnHand(state);
        std::optional<int64_t> count = CountOf(wine.Bottles);
        // On a shared journal the drink goes on top of the journal's count, however far behind it
        // the row was.
        if (Shared() && count)
            count = onHand + (*count - CountOf(stored.Bottles).value_or(onHand));
        if (onHand < 1 || !count || *count < 0) {
            LastError = kBelowZero;
            return;
        }
        drunk.WineID = id;
        drunk.Key = Trim(tasting.Key);
        drunk.Notes = tasting.Notes;
        drunk.Occasion = tasting.Occasion;
        drunk.Taster = tasting.Taster;
        drunk.Origin = tasting.Origin;
        TMovement bottle;
        bottle.Key = NewHistoryKey();
        bottle.WineID = id;
        bottle.Date = DateOf(drunk.Tasted);
        bottle.Count = -1;
        bottle.Kind = kDrunk;
        drunk.MovementKey = bottle.Key;

        if (state.Movements == 0) {
            const TMovement opening = OpeningMovement(stored, state.OnHand, Date());
            if (!opening.Kind.empty())
                steps.push_back(Insert(opening));
        }
        FirstTastingStep(stored, state.Tastings, steps, nullptr);
        steps.push_back(Insert(bottle));
        if (*count != onHand - 1)
            steps.push_back(Insert(Counted(id, *count - (onHand - 1))));
        steps.push_back(Insert(drunk));
        // A bottle dated before the latest tasting leaves that one shown.
        if (WineHasTasting(stored) && stored.TasteDate != 0 &&
            DateOf(drunk.Tasted) < DateOf(stored.TasteDate))
            ShowTastingInWine(TastingOfWine(stored), saved);
        saved.Bottles = std::to_string(*count);
    } catch (const std::exception& e) {
        LastError = e.what();
        return;
    }
    SaveWithHistory(saved, std::move(steps));
}

void TWineDataModule::AddBottlesOnce(const TMovement& bought) {
    if (!HistoryReady())
        return;
    if (bought.Count <= 0) {
        LastError = kAtLeastOne;
        return;
    }
    if (!InRange(bought.Date)) {
        LastError = kBadDate;
        return;
    }
    TSteps steps;
    TWineCls saved;
    try {
        LoadWine(saved);
        const std::string id = Trim(saved.ID);
        FbTransaction& tra = WinesIBTransaction.Handle();
        const TBottleState state = m_history.State(tra, id);
        TDateTime latest = 0;
        if (state.Movements == 0) {
            // The wine's earlier purchase stays first, as its own movement.
            const TMovement opening = OpeningMovement(saved, state.OnHand, Date());
            if (!opening.Kind.empty())
                steps.push_back(Insert(opening));
            if (opening.Kind == kBought)
                latest = opening.Date;
        } else {
            latest = m_history.LatestBought(tra, id);
        }
        TMovement movement = bought;
        movement.WineID = id;
        movement.Date = DateOf(bought.Date);
        movement.Kind = kBought;
        steps.push_back(Insert(movement));
        saved.Bottles = std::to_string(OnHand(state) + bought.Count);
        if (latest == 0 || movement.Date >= DateOf(latest))
            ShowPurchaseInWine(movement, saved);
    } catch (const std::exception& e) {
        LastError = e.what();
        return;
    }
    SaveWithHistory(saved, std::move(steps));
}

void TWineDataModule::SaveTastingOnce(const TTasting& tasting) {
    if (!HistoryReady())
        return;
    if (!InRange(tasting.Tasted)) {
        LastError = kBadDate;
        return;
    }
    TSteps steps;
    TWineCls saved;
    try {
        LoadWine(saved);
        const std::string id = Trim(saved.ID);
        std::vector<TTasting> tastings = m_history.Read(WinesIBTransaction.Handle(), id).Tastings;
        TTasting written = tasting;
        written.WineID = id;
        written.Tasted = DateOf(tasting.Tasted);
        if (Trim(written.Key).empty()) {
            FirstTastingStep(saved, static_cast<int>(tastings.size()), steps, &tastings);
            written.Key = NewHistoryKey();
            written.Entered = NextEntered();
            steps.push_back(Insert(written));
            tastings.push_back(written);
        } else {
            auto it = std::find_if(tastings.begin(), tastings.end(),
                                   [&](const TTasting& t) { return t.Key == Trim(written.Key); });
            if (it == tastings.end()) {
                LastError = kTastingGone;
                return;
            }
            written.Key = it->Key;
            written.Entered = it->Entered;
            // What the dialog does not show stays as it was.
            if (written.MovementKey.empty())
                written.MovementKey = it->MovementKey;
            if (written.Origin.empty())
                written.Origin = it->Origin;
            if (written.EnteredBy.empty())
                written.EnteredBy = it->EnteredBy;
            // Another computer changed this tasting since History read it: the two edits merge.
            if (const auto base = m_tastingBase.find(it->Key);
                Shared() && base != m_tastingBase.end() && !(base->second == *it) &&
                !MergeTasting(written, base->second, *it, written))
                return;
            *it = written;
            steps.push_back(
                [written](TWineHistoryWriter& w, FbTransaction& t) { w.UpdateTasting(t, written); });
        }
        ShowTastingInWine(*LatestTasting(tastings), saved);
    } catch (const std::exception& e) {
        LastError = e.what();
        return;
    }
    SaveWithHistory(saved, std::move(steps));
}

void TWineDataModule::DeleteTastingOnce(const std::string& key) {
    if (!HistoryReady())
        return;
    TSteps steps;
    TWineCls saved;
    try {
        LoadWine(saved);
        std::vector<TTasting> tastings = m_history.Read(WinesIBTransaction.Handle(), saved.ID).Tastings;
        const auto it = std::find_if(tastings.begin(), tastings.end(),
                                     [&](const TTasting& t) { return t.Key == Trim(key); });
        if (it == tastings.end()) {
            LastError = kTastingGone;
            return;
        }
        const std::string gone = it->Key;
        tastings.erase(it);
        // With no tasting left the sheet empties too: else it would come back as the first tasting.
        const TTasting* latest = LatestTasting(tastings);
        ShowTastingInWine(latest ? *latest : TTasting{}, saved);
        steps.push_back([gone](TWineHistoryWriter& w, FbTransaction& t) { w.DeleteTasting(t, gone); });
    } catch (const std::exception& e) {
        LastError = e.what();
        return;
    }
    SaveWithHistory(saved, std::move(steps));
}

void TWineDataModule::DeleteMovementOnce(const std::string& key) {
    if (!HistoryReady())
        return;
    TSteps steps;
    TWineCls saved;
    try {
        LoadWine(saved);
        const std::string id = Trim(saved.ID);
        const std::vector<TMovement> movements = m_history.Read(WinesIBTransaction.Handle(), id).Movements;
        const auto it = std::find_if(movements.begin(), movements.end(),
                                     [&](const TMovement& m) { return m.Key == Trim(key); });
        if (it == movements.end()) {
            LastError = kMovementGone;
            return;
        }
        int64_t left = 0;
        const TMovement* bought = nullptr;
        for (const TMovement& m : movements)
            if (&m != &*it) {
                left += m.Count;
                // Newest first: the first "Bought" left is the latest purchase.
                if (!bought && m.Kind == kBought)
                    bought = &m;
            }
        if (left < 0) {
            LastError = kBelowZero;
            return;
        }
        saved.Bottles = std::to_string(left);
        if (it->Kind == kBought && bought)
            ShowPurchaseInWine(*bought, saved);
        const std::string gone = it->Key;
        steps.push_back(
            [id, gone](TWineHistoryWriter& w, FbTransaction& t) { w.DeleteMovement(t, id, gone); });
    } catch (const std::exception& e) {
        LastError = e.what();
        return;
    }
    SaveWithHistory(saved, std::move(steps));
}

bool TWineDataModule::DeleteWineOnce(std::string& reasons) {
    ++m_journalWrites;
    const std::string id = WinesCDS.FieldByName("ID")->AsString();
    // Kept before the row goes, as one copy of its bytes: the cellar's values are only in the
    // cache's row, and a delete should not pay for reading every field of it.
    TDeleted deleted{WinesCDS.CurrentRowImage(), {}};
    bool picturesRead = true;
    std::vector<TWinePicture> pictures;
    try {
        pictures = WinePictures(id);
    } catch (const std::exception&) {
        picturesRead = false;
    }
    // A wine read to have no links has none to remove.
    m_deleteUnlinks = !picturesRead || !pictures.empty();
    // An identical wine left behind keeps the history; else it goes with the wine and is kept for
    // Undo Delete.
    if (HistoryAvailable() && WinesWithId(id) == 1) {
        deleted.History = m_history.Read(WinesIBTransaction.Handle(), id);
        if (!deleted.History.Tastings.empty() || !deleted.History.Movements.empty())
            m_history.Queue(id, {[id](TWineHistoryWriter& w, FbTransaction& t) { w.DeleteUnshared(t, id); }});
    }
    WinesCDS.Delete();
    const bool refused = WinesCDS.ApplyUpdates(-1) != 0;
    m_history.Drop();
    m_deleteUnlinks = true;
    if (refused) {
        // The cache has put the row back; keep it the one the user is looking at, and pass on the
        // database's reason.
        WinesCDS.Locate("ID", id, loCaseInsensitive);
        reasons.clear();
        for (const std::string& reason : WinesCDS.ApplyErrors())
            reasons += (reasons.empty() ? "" : " ") + reason;
        return false;
    }
    m_deleted.push_back(std::move(deleted));
    m_deletedPictures.push_back(std::move(pictures));
    return true;
}

void TWineDataModule::UndoDeleteOnce() {
    if (m_deleted.empty()) {
        LastError = kNothingToUndelete;
        return;
    }
    TWineCls wine = *NextUndelete();
    const TWineHistory& history = m_deleted.back().History;
    TSteps steps;
    // The bottles are the history's: an identical wine may have changed them since the row was
    // read, or the row kept for the undo held them as an identical wine's older copy.
    if (HistoryAvailable()) {
        try {
            int64_t sum = 0;
            for (const TMovement& m : history.Movements)
                sum += m.Count;
            if (!history.Movements.empty())
                wine.Bottles = std::to_string(sum);
            else if (const TBottleState state = m_history.State(WinesIBTransaction.Handle(), wine.ID);
                     state.Movements > 0)
                wine.Bottles = std::to_string(state.Sum);
        } catch (const std::exception& e) {
            LastError = e.what();
            return;
        }
    }
    // Oldest first, with their own keys and order: the history reads as it did.
    for (auto t = history.Tastings.rbegin(); t != history.Tastings.rend(); ++t)
        steps.push_back(Insert(*t));
    for (auto m = history.Movements.rbegin(); m != history.Movements.rend(); ++m)
        steps.push_back(Insert(*m));
    WinesCDS.Append();
    m_restoredPictures = m_deletedPictures.back();
    SaveWithHistory(wine, std::move(steps));
    m_restoredPictures.clear();
    if (!LastError.empty())
        return;
    m_deleted.pop_back();
    m_deletedPictures.pop_back();
    // The appended row is current unless a filter hides it; identical wines share the ID, and
    // then the one that came back is as good as its twin.
    if (Trim(WinesCDSID->AsString()) != wine.ID)
        WinesCDS.Locate("ID", wine.ID, 0);
}
