#pragma once

// What the load test's clients and its verifier agree on: which field each client writes, the
// lines of a client's log, and a data module's cache as text.

#include "store/WineCls.h"
#include "store/WineDM.h"
#include "store/WineFields.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace load {

/// The field only client N writes (N from 0): every token a client wrote there must survive the
/// others' saves of the same wine.
inline const char* const kOwnFields[] = {"Vineyard", "Grape",   "Country",    "Custom1",
                                         "Custom2",  "Custom3", "CustomMemo", "Notes"};
inline constexpr int kMaxClients = 8;
/// Fields every client writes: where the conflicts are.
inline constexpr const char* kSharedField = "Region";
inline constexpr const char* kCellarField = "Location";

/// The log's lines, one per event, fields split by tabs:
///   ADD id token            an acknowledged add (Wine "Load <token>", its own field <token>)
///   SET id field value      an acknowledged save of `field`, with the value it wrote
///   DRINK id token          an acknowledged drink (the tasting's Occasion <token>)
///   BUY id count token      an acknowledged purchase (the movement's Note <token>)
///   DEL id                  an acknowledged delete
///   CONFLICT id field yours theirs keep by   a conflict as the client resolved it (keep 1: its own)
///   REFUSED op id token reason              a change refused (nothing of it may be on the server)
///   BADCACHE id field want have             the client's cache did not show its own save
///   SKIPPED id              no change made: the wines chosen had left the cache
///   END                     the client finished
inline std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, '\t'))
        parts.push_back(part);
    return parts;
}

/// Tabs and line breaks of a value become blanks: one event, one line.
inline std::string OneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

inline const TWineField& FieldNamed(const std::string& name) {
    for (const TWineField& field : WineFields())
        if (name == field.Name)
            return field;
    throw std::runtime_error("no field " + name);
}

inline std::string& TextOf(TWineCls& wine, const std::string& name) {
    return wine.*(FieldNamed(name).Text);
}

/// A wine as one line: its ID, then every field of WINES and CELLAR as LoadWine gives it.
inline std::string RowText(const TWineCls& wine) {
    std::string row;
    for (const TWineField& field : WineFields()) {
        if (field.Table != TWineTable::twWines && field.Table != TWineTable::twCellar)
            continue;
        if (!row.empty())
            row += '\t';
        if (field.Text) {
            row += OneLine(wine.*(field.Text));
        } else if (field.Date) {
            char days[32];
            std::snprintf(days, sizeof days, "%.0f", wine.*(field.Date));
            row += days;
        }
    }
    return row;
}

/// Every wine of the data module's cache (no filter), one line each, sorted.
inline std::vector<std::string> CacheRows(TWineDataModule& dm) {
    dm.ClearFilter();
    std::vector<std::string> rows;
    for (dm.WinesCDS.First(); !dm.WinesCDS.Eof(); dm.WinesCDS.Next()) {
        TWineCls wine;
        dm.LoadWine(wine);
        rows.push_back(RowText(wine));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

inline std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace load
