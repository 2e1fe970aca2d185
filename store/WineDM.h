#pragma once

#include "platform/core/Component.h"
#include "platform/core/Exceptions.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSetProvider.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBTable.h"
#include "store/WineCellar.h"
#include "store/WineChanges.h"
#include "store/WineCls.h"
#include "store/WineExport.h"
#include "store/WineHistory.h"
#include "store/WineHistoryWriter.h"
#include "store/WineImport.h"
#include "store/WinePictures.h"
#include "store/WineSelection.h"
#include "store/WineSharing.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TWineField;
class FbEventListener;
class FbWatchdog;

/// The whole way from the wine database file to the screen: connection, transaction, reader of the
/// table WINES, provider, the cache of every row (WinesCDS) and the data source the main window
/// binds to (WinesDS), with the operations on the cache's current row.
class TWineDataModule : public TComponent {
public:
    /// Loads the database client library: raises ELibraryError when it cannot be loaded.
    TWineDataModule();
    ~TWineDataModule() override;

    // Declared in this order so that they are torn down in reverse: the transaction commits while
    // its connection is still attached.
    TIBDatabase WinesIBDatabase;
    TIBTransaction WinesIBTransaction;
    TIBTable WinesIBTable;
    TDataSetProvider WinesProvider;
    TClientDataSet WinesCDS;
    TDataSource WinesDS;

    // The persistent fields of WinesCDS that the program reaches by themselves; every column of
    // WINES has one, named "WinesCDS" + the column's name.
    TStringField* WinesCDSID;
    TStringField* WinesCDSWINE;
    TStringField* WinesCDSVINEYARD;
    TStringField* WinesCDSREGION;
    TStringField* WinesCDSCOLOUR;
    TStringField* WinesCDSSUPPLIER;
    TMemoField* WinesCDSNOTES;

    /// Message of the last failed stage of the last save; empty when it went through.
    std::string LastError;

    /// The account Connect attaches with; the user defaults to SYSDBA, the password to empty.
    void SetLogin(const std::string& user, const std::string& password);

    /// Opens the database at `path` and fills the cache ordered by name. Never raises: false on any
    /// failure, leaving open whatever was opened, with the failure (stage "Connect") in LastFailure.
    bool Connect(const std::string& path);
    /// The failure of the last Connect, or of the reading again after the last import (stage
    /// "Reload"); nullptr when it went through. The saves report through LastError.
    const Exception* LastFailure() const { return m_lastFailure ? &*m_lastFailure : nullptr; }
    /// Told while Connect reads the wines how many it has read so far (every
    /// WinesCDS.LoadProgressStep wines). Returning false abandons the connection: Connect returns
    /// false with LoadAbandoned set and the cache closed.
    std::function<bool(int64_t winesRead)> OnLoadProgress;
    /// The last Connect stopped because OnLoadProgress asked it to.
    bool LoadAbandoned() const { return m_loadAbandoned; }
    /// How many wines the connected database holds, counted by the database (a progress total).
    int64_t WineCount() { return WinesIBTable.RecordCount(); }
    /// Why the connected journal has no cellar (a read-only journal, a user without the right to
    /// add the table or a column): the cellar's values then read empty and are not written.
    /// nullptr when it has.
    const Exception* CellarFailure() const { return m_cellarFailure ? &*m_cellarFailure : nullptr; }
    bool CellarAvailable() const { return WinesCDS.Active() && !m_cellarFailure; }
    /// Why the connected journal keeps no history (TASTINGS and CELLAR_LOG missing and not to be
    /// made, or no cellar): the history operations then write nothing and say so in LastError, and
    /// the saves work as without it. nullptr when it keeps one.
    const Exception* HistoryFailure() const { return m_historyFailure ? &*m_historyFailure : nullptr; }
    bool HistoryAvailable() const { return WinesCDS.Active() && !m_historyFailure; }
    /// How many saves, deletes and imports this run has sent to the journal: what was read from it
    /// at one count still holds while the count stays.
    uint64_t JournalWrites() const { return m_journalWrites; }
    /// Why the connected journal has no index on WINES.ID (a journal that may not be changed):
    /// every save then reads the whole table. nullptr when it has.
    const Exception* IndexFailure() const { return m_indexFailure ? &*m_indexFailure : nullptr; }
    /// How many wines of the journal share `id` (identical wines share one cellar row).
    int WinesWithId(const std::string& id);
    /// The bottles of the wines shown.
    int64_t ShownBottles();
    /// Makes a new, empty journal file at `path` for Connect to open; raises when it cannot.
    void CreateJournal(const std::string& path);
    /// The last Connect failed because a server refused the user name and password (an empty
    /// password too); another login may get in. The embedded engine checks no login.
    bool LoginRefused() const { return m_loginRefused; }

    /// Copies the current row into `wine` (texts trimmed, an empty date as 0); IsNew is untouched.
    void LoadWine(TWineCls& wine) const;
    /// The values the visible rows hold in the field `fieldName` (trimmed, none empty), the most
    /// used first; none while the cache is closed. Does not move the current row.
    std::vector<std::string> HeldValues(const std::string& fieldName);
    /// Appends a row and saves `wine` into it; only the append may raise. Its bottles open its
    /// history: bought ones when it shows a purchase, else counted ones.
    void AddWine(const TWineCls& wine);
    /// Saves `wine` into the current row. With no row to show, writes nothing and says so in
    /// LastError. A Bottles other than the row's records the difference to the journal's count as
    /// "Counted" (after the opening movement of a count that has none; below 0 refused), and a
    /// tasting sheet other than the row's is written into the latest tasting when there is one.
    void UpdateWine(const TWineCls& wine);
    /// Deletes the current row from the cache and from the database, with its tastings and
    /// movements unless an identical wine (same ID) keeps them; raises on any failure, including a
    /// deletion the database refuses. The deleted wine and its history are kept for UndoDelete. Its
    /// pictures' links go with it unless an identical wine holds them; the pictures stay kept.
    void DeleteWine();
    /// How many of this run's deletions UndoDelete can still bring back, the last one first.
    int UndoableDeletes() const { return static_cast<int>(m_deleted.size()); }
    /// The wine UndoDelete brings back next; none when there is none.
    std::optional<TWineCls> NextUndelete() const;
    /// Adds the wine deleted last back as AddWine does, with its ID, its cellar values, its pictures
    /// and the history its delete removed (in the same transaction), and makes it current (when the
    /// list's filters let it show). A failed save says why in LastError and keeps the wine for
    /// another try; with nothing to bring back, LastError says so.
    void UndoDelete();
    /// Writes to the database a notes edit that the bound memo posted into the cache (posting one
    /// still being typed first). Raises EDatabaseError with the database's reason when it is
    /// refused; the cache then shows the stored notes again.
    void SaveNotes();
    /// The cache holds a posted change that no apply has written yet.
    bool HasUnsavedEdit() const;
    /// Called whenever a bound control may have posted a change: rows moved, the data changed or
    /// an edit began or ended. The window defers SaveNotes until the event that caused it is over
    /// (a command applies its own changes within that event).
    std::function<void()> OnCacheChanged;

    /// The tastings and bottle movements of the wine `id`, newest first, read from the journal when
    /// asked (never at load). Raises when the journal cannot be read.
    TWineHistory History(const std::string& id);
    /// Saves `wine` into the current row as UpdateWine does, as a bottle drunk: `wine` holds the
    /// editor's values, its Bottles one fewer than the row's and its latest-tasting columns the new
    /// tasting's. Writes the tasting (`tasting` adds its notes, occasion and taster; its sheet is
    /// `wine`'s), a "Drunk" movement of -1 it came from, and the wine's row, all in one transaction:
    /// all or nothing, reported through LastError. Refused without a bottle on hand or with a date
    /// outside 1900-2100; a sheet WINES held before its first tasting is kept first as a tasting of
    /// its own. Without a history it saves `wine` as UpdateWine does.
    void DrinkBottle(const TWineCls& wine, const TTasting& tasting = {});
    /// Records `bought` (Count > 0) for the current wine as a "Bought" movement and adds its bottles;
    /// the wine's PURCHASED, PRICE and SUPPLIER then show this purchase when it is the latest. One
    /// transaction; reported through LastError.
    void AddBottles(const TMovement& bought);
    /// Writes `tasting` of the current wine: a new one when its Key is empty, else the one of that
    /// key. The wine's latest-tasting columns follow its latest tasting. Reported through LastError.
    void SaveTasting(const TTasting& tasting);
    /// Deletes the tasting `key` of the current wine; the latest-tasting columns follow.
    void DeleteTasting(const std::string& key);
    /// Deletes the movement `key` of the current wine; the bottles on hand follow (never below 0:
    /// refused with a message in LastError).
    void DeleteMovement(const std::string& key);
    /// The value of the bottles shown: each wine's bottles times its cellar value per bottle, else
    /// its price (the latest purchase's); wines whose texts hold no number count nothing.
    double ShownValue();

    /// Makes current the first visible row whose name, vineyard, notes, region or supplier
    /// contains `text` (A-Z case folded); when none does, the current row stays current.
    void QuickSearch(const std::string& text) { m_selection->QuickSearch(text); }
    /// Shows only the wines of one type (wtNone: every wine); the first of them becomes current.
    void FilterByType(TWineType wineType) { m_selection->FilterByType(wineType); }

    /// Orders the list by the column of WINES of that name (sorted as the field table says), rows
    /// with equal values by name; None, an empty or an unknown name: by name. Descending by "WINE"
    /// is the name order reversed. The current wine stays current.
    void SortBy(const std::string& column, TSortDirection direction) {
        m_selection->SortBy(column, direction);
    }
    const std::string& SortColumn() const { return m_selection->SortColumn(); }
    TSortDirection SortDirection() const { return m_selection->SortDirection(); }
    /// Shows only the wines that hold every word of `text` in one of their free texts (see
    /// the field table), without regard to case and accents, beside the type filter and the wine
    /// filter. The current wine stays current while it shows.
    void FindWines(const std::string& text) { m_selection->FindWines(text); }
    /// Readies the free texts for FindWines for at most `budget`; true while some remain (idle
    /// work after a load).
    bool PrepareFind(std::chrono::milliseconds budget) { return m_selection->PrepareFind(budget); }
    bool FindReady() const { return m_selection->FindReady(); }
    void SetWineFilter(const TWineFilter& filter) { m_selection->SetWineFilter(filter); }
    const TWineFilter& WineFilter() const { return m_selection->WineFilter(); }
    /// Ends the type filter, the find text and the wine filter: every wine shows.
    void ClearFilter() { m_selection->ClearFilter(); }
    /// Wines shown and wines in the journal.
    int ShownCount() const { return WinesCDS.RecordCount(); }
    int TotalCount() const { return WinesCDS.TotalCount(); }
    /// The journal's values of a column (for choosing among them), each once, sorted.
    std::vector<std::string> ColumnValues(const std::string& column) const;

private:
    /// Writes the fields, posts and applies; never raises, reports through LastError.
    void SaveWine(const TWineCls& wine);
    void SetField(const TWineField& field, const TWineCls& wine);
    /// The cache's field of an entry of WineFields().
    TField* CacheField(const TWineField& wineField) const;
    std::vector<TField*> m_fieldOf;
    /// Reads CELLAR beside the wines only where the journal has one that holds a row.
    void ChooseCellarJoin();

    /// One of this run's deletions: the row as the cache kept it (CurrentRowImage) and the history
    /// its delete removed (none while an identical wine kept it).
    struct TDeleted {
        std::string Image;
        TWineHistory History;
    };
    /// This run's deletions, the last one last.
    std::vector<TDeleted> m_deleted;
    TWineHistoryWriter m_history;
    uint64_t m_journalWrites = 0;
    std::unique_ptr<FbStatement> m_winesWithId;
    uint64_t m_winesWithIdOf = 0; ///< the attachment's Generation()
    std::optional<Exception> m_historyFailure;
    /// Saves `wine` as SaveWine does with `steps` written in the same change; when the save
    /// changes no row, the steps run by themselves in the run's transaction. Reports through
    /// LastError.
    void SaveWithHistory(const TWineCls& wine, std::vector<TWineHistoryWriter::TStep> steps);
    /// A current wine and a history to write; else false with LastError saying which is missing.
    bool HistoryReady();
    std::unique_ptr<TDataLink> m_cacheWatch;
    TCellarWriter m_cellarWriter;
    std::string m_user = "SYSDBA";
    std::string m_password;
    bool m_loginRefused = false;
    bool m_loadAbandoned = false;
    /// Which wines show and in what order; made once the cache has its fields.
    std::unique_ptr<TWineSelection> m_selection;
    std::optional<Exception> m_lastFailure;
    std::optional<Exception> m_indexFailure;
    std::optional<Exception> m_cellarFailure;
    void KeepFailure(const std::string& stage, const std::string& reason);
    /// KeepFailure for a failure of a call to a shared journal's server: a lost server is marked
    /// and said as such.
    void KeepServerFailure(const std::string& stage, const std::exception& e);

public:
    /// Imports the wines of a CSV file into the open journal inside the run's transaction, all or
    /// nothing: a notes edit still pending is saved first, and a savepoint undoes the whole import
    /// when it fails or `progress` cancels it (EImportCancelled), which raises. Durable once it
    /// returns; the cache then reads every row again (the type filter in force stays), and when
    /// that fails LastFailure says why.
    TImportSummary ImportWines(const std::string& file, const TImportProgress& progress);
    /// Writes every wine of the journal to `file`, a notes edit still pending included; the count.
    /// `file` is replaced only by a complete export, and never when it is the journal itself.
    uint64_t ExportWines(const std::string& file, TExportFormat format, const TExportOptions& options = {});

    // The label pictures kept in the journal (WineDMPictures.cpp). Every AddWine and UpdateWine
    // keeps the file IMAGE names as the wine's front label, in the save's transaction: a file of
    // other bytes than the kept copy becomes the kept copy, an emptied IMAGE removes it, a missing
    // file leaves the kept copy as it is.

    /// Picture files the next AddWine or UpdateWine keeps with its wine beside IMAGE's (the back
    /// label); one for the front label stands instead of IMAGE's file. Cleared by that save.
    void SetPictureFiles(std::vector<TPictureFile> files) { m_pictureFiles = std::move(files); }
    /// What the last AddWine, UpdateWine or UndoDelete did with the wine's picture files (the front
    /// label's first): a scaled-down copy's or a refused file's Message is for the user.
    const std::vector<TKeepResult>& LastPictureResults() const { return m_pictureResults; }
    /// The pictures kept for the wine `id`, front label first; read when asked. None while the
    /// journal keeps no pictures.
    std::vector<TWinePicture> WinePictures(const std::string& id);
    /// The bytes of the kept picture `pictureId` (LoadPictureBytes shows them); none when the
    /// journal does not hold it.
    std::optional<std::string> PictureBytes(const std::string& pictureId);
    /// Keeps in the journal the file each wine's IMAGE names (File > Keep Pictures in the
    /// Journal...), in the run's transaction under a savepoint; what was copied before a cancel
    /// stays. Durable once it returns; raises, keeping nothing, when the database refuses.
    TPictureCopySummary KeepImagePictures(const TPictureProgress& progress = {});
    /// Brings in the pictures a CSV export with pictures names (its PICTURE and BACK_PICTURE
    /// columns, files in `dir`) for the wines of that file the journal holds; as KeepImagePictures.
    TPictureCopySummary ImportCsvPictures(const std::string& csvFile, const std::string& dir);
    /// Why the connected journal keeps no pictures (a journal that may not be changed): pictures
    /// are then neither kept nor read. nullptr when it does.
    const Exception* PicturesFailure() const { return m_picturesFailure ? &*m_picturesFailure : nullptr; }

    /// The journal is on a server ("host:path"): others may change it while it is open.
    bool Shared() const;
    /// Called on the listener's own thread each time a save of another window on the journal
    /// committed (and once when the listener lost the server); the receiver hands it over to the
    /// window's thread, which calls TakeJournalChanges. Set it before Connect.
    std::function<void()> OnJournalChanged;
    /// Takes in what others committed since the last call (CHANGES): wines changed or added are
    /// read again by their ID, wines deleted leave; the current wine, the order, the filter and the
    /// find stay. A wine being edited here waits for the next call (Waiting). Never raises: a
    /// failure (stage "Changes") is in LastFailure, a lost server in ServerLost.
    TRemoteChanges TakeJournalChanges();
    /// Reads every wine again (Refresh, F5), also what other programs changed, which write no
    /// CHANGES; the current wine, order, filter and find stay. Never raises: false with the failure
    /// (stage "Refresh") in LastFailure.
    bool Refresh();
    /// Asked when a save meets a field that this user and another both changed; without one, the
    /// user's own value is kept.
    TConflictHandler OnConflict;
    /// The conflicts the last save met, as they were resolved; empty when it met none.
    const std::vector<TFieldConflict>& LastConflicts() const { return m_lastConflicts; }
    /// The last save found its wine deleted on the server by another computer: it wrote nothing,
    /// and LastError says so. AddWine of the same record (its ID kept) adds the wine back.
    bool SavedWineDeleted() const { return m_savedWineDeleted; }
    /// The server of a shared journal did not answer (gone mid-call, or silent for ServerTimeout):
    /// the failed save's LastError reads "The journal server 'host' cannot be reached: <reason>;
    /// your change was not saved." Saves fail at once until Reconnect.
    bool ServerLost() const { return m_serverLost; }
    /// Attaches again after a lost server with the same login, keeping the cache, and takes in what
    /// changed meanwhile. False, with the failure (stage "Reconnect") in LastFailure, while the
    /// server still cannot be reached.
    bool Reconnect();
    /// The longest a call waits for a silent server, and an attach for a server to answer.
    std::chrono::milliseconds ServerTimeout{10000};
    /// The journal's name for this run's user (the server's CURRENT_USER); empty until connected.
    const std::string& JournalUser() const { return m_journalUser; }

private:
    std::vector<TFieldConflict> m_lastConflicts;
    bool m_savedWineDeleted = false;
    bool m_serverLost = false;
    std::string m_journalUser;

    // The sharing's own state (WineDMSharing.cpp).
    TChangeLog m_changes;
    std::optional<Exception> m_changesFailure;
    TChangeCursor m_changeCursor;
    /// The highest number of CHANGES when the wines were read: rows up to it are read again
    /// quietly, in case a save was still running then.
    int64_t m_quietUpTo = 0;
    /// Per wine ID, the highest number of CHANGES its row in the cache was read after.
    std::map<std::string, int64_t> m_reflected;
    /// Wines whose changes came while their rows were being edited: read again at the next call.
    std::map<std::string, TReadChange> m_waiting;
    /// This run's attachments (CURRENT_CONNECTION), the current one last: their rows are its own.
    std::vector<int64_t> m_ownConnections;
    std::unique_ptr<FbEventListener> m_listener;
    std::unique_ptr<FbWatchdog> m_watchdog;
    int m_serverCalls = 0; ///< how deep the calls that armed the watchdog are nested
    std::string m_lostReason;
    /// The last try of a save was refused because another computer changed its wine first.
    bool m_saveConflict = false;
    /// The newest row of CHANGES the running save checks from; -1: no check (a wine added).
    int64_t m_checkAfter = -1;
    /// The newest row of CHANGES of the wine a save read again (who changed it, and when).
    TJournalChange m_newestChange;
    /// Sees in the last apply's refusals, or in a step's failure, another computer's change first.
    void NoteApplyConflict();
    /// The tastings as History() last read them, by key: what a tasting edit started from.
    std::map<std::string, TTasting> m_tastingBase;

    /// Connect's part on a shared journal (transaction and attach parameters before the attach).
    void PrepareSharing(const std::string& path);
    /// After the attach: CHANGES made or upgraded, the cursor, the user, the listener.
    void StartSharing();
    void StartListener();
    /// The AfterChange step that writes CHANGES (shared journals only); raises to refuse a change
    /// whose wine another computer changed since it was read.
    void WriteChangeRows(const std::vector<TDeltaField>& fields, const TDeltaRecord& change,
                         FbTransaction& tra);
    /// The row of CHANGES for history steps that ran by themselves.
    void WriteAloneChangeRows(const std::string& wineId);
    int64_t CheckAfter(const std::string& wineId) const;
    /// Whether the connection is gone: the watchdog fired or a probe fails; `reason` then says why.
    bool ConnectionLost(std::string& reason);
    /// Another save holds or changed the row first: a shared save tries again.
    static bool IsRowConflict(const std::exception& e);
    void MarkLost(const std::string& reason);
    /// MarkLost when the last failure was the server's (ConnectionLost); true then.
    bool MarkIfLost();
    std::string LostText() const;
    /// Runs one kind of save on a shared journal: refused saves are tried again (3 times) after the
    /// wine is read again, `mine` merged with what the server holds; `once` saves one try.
    void SaveShared(const TWineCls* mine, const std::function<void(const TWineCls* merged)>& once);
    /// Reads the current wine again by its ID; false, with LastError said, when it is gone.
    bool ReadWineAgain(const std::string& id);
    /// Merges `mine` (changed from `base`) with `theirs` into `merged`; false when the handler
    /// cancelled (LastError said).
    bool MergeWine(const TWineCls& mine, const TWineCls& base, const TWineCls& theirs, TWineCls& merged);
    /// Merges a tasting edited here (`mine`) with the server's (`theirs`) from `base`; false on cancel.
    bool MergeTasting(const TTasting& mine, const TTasting& base, const TTasting& theirs, TTasting& merged);
    bool AskConflicts(std::vector<TFieldConflict>& conflicts, const std::string& wineId);
    /// The saves' bodies, one try each.
    void UpdateWineOnce(const TWineCls& wine);
    void DrinkBottleOnce(const TWineCls& wine, const TTasting& tasting);
    void AddBottlesOnce(const TMovement& bought);
    void SaveTastingOnce(const TTasting& tasting);
    void DeleteTastingOnce(const std::string& key);
    void DeleteMovementOnce(const std::string& key);
    /// Deletes the current row; false when refused, with the database's reasons.
    bool DeleteWineOnce(std::string& reasons);
    void SaveNotesOnce();
    void AddWineOnce(const TWineCls& wine);
    void UndoDeleteOnce();
    /// The limit of a call to the server, armed while one runs (nested calls arm once).
    class TServerCall {
    public:
        explicit TServerCall(TWineDataModule& dm);
        ~TServerCall();
        TServerCall(const TServerCall&) = delete;
        TServerCall& operator=(const TServerCall&) = delete;

    private:
        TWineDataModule& m_dm;
        bool m_counted = false;
    };
    /// Within a TServerCall, the span that waits for the user (a conflict asked): not the server's.
    class TUserPause {
    public:
        explicit TUserPause(TWineDataModule& dm);
        ~TUserPause();
        TUserPause(const TUserPause&) = delete;
        TUserPause& operator=(const TUserPause&) = delete;

    private:
        TWineDataModule& m_dm;
        bool m_paused = false;
    };

    /// Connect's step: the picture tables made or upgraded, or the reason they are not.
    void PreparePictures();
    /// The AfterChange part of the pictures: a deleted wine's links go, the saved wine's are written.
    void WritePictureChange(const std::vector<TDeltaField>& fields, const TDeltaRecord& change,
                            FbTransaction& tra);
    /// The saved wine's pictures (IMAGE's file, the files set, a deleted wine's links brought back).
    void WriteWinePictures(const std::string& id, const std::string& image, FbTransaction& tra);
    /// Whether the delete being applied removes the wine's picture links (false: it was read to
    /// have none). Links that cannot be read are removed, and Undo Delete then brings back none.
    bool m_deleteUnlinks = true;
    /// Around SaveWine: which wine's pictures the save writes, and writing them in a savepoint of
    /// their own when the save changed no row.
    void BeginPictureSave(const TWineCls& wine);
    void EndPictureSave(const TWineCls& wine);
    /// The picture store of the run's attachment, its statements kept between saves.
    TPictureStore& PictureStore(FbTransaction& tra);
    /// Whether the columns WINES shows of the history are written as two whole groups.
    void WriteShownHistoryWhole(bool whole);
    std::unique_ptr<TPictureStore> m_pictureStore;
    uint64_t m_pictureStoreOf = 0; ///< the attachment's Generation()
    const FbTransaction* m_pictureStoreTra = nullptr;
    /// Runs `step` in the run's transaction under a savepoint, durable when it returns.
    template <class Step> auto InPictureSavepoint(Step step);
    std::vector<TPictureFile> m_pictureFiles;
    std::vector<TKeepResult> m_pictureResults;
    std::string m_pictureWineId; ///< of the save under way; empty outside SaveWine
    bool m_picturesWritten = false;
    std::optional<Exception> m_picturesFailure;
    /// The links of each of m_deleted's wines, and those UndoDelete brings back with the next save.
    std::vector<std::vector<TWinePicture>> m_deletedPictures;
    std::vector<TWinePicture> m_restoredPictures;
};

// A journal shared on a server (WineDMSharing.cpp). Every save on a shared journal writes a row of
// CHANGES per table it changed and posts kJournalChangedEvent, in its own transaction; before it
// writes, it reads the wine again when another computer changed it since it was read, keeps what
// only the other changed, asks OnConflict about a field both changed, and never shows the engine's
// update conflict. An embedded journal writes no CHANGES and listens for nothing.
class TWineDataModule;

/// The program-wide data module, created at start-up.
extern TWineDataModule* WineDataModule;
