#pragma once

// The other services' CSV exports as the import reads them: CellarTracker's and Vivino's columns and
// the names their exports give them, the codes, colour words and scores they write, the order of
// their dates, and the rules that turn their texts into the cellar's numbers.

#include "store/WineCls.h"
#include "store/WineCsv.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One column of a service's export and the field it feeds.
struct TFieldMap {
    const char* Header; ///< as the service writes it (compared without regard to case)
    const char* Column; ///< the field it feeds
    TImportRule Rule;
};

/// A service's export: its name, the headers that tell it, and the columns the fields take.
struct TForeignFormat {
    const char* Name;
    std::vector<const char*> Recognised; ///< headers that all must be present
    std::vector<TFieldMap> Map;          ///< every other non-empty column goes into CUSTOMMEMO
};

/// CellarTracker's and Vivino's exports, in the order a header is tried against them.
const std::vector<const TForeignFormat*>& ForeignFormats();

/// The file's column of a map's header (or of a recognised one): the first found of its name and
/// then the names the service's other exports give it; -1 when there is none.
int ServiceHeaderIndex(const TForeignFormat& format, const std::vector<TCsvField>& header, const char* name);

/// The service whose export `header` is; nullptr when it is none of them.
const TForeignFormat* RecogniseService(const std::vector<TCsvField>& header);

/// A value that the service writes as a code of its own, as the journal writes it (CellarTracker's
/// vintage 1001 is "NV"); any other value as it is.
std::string ServiceValue(const TForeignFormat& format, const char* header, std::string value);

/// The wine type words White, Red, Rose and Sparkling of a service's type; anything else as it is.
std::string ColourWord(const std::string& text);

/// The leading number of a score ("92", "92.5", "93+", "4,5"); nullopt when there is none.
std::optional<double> Score(const std::string& text);

/// The cellar's number (bottles, millilitres, a year) that a rule reads from a service's text;
/// nullopt when the text holds none the cellar can take.
std::optional<std::string> CellarRuleValue(TImportRule rule, const std::string& value);

/// Month-first or day-first, chosen by what a service file's own dates allow: when they all read
/// both ways the service's order holds; when some read only one way and some only the other, the
/// first of them decides. Dates with dots are day-first wherever they are written, so they neither
/// decide nor contradict the others.
class TServiceDates {
public:
    /// Reads every date of the file's `text` (its header included). Raises ECsvError as the reader does.
    void Choose(std::string_view text, char delimiter, const TForeignFormat& format,
                const std::vector<TCsvField>& header);

    TDateOrder Order() const { return m_order; }
    /// Whether the file's dates were read day-first.
    bool DayFirst() const { return m_dayFirst; }
    /// Which order the dates were read in and what in the file chose it, as a sentence; empty
    /// when the file has no dates that tell.
    const std::string& Sentence() const { return m_sentence; }
    /// Why a date of the column `header` is refused: no date at all, or one that only the other order reads.
    std::string NoDateReason(const char* header, const std::string& value) const;

private:
    std::string OrderSentence(const char* service, bool others, bool dotted) const;

    TDateOrder m_order = TDateOrder::doMonthFirst;
    bool m_dayFirst = false;
    std::string m_sentence;
    std::string m_decidingDate; ///< the first date that reads only one way, and its line
    size_t m_decidingLine = 0;
};
