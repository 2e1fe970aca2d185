#include "store/WineImportSummary.h"

namespace {

std::string Plural(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

// " (A, B, ...)": the first of the columns, in brackets; empty when there are none.
std::string NamedColumns(const std::vector<std::string>& columns) {
    const size_t kNamed = 12;
    std::string text;
    for (size_t i = 0; i < columns.size() && i < kNamed; ++i)
        text += (i ? ", " : " (") + columns[i];
    if (!columns.empty())
        text += columns.size() > kNamed ? ", ...)" : ")";
    return text;
}

// What the history rows came to: added, skipped and why, and the counts that kept the bottles.
std::string HistorySentence(const TImportSummary& s) {
    std::string text = Plural(s.TastingsAdded, "tasting", "tastings") + " and " +
                       Plural(s.MovementsAdded, "bottle movement", "bottle movements") + " added, " +
                       std::to_string(s.TastingsSkipped) + " " +
                       (s.TastingsSkipped == 1 ? "tasting" : "tastings") + " and " +
                       std::to_string(s.MovementsSkipped) + " " +
                       (s.MovementsSkipped == 1 ? "movement" : "movements") + " skipped";
    if (s.WithoutWine)
        text +=
            " (" + std::to_string(s.WithoutWine) + " of " +
            (s.WithoutWine == 1 ? "a wine the journal does not hold" : "wines the journal does not hold") +
            ")";
    text += ".";
    if (s.CountedMovements)
        text += " " + Plural(s.CountedMovements, "wine keeps its", "wines keep their") +
                " bottles on hand through a \"Counted\" movement.";
    return text;
}

} // namespace

std::string DescribeImport(const TImportSummary& s) {
    std::string text =
        s.History ? "Imported the history of a " + s.Format + " CSV file"
                  : "Imported " + Plural(s.Imported, "wine", "wines") + " from a " + s.Format + " CSV file";
    std::vector<std::string> how;
    if (s.Delimiter == ';')
        how.emplace_back("semicolon-separated");
    else if (s.Delimiter == '\t')
        how.emplace_back("tab-separated");
    if (s.FromWindows1252 || s.Encoding.rfind("UTF-16", 0) == 0)
        how.push_back((s.FromWindows1252 ? std::string("Windows-1252") : s.Encoding) +
                      ", converted to UTF-8");
    for (size_t i = 0; i < how.size(); ++i)
        text += (i ? "; " : " (") + how[i] + (i + 1 == how.size() ? ")" : "");
    const std::string cut = Plural(s.CutTexts, "text", "texts") + " cut to fit.";
    if (s.History) {
        // A history row's values all go into the columns of its table.
        text += ": " + HistorySentence(s) + " " + cut;
    } else {
        text += ": " + std::to_string(s.Skipped) + " skipped (ID already in the journal), " + cut;
        if (s.TastingsAdded || s.TastingsSkipped) // the user's own ratings in a service's list
            text += " " + HistorySentence(s);
        if (s.Format != "journal") { // a service's values go many ways
            text += " " + Plural(s.ToColumns, "value", "values") + " went into their columns, " +
                    std::to_string(s.ToNotes) + " into the notes and " + std::to_string(s.ToMemo) +
                    " into the memo" + NamedColumns(s.MemoColumns) + ".";
        } else if (!s.MemoColumns.empty()) { // a newer build's columns, or ones added by hand
            text += " " + Plural(s.ToMemo, "value", "values") +
                    " of columns the journal does not have went into the memo" + NamedColumns(s.MemoColumns) +
                    ".";
        }
    }
    if (!s.CellarProblem.empty())
        text += " " + s.CellarProblem + " Any cellar values were kept in the memo.";
    if (!s.DateOrder.empty())
        text += " " + s.DateOrder;
    if (s.OddLastByte)
        text += " The file's last byte was left out: it is half a UTF-16 character.";
    if (!s.StrayQuoteLines.empty()) {
        const size_t kNamed = 10, n = s.StrayQuoteLines.size();
        text += n == 1 ? " A quote inside an unquoted field was kept as a character on line "
                       : " Quotes inside unquoted fields were kept as characters on lines ";
        for (size_t i = 0; i < n && i < kNamed; ++i)
            text += (i == 0 ? "" : i + 1 == n ? " and " : ", ") + std::to_string(s.StrayQuoteLines[i]);
        if (n > kNamed)
            text += " and " + std::to_string(n - kNamed) + " more";
        text += ".";
    }
    return text;
}
