#include "store/WineFields.h"

#include "platform/core/Exceptions.h"
#include "store/WineCls.h"
#include "store/WineHistory.h"

#include <algorithm>

std::string TWineField::ColumnName() const {
    std::string name = Name;
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

namespace {

using K = TColumnKind;
using S = TSortKind;
using P = TEditorPage;
using C = TEditorControl;
using R = TImportRule;
constexpr TImportService CT = TImportService::isCellarTracker;
constexpr TImportService Vivino = TImportService::isVivino;

// A text field.
TWineField Text(const char* name, int width, std::string TWineCls::*member) {
    TWineField f{name, K::ckText, width};
    f.Text = member;
    return f;
}

TWineField Memo(const char* name, std::string TWineCls::*member) {
    TWineField f{name, K::ckTextBlob, 0};
    f.Text = member;
    return f;
}

TWineField DateField(const char* name, TDateTime TWineCls::*member) {
    TWineField f{name, K::ckDate, 0};
    f.Date = member;
    f.Sort = S::Natural;
    return f;
}

TWineField& Grid(TWineField& f, int order, const char* title, int width = -1) {
    f.GridOrder = order;
    f.GridTitle = title;
    f.GridWidth = width;
    return f;
}

TWineField& Editor(TWineField& f, P page, C control, int order) {
    f.Page = page;
    f.Control = control;
    f.EditorOrder = order;
    return f;
}

TWineField& Html(TWineField& f, int order, const char* title) {
    f.HtmlOrder = order;
    f.HtmlTitle = title;
    return f;
}

std::vector<TWineField> MakeFields() {
    std::vector<TWineField> fields;
    auto add = [&fields](TWineField f, const char* caption) -> TWineField& {
        f.Caption = caption;
        fields.push_back(std::move(f));
        return fields.back();
    };

    add(Text("ID", 38, &TWineCls::ID), "ID");

    TWineField& wine = add(Text("Wine", 200, &TWineCls::Wine), "Wine");
    Grid(wine, 0, "Wine", 62);
    Editor(wine, P::epWine, C::ecDesigned, 0);
    Html(wine, 0, "Name");
    wine.QuickSearched = wine.FreeText = true;
    // Ascending by name is the designed order itself.
    wine.Sort = S::Natural;
    wine.Imports = {{CT, "Wine"}, {Vivino, "Wine name"}};

    TWineField& vineyard = add(Text("Vineyard", 100, &TWineCls::Vineyard), "Vineyard");
    Grid(vineyard, 1, "Vineyard", 59);
    Editor(vineyard, P::epWine, C::ecDesigned, 1);
    Html(vineyard, 1, "Vineyard");
    vineyard.QuickSearched = vineyard.FreeText = true;
    // CellarTracker's own Vineyard is the vineyard within the wine's name; the journal's vineyard
    // is the maker.
    vineyard.Imports = {{CT, "Producer"}, {Vivino, "Winery"}};

    TWineField& region = add(Text("Region", 30, &TWineCls::Region), "Region");
    Grid(region, 2, "Region", 49);
    Editor(region, P::epWine, C::ecDesigned, 2);
    Html(region, 2, "Region");
    region.QuickSearched = region.FreeText = true;
    region.Imports = {{CT, "Region"},
                      {CT, "Appellation", R::irIfEmpty},
                      {CT, "SubRegion", R::irIfEmpty},
                      {Vivino, "Region"},
                      {Vivino, "Regional wine style", R::irIfEmpty}};

    TWineField& colour = add(Text("Colour", 10, &TWineCls::Colour), "Colour (Type)");
    Grid(colour, 4, "Type");
    Editor(colour, P::epWine, C::ecDesigned, 4);
    Html(colour, 3, "Type");
    colour.FreeText = true;
    colour.Imports = {{CT, "Type", R::irColour}, {Vivino, "Wine type", R::irColour}};

    TWineField& purchased = add(DateField("Purchased", &TWineCls::Purchased), "Purchased");
    Grid(purchased, 5, "Purchased");
    Editor(purchased, P::epWine, C::ecDesigned, 5);
    purchased.Imports = {{CT, "PurchaseDate", R::irDate}};

    TWineField& price = add(Text("Price", 20, &TWineCls::Price), "Price");
    Grid(price, 6, "Price");
    Editor(price, P::epWine, C::ecDesigned, 6);
    Html(price, 5, "Price");
    price.Sort = S::Number;
    price.FreeText = true;
    price.Imports = {{CT, "Price"}, {Vivino, "Wine price"}};

    TWineField& vintage = add(Text("Vintage", 4, &TWineCls::Vintage), "Vintage");
    Grid(vintage, 7, "Vintage", 64);
    Editor(vintage, P::epWine, C::ecDesigned, 7);
    Html(vintage, 4, "Vintage");
    vintage.Sort = S::Number;
    vintage.FreeText = true;
    vintage.Imports = {{CT, "Vintage"}, {Vivino, "Vintage"}};

    TWineField& supplier = add(Text("Supplier", 30, &TWineCls::Supplier), "Supplier");
    Grid(supplier, 3, "Supplier", 53);
    Editor(supplier, P::epWine, C::ecDesigned, 3);
    supplier.QuickSearched = supplier.FreeText = true;
    supplier.Imports = {{CT, "StoreName"}};

    TWineField& rating = add(Text("Rating", 3, &TWineCls::Rating), "Rating");
    Grid(rating, 8, "Rating", 64);
    Editor(rating, P::epWine, C::ecDesigned, 9);
    Html(rating, 6, "Rating");
    rating.Sort = S::Number;
    rating.FreeText = true;
    rating.Imports = {{CT, "MY", R::irScore100}, {Vivino, "Your rating", R::irStars5}};

    TWineField& grape = add(Text("Grape", 30, &TWineCls::Grape), "Grape");
    Grid(grape, 10, "Grape", 90);
    Editor(grape, P::epTasting, C::ecCombo, 1);
    grape.FreeText = grape.TastingSheet = true;
    grape.Imports = {{CT, "Varietal"}};

    TWineField& notes = add(Memo("Notes", &TWineCls::Notes), "Notes");
    Editor(notes, P::epWine, C::ecDesigned, 8);
    Html(notes, 7, "Notes");
    notes.QuickSearched = notes.FreeText = true;
    notes.Imports = {{CT, "Note", R::irAppend},
                     {CT, "TastingNotes", R::irAppend},
                     {CT, "BottleNote", R::irAppend},
                     {CT, "ConsumptionNote", R::irAppend},
                     {Vivino, "Your review", R::irAppend},
                     {Vivino, "Personal Note", R::irAppend}};

    TWineField& tasted = add(DateField("TasteDate", &TWineCls::TasteDate), "Tasted");
    Grid(tasted, 11, "Tasted");
    Editor(tasted, P::epTasting, C::ecDate, 3);
    tasted.TastingSheet = true;
    tasted.Imports = {{CT, "ConsumptionDate", R::irDate}, {Vivino, "Scan date", R::irDate}};

    TWineField& image = add(Text("Image", 200, &TWineCls::Image), "Picture");
    Editor(image, P::epWine, C::ecDesigned, 10);

    TWineField& country = add(Text("Country", 20, &TWineCls::Country), "Country");
    Grid(country, 9, "Country", 64);
    Editor(country, P::epTasting, C::ecCombo, 0);
    country.FreeText = country.TastingSheet = true;
    country.Imports = {{CT, "Country"}, {Vivino, "Country"}};

    int order = 4;
    struct TTasting {
        const char* Name;
        std::string TWineCls::*Member;
    };
    for (const TTasting& t :
         {TTasting{"Appearance", &TWineCls::Appearance}, TTasting{"Nose", &TWineCls::Nose},
          TTasting{"Palate", &TWineCls::Palate}, TTasting{"Food", &TWineCls::Food},
          TTasting{"Conclusion", &TWineCls::Conclusion}}) {
        TWineField& tasting = add(Text(t.Name, 200, t.Member), t.Name);
        Editor(tasting, P::epTasting, C::ecEdit, order++);
        tasting.FreeText = tasting.TastingSheet = true;
    }

    TWineField& quality = add(Text("Quality", 10, &TWineCls::Quality), "Quality");
    Grid(quality, 12, "Quality", 52);
    Editor(quality, P::epTasting, C::ecCombo, 2);
    quality.FreeText = quality.TastingSheet = true;

    struct TOwn {
        const char* Name;
        const char* Caption;
        std::string TWineCls::*Member;
    };
    int own = 1;
    for (const TOwn& o :
         {TOwn{"Custom1", "Custom 1", &TWineCls::Custom1}, TOwn{"Custom2", "Custom 2", &TWineCls::Custom2},
          TOwn{"Custom3", "Custom 3", &TWineCls::Custom3}}) {
        const char* caption = o.Caption;
        TWineField& custom = add(Text(o.Name, 50, o.Member), caption);
        Grid(custom, 12 + own, caption, 80);
        Editor(custom, P::epOwnFields, C::ecEdit, own - 1);
        custom.OwnLabel = own++;
        custom.FreeText = custom.TastingSheet = true;
    }

    // What another service's export holds that no column takes lands here, as "Column: value".
    TWineField& memo = add(Memo("CustomMemo", &TWineCls::CustomMemo), "Memo");
    Editor(memo, P::epOwnFields, C::ecMemo, 3);
    memo.FreeText = true;

    // The cellar: CELLAR's columns, each a text in the cache, whatever its type in the table.
    auto cellar = [&add](const char* name, const char* sqlType, int width, std::string TWineCls::*member,
                         const char* caption) -> TWineField& {
        TWineField& f = add(Text(name, width, member), caption);
        f.Table = TWineTable::twCellar;
        f.SqlType = sqlType;
        return f;
    };
    TWineField& bottles = cellar("Bottles", "INTEGER", 11, &TWineCls::Bottles, "Bottles");
    Grid(bottles, 16, "Bottles", 48);
    Editor(bottles, P::epCellar, C::ecSpin, 0);
    Html(bottles, 8, "Bottles");
    bottles.Sort = S::Number;
    bottles.Imports = {{CT, "Quantity", R::irCount}};

    TWineField& size = cellar("Size_Ml", "INTEGER", 11, &TWineCls::SizeMl, "Size (ml)");
    Editor(size, P::epCellar, C::ecCombo, 1);
    size.Sort = S::Number;
    size.Imports = {{CT, "Size", R::irSizeMl}};

    TWineField& location = cellar("Location", "VARCHAR(60)", 60, &TWineCls::Location, "Location");
    Grid(location, 17, "Location", 80);
    Editor(location, P::epCellar, C::ecCombo, 2);
    Html(location, 9, "Place");
    location.FreeText = true;
    location.Imports = {{CT, "Location"}};

    TWineField& bin = cellar("Bin", "VARCHAR(30)", 30, &TWineCls::Bin, "Bin");
    Grid(bin, 18, "Bin", 48);
    Editor(bin, P::epCellar, C::ecCombo, 3);
    bin.FreeText = true;
    bin.Imports = {{CT, "Bin"}};

    // The grid's "Drink" column shows the whole window, "2024–2030", under the first year.
    TWineField& from = cellar("Drink_From", "SMALLINT", 6, &TWineCls::DrinkFrom, "Drink from");
    Grid(from, 19, "Drink", 72);
    Editor(from, P::epCellar, C::ecYear, 4);
    Html(from, 10, "Window");
    from.Sort = S::Number;
    from.Imports = {{CT, "BeginConsume", R::irYear}, {Vivino, "Drinking Window", R::irYearFrom}};

    TWineField& to = cellar("Drink_To", "SMALLINT", 6, &TWineCls::DrinkTo, "Drink to");
    Editor(to, P::epCellar, C::ecYear, 5);
    to.Sort = S::Number;
    to.Imports = {{CT, "EndConsume", R::irYear}, {Vivino, "Drinking Window", R::irYearTo}};

    TWineField& value = cellar("Bottle_Value", "VARCHAR(20)", 20, &TWineCls::BottleValue, "Value");
    Editor(value, P::epCellar, C::ecEdit, 6);
    value.Sort = S::Number;
    value.Imports = {{CT, "Valuation"}, {CT, "Value", R::irIfEmpty}};
    return fields;
}

// The wine's history: TASTINGS and CELLAR_LOG, each a row per event, keyed by its own GUID (the
// owned table's key, not a field). Their values travel as texts, as the cellar's do.
std::vector<TWineField> MakeHistoryFields() {
    std::vector<TWineField> fields;
    auto column = [&fields](TWineTable table, const char* name, TColumnKind kind, const char* sqlType,
                            int width, const char* caption) -> TWineField& {
        TWineField f{name, kind, width, table, sqlType};
        f.Caption = caption;
        if (kind == K::ckDate)
            f.Sort = S::Natural;
        fields.push_back(std::move(f));
        return fields.back();
    };
    constexpr TWineTable T = TWineTable::twTastings;
    column(T, "Wine_Id", K::ckText, "CHAR(38)", 38, "Wine ID").TastingText = &TTasting::WineID;
    TWineField& tasted = column(T, "Tasted", K::ckDate, "DATE", 0, "Tasted");
    tasted.TastingDate = &TTasting::Tasted;
    tasted.ShownIn = "TasteDate";
    TWineField& rating = column(T, "Rating", K::ckText, "VARCHAR(3)", 3, "Rating");
    rating.TastingText = &TTasting::Rating;
    rating.ShownIn = "Rating";
    rating.Sort = S::Number;
    struct TSheet {
        const char* Name;
        const char* SqlType;
        int Width;
        std::string TTasting::*Member;
    };
    const char* const v200 = "VARCHAR(200)";
    for (const TSheet& sheet :
         {TSheet{"Appearance", v200, 200, &TTasting::Appearance}, TSheet{"Nose", v200, 200, &TTasting::Nose},
          TSheet{"Palate", v200, 200, &TTasting::Palate}, TSheet{"Food", v200, 200, &TTasting::Food},
          TSheet{"Conclusion", v200, 200, &TTasting::Conclusion},
          TSheet{"Quality", "VARCHAR(10)", 10, &TTasting::Quality}}) {
        TWineField& f = column(T, sheet.Name, K::ckText, sheet.SqlType, sheet.Width, sheet.Name);
        f.TastingText = sheet.Member;
        f.ShownIn = sheet.Name;
        f.FreeText = true;
    }
    TWineField& notes = column(T, "Notes", K::ckTextBlob, "BLOB SUB_TYPE TEXT", 0, "Note");
    notes.TastingText = &TTasting::Notes;
    notes.FreeText = true;
    column(T, "Occasion", K::ckText, "VARCHAR(100)", 100, "Occasion").TastingText = &TTasting::Occasion;
    column(T, "Taster", K::ckText, "VARCHAR(60)", 60, "Taster").TastingText = &TTasting::Taster;
    column(T, "Movement_Id", K::ckText, "CHAR(38)", 38, "Movement ID").TastingText = &TTasting::MovementKey;
    column(T, "Origin", K::ckText, "VARCHAR(100)", 100, "Origin").TastingText = &TTasting::Origin;
    // The journal's user who wrote it: on a shared journal, the person's own login.
    column(T, "Entered_By", K::ckText, "VARCHAR(63)", 63, "By").TastingText = &TTasting::EnteredBy;
    column(T, "Entered", K::ckText, "BIGINT", 20, "Entered").TastingNumber = &TTasting::Entered;

    constexpr TWineTable L = TWineTable::twCellarLog;
    column(L, "Wine_Id", K::ckText, "CHAR(38)", 38, "Wine ID").MovementText = &TMovement::WineID;
    TWineField& moved = column(L, "Moved", K::ckDate, "DATE", 0, "Date");
    moved.MovementDate = &TMovement::Date;
    moved.ShownIn = "Purchased";
    TWineField& count = column(L, "Bottles", K::ckText, "INTEGER", 11, "Bottles");
    count.MovementCount = &TMovement::Count;
    count.Sort = S::Number;
    column(L, "Kind", K::ckText, "VARCHAR(10)", 10, "Kind").MovementText = &TMovement::Kind;
    TWineField& price = column(L, "Price", K::ckText, "VARCHAR(20)", 20, "Price");
    price.MovementText = &TMovement::Price;
    price.ShownIn = "Price";
    price.Sort = S::Number;
    TWineField& source = column(L, "Source", K::ckText, "VARCHAR(100)", 100, "Source");
    source.MovementText = &TMovement::Source;
    source.ShownIn = "Supplier";
    column(L, "Note", K::ckText, "VARCHAR(200)", 200, "Note").MovementText = &TMovement::Note;
    column(L, "Origin", K::ckText, "VARCHAR(100)", 100, "Origin").MovementText = &TMovement::Origin;
    column(L, "Entered_By", K::ckText, "VARCHAR(63)", 63, "By").MovementText = &TMovement::EnteredBy;
    column(L, "Entered", K::ckText, "BIGINT", 20, "Entered").MovementNumber = &TMovement::Entered;
    return fields;
}

bool SameName(std::string_view a, std::string_view b) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&up](char x, char y) { return up(x) == up(y); });
}

} // namespace

std::span<const TWineField> HistoryFields() {
    static const std::vector<TWineField> fields = MakeHistoryFields();
    return fields;
}

const TWineField* FindHistoryField(TWineTable table, std::string_view name) {
    for (const TWineField& field : HistoryFields())
        if (field.Table == table && SameName(field.Name, name))
            return &field;
    return nullptr;
}

std::span<const TWineField> WineFields() {
    static const std::vector<TWineField> fields = MakeFields();
    return fields;
}

const TWineField* FindWineField(std::string_view name) {
    for (const TWineField& field : WineFields())
        if (SameName(field.Name, name))
            return &field;
    return nullptr;
}

size_t WineFieldIndex(std::string_view name) {
    const TWineField* field = FindWineField(name);
    if (!field)
        throw Exception("no column " + std::string(name));
    return static_cast<size_t>(field - WineFields().data());
}

std::vector<const TWineField*> TableFields(TWineTable table) {
    std::vector<const TWineField*> fields;
    const bool history = table == TWineTable::twTastings || table == TWineTable::twCellarLog;
    for (const TWineField& field : history ? HistoryFields() : WineFields())
        if (field.Table == table)
            fields.push_back(&field);
    return fields;
}

std::span<const TOwnedTable> OwnedTables() {
    // A primary key brings its own index on the key; the one named here serves a CELLAR made
    // without that key (by hand or an older tool), so a save does not read the whole table.
    static const std::vector<TOwnedTable> tables = {
        {"CELLAR", TWineTable::twCellar, "ID", "CHAR(38)", {{"CELLAR_ID", "ID"}}},
        {"TASTINGS", TWineTable::twTastings, "TASTING_ID", "CHAR(38)", {{"TASTINGS_WINE", "WINE_ID"}}},
        {"CELLAR_LOG", TWineTable::twCellarLog, "MOVEMENT_ID", "CHAR(38)", {{"CELLAR_LOG_WINE", "WINE_ID"}}},
        // A label picture's bytes once, under the SHA-256 of the bytes, however many wines show it.
        {"PICTURES",
         TWineTable::twNone,
         "PICTURE_ID",
         "CHAR(64)",
         {},
         {{"BYTES", "BLOB SUB_TYPE 0"},
          {"BYTE_COUNT", "INTEGER"},
          {"TYPE", "VARCHAR(20)"},
          {"WIDTH", "INTEGER"},
          {"HEIGHT", "INTEGER"}}},
        // A wine's picture in one role; the key is the name GUID of the wine's ID and the role.
        {"WINE_PICTURES",
         TWineTable::twNone,
         "LINK_ID",
         "CHAR(38)",
         {{"WINE_PICTURES_WINE", "WINE_ID"}},
         {{"WINE_ID", "CHAR(38)"},
          {"ROLE", "VARCHAR(10)"},
          {"PICTURE_ID", "CHAR(64)"},
          {"FILE", "VARCHAR(200)"}}},
        // What each save on a shared journal changed, in the save's transaction: the other computers
        // read the wines named here again. Numbered in the order the saves wrote, not committed.
        {"CHANGES",
         TWineTable::twNone,
         "SEQ",
         "BIGINT",
         {{"CHANGES_WINE", "WINE_ID"}},
         {{"WINE_ID", "CHAR(38)"},
          {"KIND", "VARCHAR(10)"},
          {"TABLE_NAME", "VARCHAR(31)"},
          {"WHO", "VARCHAR(63)"},
          {"CHANGED_AT", "TIMESTAMP"},
          {"CONNECTION_ID", "BIGINT"}},
         "CHANGES_SEQ"},
    };
    return tables;
}

std::vector<TOwnedColumn> OwnedColumns(const TOwnedTable& table) {
    std::vector<TOwnedColumn> columns;
    for (const TWineField* field : TableFields(table.Table))
        columns.push_back({field->ColumnName(), field->SqlType});
    columns.insert(columns.end(), table.Columns.begin(), table.Columns.end());
    return columns;
}

const TOwnedTable& OwnedTable(TWineTable table) {
    for (const TOwnedTable& owned : OwnedTables())
        if (owned.Table == table && table != TWineTable::twNone)
            return owned;
    throw Exception("the program owns no such table");
}

std::vector<const TWineField*> GridFields() {
    std::vector<const TWineField*> shown;
    for (const TWineField& field : WineFields())
        if (field.GridOrder >= 0)
            shown.push_back(&field);
    std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->GridOrder < b->GridOrder; });
    return shown;
}

std::vector<const TWineField*> EditorFields(TEditorPage page) {
    std::vector<const TWineField*> shown;
    for (const TWineField& field : WineFields())
        if (field.Page == page)
            shown.push_back(&field);
    std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->EditorOrder < b->EditorOrder; });
    return shown;
}

std::string FieldCaption(const TWineField& field, const std::vector<std::string>& ownLabels) {
    if (field.OwnLabel > 0 && static_cast<size_t>(field.OwnLabel) <= ownLabels.size()) {
        const std::string& label = ownLabels[static_cast<size_t>(field.OwnLabel) - 1];
        if (label.find_first_not_of(" \t") != std::string::npos)
            return label;
    }
    return field.Caption;
}
