#include "platform/core/SysUtils.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/RowCodec.h"
#include "platform/forms/TextCodec.h"
#include "store/WineCls.h"
#include "ui/PrintTable.h"
#include "ui/WinePrinting.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace {
int64_t Count(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    int64_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    return error == std::errc() ? n : 0;
}

// Texts without regard to case, the numbers in them by value: "Bin 2" before "Bin 10".
int NaturalCompare(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Equal values compare equal whatever their leading zeros.
            QStringView x = QStringView(a).mid(i, ei - i), y = QStringView(b).mid(j, ej - j);
            while (x.size() > 1 && x[0] == u'0')
                x = x.mid(1);
            while (y.size() > 1 && y[0] == u'0')
                y = y.mid(1);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int order = x.compare(y); order != 0)
                return order;
            i = ei;
            j = ej;
            continue;
        }
        if (const int order = QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), Qt::CaseInsensitive);
            order != 0)
            return order;
        ++i;
        ++j;
    }
    return (i < a.size()) - (j < b.size());
}

QString Bottles(int64_t n) {
    return QString::number(n) + (n == 1 ? " bottle" : " bottles");
}
} // namespace

TCellarList CellarListOf(const TClientDataSet& cds) {
    TCellarList list;
    if (!cds.Active())
        return list;
    enum { kWine, kVineyard, kVintage, kSize, kBottles, kLocation, kBin };
    const std::vector<const TField*> fields = {cds.FieldByName("WINE"),    cds.FieldByName("VINEYARD"),
                                               cds.FieldByName("VINTAGE"), cds.FieldByName("SIZE_ML"),
                                               cds.FieldByName("BOTTLES"), cds.FieldByName("LOCATION"),
                                               cds.FieldByName("BIN")};
    if (std::find(fields.begin(), fields.end(), nullptr) != fields.end())
        return list;
    auto text = [](const TRowValue& v) { return v.isNull ? std::string() : Trim(std::string(v.text)); };
    // Location -> bin -> wines, gathered first and ordered as a reader looks things up.
    std::map<std::string, std::map<std::string, std::vector<TCellarList::Wine>>> places;
    cds.ForEachVisible(fields, [&](const TRowValue* v) {
        const int64_t bottles = v[kBottles].isNull ? 0 : Count(v[kBottles].text);
        if (bottles <= 0)
            return;
        places[text(v[kLocation])][text(v[kBin])].push_back(
            {text(v[kWine]), text(v[kVineyard]), text(v[kVintage]), text(v[kSize]), bottles});
    });
    auto before = [](const std::string& a, const std::string& b) {
        const int order = NaturalCompare(DecodeText(a), DecodeText(b));
        return order != 0 ? order < 0 : a < b;
    };
    for (auto& [location, bins] : places) {
        TCellarList::Location place{location, 0, {}};
        for (auto& [bin, wines] : bins) {
            TCellarList::Bin b{bin, 0, std::move(wines)};
            std::sort(b.Wines.begin(), b.Wines.end(), [&before](const auto& x, const auto& y) {
                if (x.Name != y.Name)
                    return before(x.Name, y.Name);
                return before(x.Vintage, y.Vintage);
            });
            for (const TCellarList::Wine& w : b.Wines)
                b.Bottles += w.Bottles;
            place.Bottles += b.Bottles;
            list.Wines += static_cast<int64_t>(b.Wines.size());
            place.Bins.push_back(std::move(b));
        }
        std::sort(place.Bins.begin(), place.Bins.end(), [&before](const auto& x, const auto& y) {
            if (x.Name.empty() != y.Name.empty())
                return x.Name.empty();
            return before(x.Name, y.Name);
        });
        list.Bottles += place.Bottles;
        list.Locations.push_back(std::move(place));
    }
    std::sort(list.Locations.begin(), list.Locations.end(), [&before](const auto& x, const auto& y) {
        if (x.Name.empty() != y.Name.empty())
            return y.Name.empty();
        return before(x.Name, y.Name);
    });
    return list;
}

bool PrintCellarList(QPrinter& printer, const TCellarList& list, const std::string& title) {
    TTable table;
    table.Title = DecodeText(title);
    table.Subtitle =
        Bottles(list.Bottles) + " of " + QString::number(list.Wines) + (list.Wines == 1 ? " wine" : " wines");
    auto caption = [](const char* name) {
        const TWineField* field = FindWineField(name);
        return field ? QString::fromUtf8(field->Caption) : QString(name);
    };
    table.Columns = {{caption("Wine"), 220, false},
                     {caption("Vineyard"), 140, false},
                     {caption("Vintage"), 50, true},
                     {caption("Size_Ml"), 60, true},
                     {caption("Bottles"), 60, true}};
    // The rows in print order, as references into the list.
    std::vector<TTableRow> rows;
    for (const TCellarList::Location& place : list.Locations) {
        rows.push_back(
            {TRowKind::Group,
             {place.Name.empty() ? "No location" : DecodeText(place.Name), QString::number(place.Bottles)}});
        for (const TCellarList::Bin& bin : place.Bins) {
            if (!bin.Name.empty())
                rows.push_back(
                    {TRowKind::SubGroup, {"Bin " + DecodeText(bin.Name), QString::number(bin.Bottles)}});
            for (const TCellarList::Wine& w : bin.Wines)
                rows.push_back({TRowKind::Cells,
                                {DecodeText(w.Name), DecodeText(w.Vineyard), DecodeText(w.Vintage),
                                 DecodeText(w.SizeMl), QString::number(w.Bottles)}});
        }
    }
    rows.push_back({TRowKind::Total, {"Total", QString::number(list.Bottles)}});
    table.Rows = static_cast<int64_t>(rows.size());
    table.Row = [&rows](int64_t r) { return rows[static_cast<size_t>(r)]; };
    return PrintTable(printer, table);
}
