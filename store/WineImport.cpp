#include "store/WineImport.h"

#include "platform/core/NameGuid.h"
#include "platform/db/FbClient.h"
#include "store/WineCls.h"
#include "store/WineCsv.h"
#include "store/WineImportHistory.h"
#include "store/WineImportJournal.h"
#include "store/WineImportServices.h"
#include "store/WinesSchema.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace {

size_t Column(const char* name) {
    return WineFieldIndex(name);
}

// A value of CUSTOMMEMO gains `lines` after what it holds.
void AddToMemo(TImportValue& memo, const std::string& lines) {
    if (lines.empty())
        return;
    memo.Text += (memo.IsNull || memo.Text.empty() ? "" : "\r\n") + lines;
    memo.IsNull = false;
}

class TImporter {
public:
    TImporter(FbAttachment& att, FbTransaction& tra, const std::string& path, const TImportProgress& progress)
        : m_att(att), m_tra(tra), m_path(path), m_progress(progress), m_columns(JournalColumns()) {}

    TImportSummary Run() {
        std::string text = ReadFile();
        const TFileEncoding encoding = DecodeByteOrderMark(text, &m_summary.OddLastByte);
        m_summary.Encoding = EncodingName(encoding);
        m_summary.Delimiter = m_delimiter = DetectCsvDelimiter(text);
        std::vector<TCsvField> header = ReadHeader(text);
        const TForeignFormat* service = m_history ? HistoryService(*m_history) : m_foreign;
        if (service && encoding == TFileEncoding::feUtf8 && !IsValidUtf8(text)) {
            text = Windows1252ToUtf8(text);
            m_summary.FromWindows1252 = true;
            m_summary.Encoding = EncodingName(TFileEncoding::feWindows1252);
            header = ReadHeader(text);
        }
        if (service) {
            try {
                m_dates.Choose(text, m_delimiter, *service, header);
            } catch (const ECsvError& e) {
                Fail(e.Line(), e.Reason());
            }
            m_summary.DayFirst = m_dates.DayFirst();
            m_summary.DateOrder = m_dates.Sentence();
        }
        if (m_history) {
            ImportHistory(m_att, m_tra, *m_history,
                          {m_path, text, m_delimiter, header, service ? &m_dates : nullptr, m_progress},
                          m_summary);
            return m_summary;
        }
        ReadExistingIds();
        // Vivino's list holds the user's own rating and review of each wine: a tasting of it too.
        std::unique_ptr<THistoryWriter> tastings;
        if (m_foreign && std::strcmp(m_foreign->Name, HistoryFormatName(VivinoTastings())) == 0 &&
            HasHistoryTables(m_att, m_tra))
            tastings = std::make_unique<THistoryWriter>(m_att, m_tra, m_summary);
        // Written into, a CELLAR of other column types fails with the engine's words; its values
        // are kept in the memo instead, and the summary says why.
        m_summary.CellarProblem = CellarTableMismatch(m_att, m_tra);
        m_hasCellar = m_summary.CellarProblem.empty() && HasCellarTable(m_att, m_tra);
        FbStatement insert(m_att, m_tra, InsertWineSql());
        if (m_hasCellar)
            m_insertCellar = std::make_unique<FbStatement>(m_att, m_tra, UpsertCellarSql());
        TCsvReader reader(text, m_delimiter);
        std::vector<TCsvField> fields;
        reader.Next(fields); // the header
        std::vector<TImportValue> row(m_columns.size());
        uint64_t rows = 0;
        while (Next(reader, fields)) {
            if (fields.size() != header.size())
                Fail(reader.RecordLine(), "wrong column count: " + std::to_string(fields.size()) +
                                              " fields where the header has " +
                                              std::to_string(header.size()));
            for (TImportValue& v : row)
                v = TImportValue();
            if (m_foreign)
                MapForeign(header, fields, row, reader.RecordLine());
            else
                MapJournal(header, fields, row, reader.RecordLine());
            const uint64_t cut = CutToColumns(row);
            if (m_ids.count(IdKey(row[0].Text))) {
                ++m_summary.Skipped;
            } else {
                Insert(insert, row);
                m_ids.insert(IdKey(row[0].Text));
                ++m_summary.Imported;
                m_summary.CutTexts += cut;
                CountWhereValuesWent(header);
            }
            if (tastings) {
                // The wine's ID is made from this very row: the sheet it shows is this tasting.
                tastings->SheetIsItsOwn(row[0].Text);
                AddHistoryRecord(*tastings, VivinoTastings(),
                                 {m_path, text, m_delimiter, header, &m_dates, {}}, fields,
                                 reader.RecordLine(), row[0].Text);
            }
            if (++rows % 1024 == 0)
                Report(reader.Position(), text.size(), rows);
        }
        Report(text.size(), text.size(), rows);
        if (tastings)
            tastings->Finish();
        m_summary.StrayQuoteLines = reader.StrayQuoteLines();
        for (size_t i = 0; i < m_memoColumnSeen.size(); ++i)
            if (m_memoColumnSeen[i])
                m_summary.MemoColumns.push_back(TrimmedText(header[i].Text));
        return m_summary;
    }

private:
    [[noreturn]] void Fail(size_t line, const std::string& reason) {
        throw EImportError(m_path, line, reason);
    }

    std::string ReadFile() {
        std::ifstream in(m_path, std::ios::binary);
        if (!in)
            throw Exception("cannot read " + m_path + ": " + std::strerror(errno));
        std::ostringstream ss;
        ss << in.rdbuf();
        if (in.bad())
            throw Exception("cannot read " + m_path + ": " + std::strerror(errno));
        return std::move(ss).str();
    }

    bool Next(TCsvReader& reader, std::vector<TCsvField>& fields) {
        try {
            return reader.Next(fields);
        } catch (const ECsvError& e) {
            Fail(e.Line(), e.Reason());
        }
    }

    // Reads the header and decides the format.
    std::vector<TCsvField> ReadHeader(std::string_view text) {
        TCsvReader reader(text, m_delimiter);
        std::vector<TCsvField> header;
        if (!Next(reader, header))
            Fail(1, "the file is empty");
        // A wine's history, ours or a service's, before the lists of wines its header also looks like.
        if ((m_history = RecogniseHistory(header))) {
            m_summary.Format = HistoryFormatName(*m_history);
            m_summary.History = true;
            return header;
        }
        // A file of ours names its columns, in any order; one without the key cannot find its
        // wines again, unless it is a service's.
        if (TJournalCsvMap::NamesTheKey(header)) {
            m_summary.Format = "journal";
            m_foreign = nullptr;
            m_journal = std::make_unique<TJournalCsvMap>(header);
            return header;
        }
        if ((m_foreign = RecogniseService(header))) {
            m_summary.Format = m_foreign->Name;
            return header;
        }
        if (TJournalCsvMap::NamesAColumn(header))
            Fail(reader.RecordLine(), "no ID column: the journal's own CSV names each wine by its ID");
        std::string first;
        for (size_t i = 0; i < header.size() && i < 4; ++i)
            first += (i ? "," : "") + header[i].Text;
        Fail(reader.RecordLine(), "unknown header (" + first + (header.size() > 4 ? ",..." : "") +
                                      "): not a journal, CellarTracker or Vivino export");
    }

    void CountWhereValuesWent(const std::vector<TCsvField>& header) {
        m_summary.ToColumns += m_rowToColumns;
        m_summary.ToNotes += m_rowToNotes;
        m_summary.ToMemo += m_rowMemo.size();
        m_memoColumnSeen.resize(header.size(), false);
        for (const size_t index : m_rowMemo)
            m_memoColumnSeen[index] = true;
    }

    void ReadExistingIds() {
        FbStatement select(m_att, m_tra,
                           "SELECT " + QuoteIdentifier("ID") + " FROM " + QuoteIdentifier("WINES"));
        std::unique_ptr<FbCursor> cursor = select.Open(m_tra);
        while (cursor->Fetch())
            if (!cursor->Values()[0].IsNull)
                m_ids.emplace(IdKey(cursor->Values()[0].Text));
    }

    // An ID as the journal tells it from others: its column is fixed-width, so the blanks that pad
    // it, and any a file brings at its end, do not count.
    static std::string IdKey(std::string_view id) {
        while (!id.empty() && id.back() == ' ')
            id.remove_suffix(1);
        return std::string(id);
    }

    void MapJournal(const std::vector<TCsvField>& header, const std::vector<TCsvField>& fields,
                    std::vector<TImportValue>& row, size_t line) {
        std::vector<bool> used(fields.size(), false);
        try {
            m_journal->Read(fields, row, used, line);
        } catch (const ECsvError& e) {
            Fail(e.Line(), e.Reason());
        }
        // A column the journal does not have (a newer build's, or one added by hand) is kept.
        m_rowMemo.clear();
        static const size_t memo = Column("CUSTOMMEMO");
        AddToMemo(row[memo], UnusedToMemo(header, fields, used));
        if (!m_hasCellar)
            MoveCellarToMemo(row);
        TImportValue& id = row[0];
        if (!id.IsNull)
            id.Text = IdKey(id.Text);
        // Cut, an ID would find another wine, or none.
        if (id.Text.size() > static_cast<size_t>(m_columns[0].Length))
            Fail(line, m_columns[0].Name + ": \"" + id.Text + "\" is longer than " +
                           std::to_string(m_columns[0].Length) + " bytes");
        if (id.IsNull || id.Text.empty())
            id = {false, ContentId(fields), 0}; // a wine must be found again by its ID
    }

    // The file's columns that no field took, as "Column: value" lines, noted for the summary.
    std::string UnusedToMemo(const std::vector<TCsvField>& header, const std::vector<TCsvField>& fields,
                             const std::vector<bool>& used) {
        std::string memo;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (used[i])
                continue;
            const std::string value = TrimmedText(fields[i].Text);
            if (!value.empty()) {
                memo += (memo.empty() ? "" : "\r\n") + TrimmedText(header[i].Text) + ": " + value;
                m_rowMemo.push_back(i);
            }
        }
        return memo;
    }

    void MapForeign(const std::vector<TCsvField>& header, const std::vector<TCsvField>& fields,
                    std::vector<TImportValue>& row, size_t line) {
        std::vector<bool> used(fields.size(), false);
        std::string notes, memo, rating;
        m_rowToColumns = m_rowToNotes = 0;
        m_rowMemo.clear();
        auto put = [&](const char* column, std::string text) {
            TImportValue& v = row[Column(column)];
            v.IsNull = false;
            v.Text = std::move(text);
        };
        auto set = [&](const char* column, std::string text) { // a value into a column of its own
            put(column, std::move(text));
            ++m_rowToColumns;
        };
        if (m_mapColumns.empty()) // the same for every row
            for (const TFieldMap& m : m_foreign->Map)
                m_mapColumns.push_back(ServiceHeaderIndex(*m_foreign, header, m.Header));
        for (size_t k = 0; k < m_foreign->Map.size(); ++k) {
            const TFieldMap& m = m_foreign->Map[k];
            const int index = m_mapColumns[k];
            if (index < 0)
                continue;
            std::string value = TrimmedText(fields[index].Text);
            // Without its table the cellar's columns go to CUSTOMMEMO, as they always did.
            if (!m_hasCellar && WineFields()[Column(m.Column)].Table == TWineTable::twCellar)
                continue;
            // A column that only stands in for an earlier one keeps its value in CUSTOMMEMO when
            // that one was there.
            if (m.Rule == TImportRule::irIfEmpty && !value.empty() && !row[Column(m.Column)].IsNull)
                continue;
            used[index] = true;
            if (value.empty())
                continue;
            value = ServiceValue(*m_foreign, m.Header, std::move(value));
            switch (m.Rule) {
            case TImportRule::irText:
            case TImportRule::irIfEmpty:
                set(m.Column, value);
                break;
            case TImportRule::irColour:
                set(m.Column, ColourWord(value));
                break;
            case TImportRule::irDate: {
                std::optional<int> days = ParseServiceDate(value, m_dates.Order());
                if (!days)
                    Fail(line, m_dates.NoDateReason(m.Header, value));
                TImportValue& v = row[Column(m.Column)];
                v.IsNull = false;
                v.Days = *days;
                ++m_rowToColumns;
                break;
            }
            case TImportRule::irScore100:
            case TImportRule::irStars5: {
                const bool stars = m.Rule == TImportRule::irStars5;
                rating += std::string("Original rating (") + m.Header + "): " + value +
                          (stars ? " of 5 stars" : " of 100 points");
                ++m_rowToNotes;
                const std::optional<double> score = Score(value);
                if (score && *score >= 0 && *score <= (stars ? 5 : 100))
                    set(m.Column,
                        std::to_string(static_cast<int>(std::lround(stars ? *score * 2 : *score / 10))));
                break;
            }
            case TImportRule::irAppend:
                notes += (notes.empty() ? "" : "\r\n\r\n") + value;
                ++m_rowToNotes;
                break;
            case TImportRule::irCount:
            case TImportRule::irSizeMl:
            case TImportRule::irYear:
            case TImportRule::irYearFrom:
            case TImportRule::irYearTo:
                // A value the cellar cannot take is kept in the memo rather than lost.
                if (std::optional<std::string> number = CellarRuleValue(m.Rule, value)) {
                    set(m.Column, *number);
                } else {
                    used[index] = false;
                }
                break;
            }
        }
        if (!rating.empty())
            notes += (notes.empty() ? "" : "\r\n\r\n") + rating;
        if (!notes.empty())
            put("NOTES", notes);
        memo = UnusedToMemo(header, fields, used);
        if (!memo.empty())
            put("CUSTOMMEMO", memo);
        row[0] = {false, ContentId(fields), 0};
    }

    // The ID of a row that brings none: made from the format and the row's fields, and from how
    // often the same row came before in this file, so that each row of a file keeps its ID over
    // repeated imports and two equal rows (two bottles of one wine) remain two wines.
    std::string ContentId(const std::vector<TCsvField>& fields) {
        std::string key = m_summary.Format;
        for (const TCsvField& f : fields) {
            key += '\x1F';
            key += f.Text;
        }
        const int seen = m_seenRows[key]++;
        return NameGuid(key + '\x1E' + std::to_string(seen));
    }

    // A journal without CELLAR keeps a file's cellar values in the memo, as "COLUMN: value".
    void MoveCellarToMemo(std::vector<TImportValue>& row) {
        std::string memo;
        for (size_t i = 0; i < m_columns.size(); ++i)
            if (WineFields()[i].Table == TWineTable::twCellar && !row[i].IsNull) {
                memo += (memo.empty() ? "" : "\r\n") + m_columns[i].Name + ": " + row[i].Text;
                row[i] = TImportValue();
            }
        AddToMemo(row[Column("CUSTOMMEMO")], memo);
    }

    uint64_t CutToColumns(std::vector<TImportValue>& row) {
        uint64_t cut = 0;
        for (size_t i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].Kind == TColumnKind::ckText && !row[i].IsNull)
                cut += CutToWidth(row[i].Text, static_cast<size_t>(m_columns[i].Length));
        return cut;
    }

    void Insert(FbStatement& insert, const std::vector<TImportValue>& row) {
        const size_t wines = WinesColumns().size();
        for (size_t i = 0; i < wines; ++i) {
            const int index = static_cast<int>(i);
            const TImportValue& v = row[i];
            if (v.IsNull) {
                insert.SetNull(index);
                continue;
            }
            switch (m_columns[i].Kind) {
            case TColumnKind::ckDate:
                insert.SetDate(index, v.Days);
                break;
            case TColumnKind::ckTextBlob:
                insert.SetBlob(index, m_tra, v.Text);
                break;
            default:
                insert.SetText(index, v.Text);
            }
        }
        insert.Execute(m_tra);
        bool cellar = false;
        for (size_t i = wines; i < m_columns.size(); ++i)
            cellar = cellar || !row[i].IsNull;
        if (!cellar || !m_insertCellar)
            return;
        m_insertCellar->SetText(0, row[0].Text);
        for (size_t i = wines; i < m_columns.size(); ++i) {
            const int index = static_cast<int>(i - wines + 1);
            if (row[i].IsNull)
                m_insertCellar->SetNull(index);
            else
                m_insertCellar->SetText(index, row[i].Text);
        }
        // A bottle is 750 ml unless the file says otherwise.
        const size_t size = WineFieldIndex("Size_Ml");
        if (row[size].IsNull)
            m_insertCellar->SetText(static_cast<int>(size - wines + 1), "750");
        m_insertCellar->Execute(m_tra);
    }

    void Report(uint64_t done, uint64_t total, uint64_t rows) {
        if (m_progress && !m_progress(done, total, rows))
            throw EImportCancelled();
    }

    FbAttachment& m_att;
    FbTransaction& m_tra;
    std::string m_path;
    const TImportProgress& m_progress;
    const std::vector<TColumnInfo>& m_columns; ///< every field's, WINES's then CELLAR's
    bool m_hasCellar = false;
    std::unique_ptr<FbStatement> m_insertCellar;
    const TForeignFormat* m_foreign = nullptr;
    const THistoryFormat* m_history = nullptr;
    char m_delimiter = ',';
    TServiceDates m_dates;
    std::unique_ptr<TJournalCsvMap> m_journal;     ///< of a journal file
    uint64_t m_rowToColumns = 0, m_rowToNotes = 0; ///< of the row being mapped
    std::vector<size_t> m_rowMemo;                 ///< the row's columns that went to the memo
    std::vector<bool> m_memoColumnSeen;
    std::vector<int> m_mapColumns; ///< the file's column of each entry of the map, or -1
    TImportSummary m_summary;
    std::unordered_set<std::string> m_ids;
    std::unordered_map<std::string, int> m_seenRows;
};

} // namespace

std::string NameGuid(std::string_view name) {
    // A namespace of the journal's own, made from its name.
    static const TGuidBytes space = GuidNamespace("Korvane Duze Vidizod wine journal");
    return NameGuid(space, name);
}

TImportSummary ImportWines(FbAttachment& att, FbTransaction& tra, const std::string& path,
                           const TImportProgress& progress) {
    return TImporter(att, tra, path, progress).Run();
}
