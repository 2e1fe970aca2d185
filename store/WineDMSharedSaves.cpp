// The saves of the data module on a shared journal: a save refused because another computer
// changed its wine first reads the wine again, merges, and tries again.

#include "platform/core/SysUtils.h"
#include "store/WineDM.h"
#include "store/WineFields.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace {
const char* const kWineDeletedElsewhere =
    "This wine was deleted on another computer; your change was not saved.";
const char* const kWineHiddenElsewhere =
    "This wine was changed on another computer and no longer shows in the list; your change was not saved.";
const char* const kSaveCancelled =
    "The save was cancelled: the wine was changed on another computer. Your values are kept for another try.";
const char* const kChangedAgain =
    "The wine kept changing on another computer; your change was not saved. Please try again.";
// Tries of one save after its first, each after reading the wine again.
constexpr int kRetries = 3;
std::optional<int64_t> Count(const std::string& text) {
    const std::string t = Trim(text);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty())
        return 0;
    if (error != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return value;
}

std::string DateText(TDateTime value) {
    if (value == 0)
        return "";
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    return text;
}
// Before another try: saves that met on one wine part for a moment, each for its own while, so that
// they do not meet again at once.
void PauseBeforeRetry(int attempt) {
    static thread_local std::minstd_rand draw(std::random_device{}());
    std::uniform_int_distribution<int> ms(0, 8 << attempt);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms(draw)));
}

// A field both changed, to be asked about.
TFieldConflict Conflict(const TWineField* field, std::string yours, std::string theirs) {
    TFieldConflict conflict;
    conflict.Field = field;
    conflict.Caption = field->Caption;
    conflict.Yours = std::move(yours);
    conflict.Theirs = std::move(theirs);
    return conflict;
}
} // namespace

bool TWineDataModule::ReadWineAgain(const std::string& id) {
    FbTransaction& tra = WinesIBTransaction.Handle();
    // Read before the wine: every change numbered up to it is in what the wine reads.
    m_newestChange = m_changes.Ready() && !m_changesFailure ? m_changes.Newest(tra, id) : TJournalChange{};
    const TClientDataSet::TRefreshResult read = WinesCDS.RefreshKey("ID", id);
    m_history.ForgetTastings(id);
    ++m_journalWrites;
    if (!read.Deferred)
        m_reflected[id] = std::max(m_reflected[id], m_newestChange.Seq);
    if (WinesCDS.RecordCount() > 0 && Trim(WinesCDSID->AsString()) == id)
        return true;
    if (WinesCDS.Locate("ID", id, 0))
        return true;
    m_savedWineDeleted = read.Removed > 0 && read.Added == 0 && read.Changed == 0;
    LastError = m_savedWineDeleted ? kWineDeletedElsewhere : kWineHiddenElsewhere;
    return false;
}

bool TWineDataModule::AskConflicts(std::vector<TFieldConflict>& conflicts, const std::string& wineId) {
    if (m_newestChange.Seq == 0 || Trim(m_newestChange.WineID) != Trim(wineId))
        m_newestChange = m_changes.Ready() && !m_changesFailure
                             ? m_changes.Newest(WinesIBTransaction.Handle(), wineId)
                             : TJournalChange{};
    for (TFieldConflict& c : conflicts) {
        c.ChangedBy = m_newestChange.Who;
        c.ChangedAt = m_newestChange.When;
    }
    bool go = true;
    if (OnConflict) {
        // The user may think as long as they like: no server is silent meanwhile.
        TUserPause pause(*this);
        go = OnConflict(conflicts);
    }
    m_lastConflicts.insert(m_lastConflicts.end(), conflicts.begin(), conflicts.end());
    if (!go)
        LastError = kSaveCancelled;
    return go;
}

bool TWineDataModule::MergeWine(const TWineCls& mine, const TWineCls& base, const TWineCls& theirs,
                                TWineCls& merged) {
    merged = mine;
    std::vector<TFieldConflict> conflicts;
    for (const TWineField& f : WineFields()) {
        if (f.Text == &TWineCls::ID)
            continue;
        if (f.IsDate()) {
            const TDateTime y = DateOf(mine.*f.Date), b = DateOf(base.*f.Date), t = DateOf(theirs.*f.Date);
            if (y == b)
                merged.*f.Date = theirs.*f.Date;
            else if (t != b && t != y)
                conflicts.push_back(Conflict(&f, DateText(y), DateText(t)));
            continue;
        }
        const std::string y = Trim(mine.*f.Text), b = Trim(base.*f.Text), t = Trim(theirs.*f.Text);
        if (f.Text == &TWineCls::Bottles) {
            // A count: what this save took or added goes on top of the server's count.
            const auto yc = Count(y), bc = Count(b), tc = Count(t);
            if (yc && bc && tc) {
                merged.*f.Text = std::to_string(*tc + (*yc - *bc));
                continue;
            }
        }
        if (y == b)
            merged.*f.Text = t;
        else if (t != b && t != y)
            conflicts.push_back(Conflict(&f, y, t));
    }
    if (conflicts.empty())
        return true;
    if (!AskConflicts(conflicts, mine.ID.empty() ? base.ID : mine.ID))
        return false;
    for (const TFieldConflict& c : conflicts) {
        if (c.KeepYours)
            continue;
        if (c.Field->IsDate())
            merged.*c.Field->Date = theirs.*c.Field->Date;
        else
            merged.*c.Field->Text = theirs.*c.Field->Text;
    }
    return true;
}

bool TWineDataModule::MergeTasting(const TTasting& mine, const TTasting& base, const TTasting& theirs,
                                   TTasting& merged) {
    TTasting result = mine;
    std::vector<TFieldConflict> conflicts;
    for (const TWineField* f : TableFields(TWineTable::twTastings)) {
        if (f->TastingDate) {
            const TDateTime y = DateOf(mine.*f->TastingDate), b = DateOf(base.*f->TastingDate),
                            t = DateOf(theirs.*f->TastingDate);
            if (y == b)
                result.*f->TastingDate = theirs.*f->TastingDate;
            else if (t != b && t != y)
                conflicts.push_back(Conflict(f, DateText(y), DateText(t)));
        } else if (f->TastingText && f->TastingText != &TTasting::WineID &&
                   f->TastingText != &TTasting::EnteredBy) {
            const std::string y = Trim(mine.*f->TastingText), b = Trim(base.*f->TastingText),
                              t = Trim(theirs.*f->TastingText);
            if (y == b)
                result.*f->TastingText = theirs.*f->TastingText;
            else if (t != b && t != y)
                conflicts.push_back(Conflict(f, y, t));
        }
    }
    if (!conflicts.empty()) {
        if (!AskConflicts(conflicts, theirs.WineID))
            return false;
        for (const TFieldConflict& c : conflicts)
            if (!c.KeepYours) {
                if (c.Field->TastingDate)
                    result.*c.Field->TastingDate = theirs.*c.Field->TastingDate;
                else
                    result.*c.Field->TastingText = theirs.*c.Field->TastingText;
            }
    }
    merged = std::move(result);
    return true;
}

void TWineDataModule::SaveShared(const TWineCls* mine, const std::function<void(const TWineCls*)>& once) {
    m_lastConflicts.clear();
    m_savedWineDeleted = false;
    m_newestChange = {};
    if (m_serverLost) {
        LastError = LostText();
        return;
    }
    TServerCall call(*this);
    const bool hasRow = WinesCDS.Active() && WinesCDS.RecordCount() > 0;
    const std::string id = hasRow ? Trim(WinesCDSID->AsString()) : std::string();
    TWineCls base;
    if (hasRow)
        LoadWine(base);
    TWineCls merged = mine ? *mine : TWineCls{};
    try {
        for (int attempt = 0;; ++attempt) {
            m_saveConflict = false;
            m_history.TakeWritten();
            m_checkAfter = hasRow ? CheckAfter(id) : -1;
            once(mine ? &merged : nullptr);
            m_checkAfter = -1;
            if (!m_saveConflict || !hasRow)
                break;
            if (attempt == kRetries) {
                LastError = kChangedAgain;
                break;
            }
            LastError.clear();
            PauseBeforeRetry(attempt);
            if (!ReadWineAgain(id))
                return;
            if (mine) {
                TWineCls theirs;
                LoadWine(theirs);
                if (!MergeWine(*mine, base, theirs, merged))
                    return;
            }
        }
    } catch (const std::exception& e) {
        m_checkAfter = -1;
        if (!MarkIfLost())
            throw;
        LastError = LostText();
        return;
    }
    if (!LastError.empty() && MarkIfLost())
        LastError = LostText();
}

void TWineDataModule::UpdateWine(const TWineCls& wine) {
    if (!Shared())
        return UpdateWineOnce(wine);
    SaveShared(&wine, [this](const TWineCls* merged) { UpdateWineOnce(*merged); });
}

void TWineDataModule::DrinkBottle(const TWineCls& wine, const TTasting& tasting) {
    if (!Shared())
        return DrinkBottleOnce(wine, tasting);
    SaveShared(&wine, [this, &tasting](const TWineCls* merged) { DrinkBottleOnce(*merged, tasting); });
}

void TWineDataModule::AddBottles(const TMovement& bought) {
    if (!Shared())
        return AddBottlesOnce(bought);
    SaveShared(nullptr, [this, &bought](const TWineCls*) { AddBottlesOnce(bought); });
}

void TWineDataModule::SaveTasting(const TTasting& tasting) {
    if (!Shared())
        return SaveTastingOnce(tasting);
    SaveShared(nullptr, [this, &tasting](const TWineCls*) { SaveTastingOnce(tasting); });
    if (LastError.empty() && !Trim(tasting.Key).empty())
        m_tastingBase.erase(Trim(tasting.Key));
}

void TWineDataModule::DeleteTasting(const std::string& key) {
    if (!Shared())
        return DeleteTastingOnce(key);
    SaveShared(nullptr, [this, &key](const TWineCls*) { DeleteTastingOnce(key); });
}

void TWineDataModule::DeleteMovement(const std::string& key) {
    if (!Shared())
        return DeleteMovementOnce(key);
    SaveShared(nullptr, [this, &key](const TWineCls*) { DeleteMovementOnce(key); });
}

void TWineDataModule::AddWine(const TWineCls& wine) {
    if (!Shared())
        return AddWineOnce(wine);
    SaveShared(nullptr, [this, &wine](const TWineCls*) {
        m_checkAfter = -1;
        AddWineOnce(wine);
        // A new row is never tried again: a second try would add it twice.
        m_saveConflict = false;
    });
}

void TWineDataModule::UndoDelete() {
    if (!Shared())
        return UndoDeleteOnce();
    SaveShared(nullptr, [this](const TWineCls*) {
        m_checkAfter = -1;
        UndoDeleteOnce();
        m_saveConflict = false;
    });
}

void TWineDataModule::SaveNotes() {
    if (!Shared())
        return SaveNotesOnce();
    if (!WinesCDS.Active())
        return;
    WinesCDS.CheckBrowseMode();
    if (WinesCDS.ChangeCount() == 0)
        return;
    if (m_serverLost)
        throw EDatabaseError("The notes could not be saved", LostText(), ": ");
    TServerCall call(*this);
    TWineCls mine;
    LoadWine(mine);
    m_saveConflict = false;
    m_history.TakeWritten();
    m_checkAfter = CheckAfter(mine.ID);
    int refused = 0;
    try {
        refused = WinesCDS.ApplyUpdates(-1);
    } catch (const std::exception& e) {
        m_checkAfter = -1;
        if (MarkIfLost())
            throw EDatabaseError("The notes could not be saved", LostText(), ": ");
        throw;
    }
    m_checkAfter = -1;
    if (refused == 0)
        return;
    NoteApplyConflict();
    if (!m_saveConflict) {
        if (MarkIfLost())
            throw EDatabaseError("The notes could not be saved", LostText(), ": ");
        throw EDatabaseError("The notes could not be saved", WinesCDS.ApplyErrors().front(), ": ");
    }
    // The cache is back at the row as it was read: the notes go as an edit merged with the other's.
    SaveShared(&mine, [this](const TWineCls* merged) { SaveWine(*merged); });
    if (!LastError.empty())
        throw EDatabaseError("The notes could not be saved", LastError, ": ");
}

void TWineDataModule::DeleteWine() {
    std::string reasons;
    if (!Shared()) {
        if (!DeleteWineOnce(reasons))
            throw EDatabaseError("The wine could not be deleted.", reasons, " ");
        return;
    }
    m_lastConflicts.clear();
    m_savedWineDeleted = false;
    LastError.clear();
    if (m_serverLost)
        throw EDatabaseError("The wine could not be deleted.", LostText(), " ");
    TServerCall call(*this);
    const std::string id = Trim(WinesCDSID->AsString());
    for (int attempt = 0;; ++attempt) {
        m_saveConflict = false;
        m_history.TakeWritten();
        m_checkAfter = CheckAfter(id);
        bool deleted = false;
        try {
            deleted = DeleteWineOnce(reasons);
        } catch (const std::exception& e) {
            m_checkAfter = -1;
            if (MarkIfLost())
                throw EDatabaseError("The wine could not be deleted.", LostText(), " ");
            throw;
        }
        m_checkAfter = -1;
        if (deleted)
            return;
        NoteApplyConflict();
        if (!m_saveConflict)
            break;
        if (attempt == kRetries)
            throw EDatabaseError("The wine could not be deleted.", kChangedAgain, " ");
        PauseBeforeRetry(attempt);
        // Gone already: there is nothing left to delete.
        if (!ReadWineAgain(id))
            return;
    }
    if (MarkIfLost())
        throw EDatabaseError("The wine could not be deleted.", LostText(), " ");
    throw EDatabaseError("The wine could not be deleted.", reasons, " ");
}
