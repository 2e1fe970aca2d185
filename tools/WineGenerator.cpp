#include "tools/WineGenerator.h"

#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"
#include "store/WineCls.h"
#include "store/WinesSchema.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

struct TStyle {
    const char* Name;
    const char* Colour;
    const char* Grape;
    const char* Region;
    const char* Country;
};

const TStyle kStyles[] = {
    {"Chablis", "White", "Chardonnay", "Burgundy", "France"},
    {"Chablis Premier Cru", "White", "Chardonnay", "Burgundy", "France"},
    {"Meursault", "White", "Chardonnay", "Burgundy", "France"},
    {"Pouilly-Fumé", "White", "Sauvignon Blanc", "Loire", "France"},
    {"Sancerre", "White", "Sauvignon Blanc", "Loire", "France"},
    {"Vouvray", "White", "Chenin Blanc", "Loire", "France"},
    {"Gewürztraminer Réserve", "White", "Gewürztraminer", "Alsace", "France"},
    {"Riesling Kabinett", "White", "Riesling", "Mosel", "Germany"},
    {"Grüner Veltliner", "White", "Grüner Veltliner", "Wachau", "Austria"},
    {"Sauvignon Blanc", "White", "Sauvignon Blanc", "Marlborough", "New Zealand"},
    {"Albariño", "White", "Albariño", "Rías Baixas", "Spain"},
    {"Soave Classico", "White", "Garganega", "Veneto", "Italy"},
    {"Château Margaux", "Red", "Cabernet Sauvignon", "Bordeaux", "France"},
    {"Pauillac", "Red", "Cabernet Sauvignon", "Bordeaux", "France"},
    {"Saint-Émilion Grand Cru", "Red", "Merlot", "Bordeaux", "France"},
    {"Gevrey-Chambertin", "Red", "Pinot Noir", "Burgundy", "France"},
    {"Châteauneuf-du-Pape", "Red", "Grenache", "Rhône", "France"},
    {"Côte-Rôtie", "Red", "Syrah", "Rhône", "France"},
    {"Barolo", "Red", "Nebbiolo", "Piedmont", "Italy"},
    {"Brunello di Montalcino", "Red", "Sangiovese", "Tuscany", "Italy"},
    {"Chianti Classico Riserva", "Red", "Sangiovese", "Tuscany", "Italy"},
    {"Amarone della Valpolicella", "Red", "Corvina", "Veneto", "Italy"},
    {"Rioja Gran Reserva", "Red", "Tempranillo", "Rioja", "Spain"},
    {"Ribera del Duero Crianza", "Red", "Tempranillo", "Ribera del Duero", "Spain"},
    {"Shiraz", "Red", "Shiraz", "Barossa Valley", "Australia"},
    {"Malbec Reserva", "Red", "Malbec", "Mendoza", "Argentina"},
    {"Pinotage", "Red", "Pinotage", "Stellenbosch", "South Africa"},
    {"Zinfandel", "Red", "Zinfandel", "Sonoma County", "USA"},
    {"Napa Cabernet", "Red", "Cabernet Sauvignon", "Napa Valley", "USA"},
    {"Côtes de Provence Rosé", "Rose", "Grenache", "Provence", "France"},
    {"Tavel", "Rose", "Grenache", "Rhône", "France"},
    {"Rosado", "Rose", "Garnacha", "Navarra", "Spain"},
    {"White Zinfandel", "Rose", "Zinfandel", "California", "USA"},
    {"Champagne Brut", "Sparkling", "Chardonnay", "Champagne", "France"},
    {"Champagne Blanc de Noirs", "Sparkling", "Pinot Noir", "Champagne", "France"},
    {"Crémant de Loire", "Sparkling", "Chenin Blanc", "Loire", "France"},
    {"Prosecco Superiore", "Sparkling", "Glera", "Veneto", "Italy"},
    {"Cava Brut Nature", "Sparkling", "Macabeo", "Penedès", "Spain"},
    {"English Sparkling Wine", "Sparkling", "Chardonnay", "Sussex", "England"},
};

const char* const kVineyards[] = {
    "Domaine Leflaive",
    "Domaine William Fèvre",
    "Château Latour",
    "Château Pichon Baron",
    "Penfolds",
    "Cloudy Bay",
    "Marqués de Murrieta",
    "Bodega Catena Zapata",
    "Antinori",
    "Gaja",
    "Giacomo Conterno",
    "Domaine de la Janasse",
    "E. Guigal",
    "Dr. Loosen",
    "Weingut Knoll",
    "Kanonkop",
    "Ridge Vineyards",
    "Moët & Chandon",
    "Bollinger",
    "Nyetimber",
    "Codorníu",
    "Bisol",
    "Château d'Esclans",
    "Domaine Huet",
    "Pazo de Señoráns",
    "Vega Sicilia",
    "Torbreck",
    "Dog Point",
    "Cave de Tain",
    "Quinta do Crasto",
};

const char* const kSuppliers[] = {
    "The Wine Society",
    "Majestic Wine",
    "Berry Bros & Rudd",
    "Corney & Barrow",
    "Local wine shop",
    "Direct from the vineyard",
    "Duty free",
    "Supermarket",
    "Auction",
    "Lay & Wheeler",
    "Gift",
    "Wine club",
    "Cellar door",
    "Online",
};

struct TSampleTasting {
    const char* Colour;
    std::vector<const char*> Looks;
    std::vector<const char*> Noses;
};

const TSampleTasting kTastings[] = {
    {"White",
     {"Pale straw with green glints.", "Clear lemon gold.", "Deep gold, quite developed."},
     {"Citrus peel, white flowers and wet stone on the nose.", "Petrol, lime and honeysuckle — classic.",
      "Gooseberry, cut grass and passion fruit.", "Ripe pear, hazelnut and buttered toast.",
      "Lychee, rose water and a pinch of ginger."}},
    {"Red",
     {"Deep ruby, almost opaque at the core.", "Garnet with a brick rim.", "Medium purple, youthful."},
     {"Blackcurrant, cedar and a little pencil shaving.", "Red cherry, rose petal and tar.",
      "Ripe plum, liquorice and sweet spice from the oak.", "Smoky, with black olive, violet and bacon fat.",
      "Dried fig, café au lait and tobacco leaf."}},
    {"Rose",
     {"Bright salmon pink.", "Pale onion skin.", "Vivid raspberry pink."},
     {"Strawberry, watermelon and herbes de Provence.", "Redcurrant, peach and a saline edge.",
      "Wild strawberry and orange blossom."}},
    {"Sparkling",
     {"Fine, persistent bead; pale gold.", "Lively mousse, straw yellow.", "Copper tints, tiny bubbles."},
     {"Brioche, green apple and a hint of crème brûlée.", "Lemon curd, almond and chalk.",
      "Pear drops and elderflower, very fresh."}},
};

const char* const kPalates[] = {
    "Crisp acidity carries a long, saline finish.",
    "Firm tannins that need a few more years.",
    "Round and generous, a touch of sweetness on the mid-palate.",
    "Silky texture; the fruit fades a little quickly.",
    "Dry, mineral and very precise.",
    "Big, warm and slightly alcoholic — 14.5% shows.",
    "Creamy mousse, fresh and lively.",
    "Well balanced, with savoury notes coming through.",
};

const char* const kVerdicts[] = {
    "Would buy again.",
    "Good value for the price.",
    "Drink now.",
    "Keep until 2030 at least.",
    "A little disappointing after the last bottle.",
    "Excellent with roast lamb.",
    "Served with sole meunière — a perfect match.",
    "Opened for Zoë's birthday; everyone loved it.",
    "Slightly corked? Check the second bottle.",
    "Decant for an hour before serving.",
};

const char* const kFoods[] = {"Roast lamb",   "Oysters",     "Mushroom risotto", "Cheese board",
                              "Grilled fish", "Duck confit", "Spicy Thai food",  "Aperitif"};
const char* const kQualities[] = {"Poor", "Fair", "Good", "Very good", "Excellent", "Superb"};
const char* const kCustoms[] = {"Bin 12",      "Rack B, shelf 3", "Case of 6",      "Magnum",
                                "Half bottle", "En primeur",      "Gift from Anna", "Screw cap"};
const char* const kPictureFolders[] = {"/home/anna/Pictures/wines/", "/home/anna/Pictures/labels/",
                                       "/media/usb/Wine photos/"};

std::string Slug(const std::string& name) {
    std::string slug;
    for (char c : LowerCaseAscii(name))
        slug += (c == ' ' || c == '\'') ? '-' : c;
    return slug;
}

std::string UpperCaseAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

} // namespace

TWineGenerator::TWineGenerator(uint64_t seed) : m_state(seed), m_row(WinesColumns().size()) {}

// SplitMix64: tiny, fast, and defined bit for bit.
uint64_t TWineGenerator::Random() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int TWineGenerator::Below(int n) {
    return static_cast<int>(Random() % static_cast<uint64_t>(n));
}

bool TWineGenerator::Chance(int percent) {
    return Below(100) < percent;
}

void TWineGenerator::SetText(size_t column, std::string text) {
    TWineValue& v = m_row[column];
    v.IsNull = false;
    v.Text = std::move(text);
}

void TWineGenerator::SetDate(size_t column, int days) {
    TWineValue& v = m_row[column];
    v.IsNull = false;
    v.Days = days;
}

std::string TWineGenerator::Guid() {
    const uint64_t hi = Random(), lo = Random();
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>((hi & 0x0FFF) | 0x4000),
                  static_cast<unsigned>(((lo >> 48) & 0x3FFF) | 0x8000),
                  static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return text;
}

std::string TWineGenerator::Notes(const char* colour, const char* lineBreak) {
    const TSampleTasting* tasting = &kTastings[0];
    for (const TSampleTasting& t : kTastings)
        if (std::strcmp(t.Colour, colour) == 0)
            tasting = &t;
    auto pick = [this](const std::vector<const char*>& items) {
        return std::string(items[Below(static_cast<int>(items.size()))]);
    };
    std::string notes = pick(tasting->Looks);
    notes += lineBreak;
    notes += pick(tasting->Noses);
    notes += lineBreak;
    notes += Pick(kPalates);
    notes += ' ';
    notes += Pick(kPalates);
    notes += lineBreak;
    if (Chance(50))
        notes += lineBreak; // a blank line between the tasting and the verdict
    notes += Pick(kVerdicts);
    if (Chance(40)) {
        notes += ' ';
        notes += Pick(kVerdicts);
    }
    return notes;
}

const std::vector<TWineValue>& TWineGenerator::Next() {
    for (TWineValue& v : m_row)
        v = TWineValue();

    // What the wine's fields have in common, drawn first.
    TSketch wine;
    const TStyle& style = Pick(kStyles);
    wine.Colour = style.Colour;
    wine.Grape = style.Grape;
    wine.Region = style.Region;
    wine.Country = style.Country;
    wine.Vineyard = Pick(kVineyards);
    // Some names differ from others only in case, as typed by hand.
    wine.Name = style.Name;
    const int caseRoll = Below(100);
    if (caseRoll < 6)
        wine.Name = LowerCaseAscii(wine.Name);
    else if (caseRoll < 9)
        wine.Name = UpperCaseAscii(wine.Name);
    if (Chance(30))
        wine.Name = wine.Vineyard + ' ' + wine.Name;
    wine.PurchasedYear = 1998 + Below(27);
    wine.Purchased = static_cast<int>(EncodeDate(wine.PurchasedYear, 1, 1)) + Below(365);

    const std::vector<const TWineField*>& fields = Fields();
    for (size_t column = 0; column < fields.size(); ++column)
        Fill(column, *fields[column], wine);
    return m_row;
}

const std::vector<const TWineField*>& TWineGenerator::Fields() {
    static const std::vector<const TWineField*> fields = TableFields(TWineTable::twWines);
    return fields;
}

void TWineGenerator::Fill(size_t column, const TWineField& field, const TSketch& wine) {
    const std::string_view colour = wine.Colour;
    auto is = [&field](std::string TWineCls::*member) { return field.Text == member; };
    if (field.Date == &TWineCls::Purchased) {
        if (!Chance(4))
            SetDate(column, wine.Purchased);
    } else if (field.Date == &TWineCls::TasteDate) {
        if (Chance(55))
            SetDate(column, wine.Purchased + Below(2500));
    } else if (is(&TWineCls::ID)) {
        SetText(column, Guid());
    } else if (is(&TWineCls::Wine)) {
        SetText(column, wine.Name);
    } else if (is(&TWineCls::Vineyard)) {
        if (!Chance(5))
            SetText(column, wine.Vineyard);
    } else if (is(&TWineCls::Region)) {
        if (!Chance(5))
            SetText(column, wine.Region);
    } else if (is(&TWineCls::Colour)) {
        SetText(column, wine.Colour);
    } else if (is(&TWineCls::Price)) {
        if (!Chance(5)) {
            // Mostly whole and half units, some shelf prices ending in .99, a few expensive bottles.
            int cents = (8 + Below(80)) * 50 - (Chance(30) ? 1 : 0);
            if (Chance(10))
                cents += Below(400) * 100;
            char price[24];
            std::snprintf(price, sizeof price, "%d.%02d", cents / 100, cents % 100);
            SetText(column, price);
        }
    } else if (is(&TWineCls::Vintage)) {
        if (colour == "Sparkling" && Chance(40))
            SetText(column, "NV");
        else if (!Chance(3))
            SetText(column, std::to_string(wine.PurchasedYear - 1 - Below(12)));
    } else if (is(&TWineCls::Supplier)) {
        if (!Chance(10))
            SetText(column, Pick(kSuppliers));
    } else if (is(&TWineCls::Rating)) {
        SetText(column, std::to_string(Below(11)));
    } else if (is(&TWineCls::Grape)) {
        if (!Chance(8))
            SetText(column, Chance(10) ? "Blend" : wine.Grape);
    } else if (is(&TWineCls::Notes)) {
        // Notes typed on Windows carry CR LF line breaks.
        const int notesRoll = Below(100);
        if (notesRoll < 3)
            SetText(column, ""); // an empty memo, which is not NULL
        else if (notesRoll >= 12)
            SetText(column, Notes(wine.Colour, Chance(25) ? "\r\n" : "\n"));
    } else if (is(&TWineCls::Image)) {
        if (Chance(30))
            SetText(column,
                    std::string(Pick(kPictureFolders)) + Slug(wine.Name) + (Chance(20) ? ".JPG" : ".jpg"));
    } else if (is(&TWineCls::Country)) {
        // The columns the program never touches are mostly empty.
        if (Chance(15))
            SetText(column, wine.Country);
    } else if (is(&TWineCls::Appearance)) {
        if (Chance(5))
            SetText(column, "Clear, bright");
    } else if (is(&TWineCls::Nose)) {
        if (Chance(5))
            SetText(column, "Clean, developing");
    } else if (is(&TWineCls::Palate)) {
        if (Chance(5))
            SetText(column, Pick(kPalates));
    } else if (is(&TWineCls::Food)) {
        if (Chance(5))
            SetText(column, Pick(kFoods));
    } else if (is(&TWineCls::Conclusion)) {
        if (Chance(5))
            SetText(column, Pick(kVerdicts));
    } else if (is(&TWineCls::Quality)) {
        if (Chance(5))
            SetText(column, Pick(kQualities));
    } else if (field.OwnLabel > 0) {
        // The user's own fields: the first one used most.
        if (Chance(field.OwnLabel == 1 ? 4 : field.OwnLabel == 2 ? 2 : 1))
            SetText(column, Pick(kCustoms));
    } else if (is(&TWineCls::CustomMemo)) {
        if (Chance(3))
            SetText(column, Chance(50) ? std::string() : std::string("Cellar book:\r\n") + Pick(kCustoms));
    } else {
        FillByKind(column, field, wine);
    }
}

void TWineGenerator::FillByKind(size_t column, const TWineField& field, const TSketch& wine) {
    // A field this generator has no words for: now and then a value of its kind that fits it.
    if (!Chance(10))
        return;
    switch (field.Kind) {
    case TColumnKind::ckDate:
        SetDate(column, wine.Purchased + Below(1000));
        break;
    case TColumnKind::ckTextBlob:
        SetText(column, std::string(Pick(kVerdicts)) + "\r\n" + Pick(kPalates));
        break;
    default: {
        std::string text = Pick(kCustoms);
        if (field.Width > 0 && text.size() > static_cast<size_t>(field.Width))
            text.resize(static_cast<size_t>(field.Width));
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        if (!text.empty())
            SetText(column, text);
        break;
    }
    }
}
