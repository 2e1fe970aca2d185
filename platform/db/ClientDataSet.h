#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Fields.h"
#include "platform/db/Packet.h"
#include "platform/db/RowSelection.h"
#include "platform/db/SortKind.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TDataSource;
struct TRowValue;

/// An opening that its progress handler abandoned.
class ELoadAbandoned : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

/// An in-memory cache of a provider's rows with persistent typed fields, an ordering index, an
/// expression filter, a cursor and a change log that ApplyUpdates hands to the provider.
///
/// Rows are kept compactly (one allocation per row, pad blanks not stored). "Visible rows" are the
/// rows in index order that pass the filter; RecNo counts them from 1.
class TClientDataSet {
public:
    TClientDataSet();
    ~TClientDataSet();
    TClientDataSet(const TClientDataSet&) = delete;
    TClientDataSet& operator=(const TClientDataSet&) = delete;

    std::string Name;
    std::string ProviderName;
    /// The provider behind ProviderName (the owner resolves the name).
    void SetProvider(IRecordProvider* provider) { m_provider = provider; }

    // --- fields -------------------------------------------------------------------------------
    /// Adds a persistent field (only while closed); the dataset owns it.
    template <class F> F* AddField(std::unique_ptr<F> field) {
        F* raw = field.get();
        AddFieldImpl(std::move(field));
        return raw;
    }
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    TField* Fields(int index) const { return m_fields[static_cast<size_t>(index)].get(); }
    /// Field of that name, ignoring case; nullptr when none.
    TField* FindField(std::string_view name) const;
    /// Field of that name, ignoring case; raises "Field 'x' not found".
    TField* FieldByName(std::string_view name) const;

    // --- state --------------------------------------------------------------------------------
    bool Active() const { return m_state != TDataSetState::dsInactive; }
    /// Opening asks the provider for every row in one packet and binds the fields to columns by
    /// name; raises when a field finds no column of a fitting type.
    void SetActive(bool value);
    void Open() { SetActive(true); }
    /// Told by an opening, every LoadProgressStep rows it has read, how many it has read so far;
    /// a handler may let the user's window live meanwhile. Returning false abandons the opening:
    /// it raises ELoadAbandoned and the dataset stays closed.
    std::function<bool(int64_t rowsRead)> OnLoadProgress;
    int LoadProgressStep = 4096;
    void Close() { SetActive(false); }
    TDataSetState State() const { return m_state; }
    /// A field value was written since Edit/Append.
    bool Modified() const { return m_modified; }

    // --- order and filter ---------------------------------------------------------------------
    /// Orders ascending by the named field (case-sensitive bytes); the current row stays current.
    void SetIndexFieldNames(const std::string& names);
    const std::string& Filter() const { return m_filter; }
    /// Expressions of the form  Field = 'text'  ('' for a quote), or empty for every row. On an
    /// open dataset with filtering on, the first passing row becomes current.
    void SetFilter(const std::string& filter);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool value);

    /// A field the user orders by, before the index fields.
    struct TSortField {
        const TField* field = nullptr;
        TSortKind kind = TSortKind::Natural;
        bool descending = false;
    };
    /// Orders by `fields`, rows with equal values in the index order; none: the index order alone.
    /// The current row stays current; rows posted later take their place in this order.
    void SetSortFields(const std::vector<TSortField>& fields);

    /// Shows only the rows that hold every word of `text` (blanks between words) in one of
    /// `fields`, without regard to case and accents (TextFold); an empty text shows every row. A
    /// text that extends the previous one looks only among the rows that one found. Applies beside
    /// the filter expression, filtered or not; the current row stays current while it shows, else
    /// the first row is.
    void SetFindText(const std::vector<const TField*>& fields, std::string_view text);
    /// Readies the texts of `fields` for SetFindText for at most `budget`, resuming where the last
    /// call stopped; true while some remain. For idle time after a load: the first keystroke of a
    /// find then reads the texts instead of folding every one of them.
    bool PrepareFind(const std::vector<const TField*>& fields, std::chrono::milliseconds budget);
    /// Whether the texts of `fields` are ready, so that SetFindText only reads them.
    bool FindPrepared(const std::vector<const TField*>& fields) const;
    /// Shows only the rows that meet every condition (fields by TField::Index()), beside the find
    /// text and the filter expression; the current row as for SetFindText.
    void SetConditions(std::vector<TValueCondition> conditions);
    /// Every row in the cache, whether it shows or not.
    int TotalCount() const;
    /// The values of `field` among every row, shown or not, without trailing blanks, each once,
    /// in byte order; empty values left out.
    std::vector<std::string> DistinctValues(const TField* field) const;

    // --- navigation ---------------------------------------------------------------------------
    int RecordCount() const; ///< visible rows
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecNo() const;        ///< 1-based current visible row; 0 when none or inserting
    void SetRecNo(int recNo); ///< makes that visible row current (clamped)
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    /// Makes current the first visible row whose `keyField` equals `value`; false when none.
    bool Locate(std::string_view keyField, const std::string& value, TLocateOptions options);

    // --- editing ------------------------------------------------------------------------------
    /// Starts a new empty row (not yet among the visible rows until it is posted).
    void Append();
    /// Nothing while editing or inserting; edits the current row; appends when no row shows.
    void Edit();
    /// Stores the edited row in the cache and the change log; it takes its place in the order
    /// and stays current.
    void Post();
    void Cancel();
    /// Removes the current row and logs the deletion; raises on an empty dataset.
    void Delete();
    /// Posts a pending edit (asking bound controls for their values first) or cancels an
    /// unmodified one; every cursor move does this first.
    void CheckBrowseMode();

    /// The first visible row (0-based) for which `matches` holds, or -1; a pending edit is posted
    /// first. `matches` gets the values of `fields` of one row as the cache keeps them: no pad
    /// blanks, empty for NULL and for dates. Every row may be tested, in no particular order.
    int FindVisible(const std::vector<const TField*>& fields,
                    const std::function<bool(const std::string_view* values)>& matches);

    /// The first visible row (0-based) in which one of `fields` contains `text`, or -1: a search
    /// that reads the rows where they lie, in the order they lie in memory. The letters A
    /// to Z match either case, every other byte only itself; a value reads as AsString gives it
    /// (a fixed-char text padded with blanks), NULLs and dates as empty; an empty `text` matches
    /// nothing. A pending edit is posted first.
    int FindText(const std::vector<const TField*>& fields, std::string_view text);

    /// Calls `visit(values)` for every visible row, in no particular order, `values` holding the values of
    /// `fields` in the order given, as the cache keeps them (no pad blanks; a date as its day
    /// number); the row being edited reads as its edit buffer. One walk along each row; the cursor
    /// does not move. The views live until `visit` returns.
    void ForEachVisible(const std::vector<const TField*>& fields,
                        const std::function<void(const TRowValue* values)>& visit) const;
    /// The sum of the numbers that the visible rows' values of the text field `field` hold
    /// (NumberInText; a value without one adds nothing), the row being edited as its edit buffer.
    /// The rows' numbers are kept as rows change, so that a sum reads one array.
    double SumVisible(const TField* field);
    /// Rows the cache holds, whether they pass the filter or not.
    int TotalRecordCount() const;

    /// The current record's values as the cache keeps them, copied in one piece (the edit buffer
    /// while editing): what a caller keeps of a row about to go costs one copy, not a string per
    /// field. Read it back with ImageText and ImageDate, as AsString and AsDateTime give them.
    std::string CurrentRowImage() const;
    std::string ImageText(const std::string& image, const TField* f) const;
    TDateTime ImageDate(const std::string& image, const TField* f) const;

    // --- change log ---------------------------------------------------------------------------
    int ChangeCount() const;

    /// What a refresh of rows did to the cache.
    struct TRefreshResult {
        int Added = 0;
        int Changed = 0;
        int Removed = 0;
        /// The refresh waited: the rows of the key are being edited, or hold changes not applied.
        bool Deferred = false;
    };
    /// Reads again from the provider the rows whose `keyField` equals `value` and makes the cache's
    /// rows of that key the provider's: rows gone leave, new ones join, changed ones take the read
    /// values, all as read (no change log). Order, filter, find text and conditions hold; the
    /// current row stays current while it shows (a removed current row: the next one in the
    /// order). Bound controls hear of it once.
    TRefreshResult RefreshKey(std::string_view keyField, const std::string& value);
    /// Readies what RefreshKey by `keyField` keeps of every row (an index of the keys), for idle
    /// time after an opening: otherwise the first RefreshKey makes it, a pass over every row.
    void PrepareRefreshKey(std::string_view keyField);
    /// Reads every row again, as an opening does, keeping index, sort, filter, find text and
    /// conditions; the current row is the one with the same `keyField` value when it still shows.
    /// Raises when a change is not applied yet.
    void RefreshAll(std::string_view keyField);
    /// Hands the change log to the provider. Applied changes leave the log; a refused change is
    /// undone in the cache too, so the cache never shows what the database does not hold.
    /// Returns the number of refused changes; their messages are in ApplyErrors.
    int ApplyUpdates(int maxErrors);
    const std::vector<std::string>& ApplyErrors() const { return m_applyErrors; }
    /// A change the last ApplyUpdates had refused was refused because another user changed its
    /// row first: reading the row again and retrying may succeed.
    bool LastApplyConflict() const { return m_lastApplyConflict; }

    // --- reading any visible row (for grids; the cursor does not move) -----------------------
    bool IsNullAt(int visibleIndex, const TField* field) const;
    std::string TextAt(int visibleIndex, const TField* field) const;
    TDateTime DateTimeAt(int visibleIndex, const TField* field) const;

private:
    friend class TField;
    friend class TDataSource;
    struct Impl;

    void AddFieldImpl(std::unique_ptr<TField> field);
    void CheckActive() const;
    [[noreturn]] void DatabaseError(const std::string& message) const;
    std::vector<const TField*> ParseIndex(const std::string& names) const;
    /// Parses `text` into the visible rows' filter; raises on a bad expression.
    void ParseFilter(const std::string& text);
    /// Reads every row from the provider into the cache, emptied first, in order and filtered;
    /// an empty cache when it raises.
    void LoadRows();

    // The cursor: the current visible position and the crack flags.
    /// Moves the cursor; bound controls hear of it only when something changed.
    void MoveTo(int pos, bool bof, bool eof);
    /// After a change of the visible rows: the cursor on `pos` (clamped), no crack flags.
    void Settle(int pos);
    /// After a refilter: the first visible row is current, as after First.
    void ToFirst();
    /// Sorts the rows by the index fields and then, when there are any, by the sort fields. No
    /// `slots`: the rows of the current order.
    void SortRows(std::vector<int32_t> slots);
    /// After the selection changed: the visible rows anew, the current row kept where it shows.
    void Reselect(int32_t current);
    /// After a change of the visible rows, the row that was current stays so when it still shows.
    void SettleOn(int32_t slot, int fallback);
    int32_t CurrentSlot() const;
    /// Stores the edit buffer as its row, logs the change and places the row in the order.
    void PostRecord();

    // Field access for the current record (edit buffer while editing).
    bool FieldIsNull(const TField* f) const;
    std::string FieldText(const TField* f) const;
    TDateTime FieldDate(const TField* f) const;
    void SetFieldText(TField* f, const std::string& value);
    void SetFieldDate(TField* f, TDateTime value);
    void ClearField(TField* f);

    // Notifications to the bound controls.
    void NotifyActiveChanged();
    void NotifyDataSetChanged();
    void NotifyRowsChanged(int removed, int inserted);
    void NotifyRecordChanged(TField* f);
    void NotifyScrolled();
    void NotifyEditingChanged();
    void NotifyUpdateData();
    template <class Fn> void ForEachLink(Fn fn);

    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<TDataSource*> m_sources;
    IRecordProvider* m_provider = nullptr;
    TDataSetState m_state = TDataSetState::dsInactive;
    bool m_modified = false;
    int m_cur = -1; ///< current position among the visible rows
    bool m_eof = true;
    bool m_bof = true;
    std::string m_indexFieldNames;
    std::string m_filter;
    bool m_filtered = false;
    std::vector<TSortField> m_sortFields;
    std::vector<std::string> m_applyErrors;
    bool m_lastApplyConflict = false;
    std::unique_ptr<Impl> m_impl;
};
