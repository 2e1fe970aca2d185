#include "store/WineSelection.h"

#include "store/WineCls.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace {
// A date's whole day, as the cache keeps dates.
int32_t Day(double dateTime) {
    return static_cast<int32_t>(std::floor(dateTime));
}
} // namespace

bool TWineFilter::Empty() const {
    return *this == TWineFilter{};
}

void TWineSelection::QuickSearch(const std::string& text) {
    if (text.empty()) {
        // Matches nothing; only a pending edit is posted, as any search does.
        m_cds.CheckBrowseMode();
        return;
    }
    // Which of them matched first does not matter: the row is the same.
    std::vector<const TField*> searched;
    for (const TWineField& field : WineFields())
        if (field.QuickSearched)
            searched.push_back(m_cds.FieldByName(field.Name));
    const int row = m_cds.FindText(searched, text);
    // When nothing matches, the current row stays current.
    if (row >= 0)
        m_cds.SetRecNo(row + 1);
}

void TWineSelection::FilterByType(TWineType wineType) {
    // The expression first: turning filtering on applies whatever expression is set, so the other
    // order would filter twice.
    switch (wineType) {
    case wtWhite:
        m_cds.SetFilter("Colour = 'White'");
        break;
    case wtRed:
        m_cds.SetFilter("Colour = 'Red'");
        break;
    case wtRose:
        m_cds.SetFilter("Colour = 'Rose'");
        break;
    case wtSparkling:
        m_cds.SetFilter("Colour = 'Sparkling'");
        break;
    case wtNone:
    default:
        m_cds.SetFilter("");
        break;
    }
    m_cds.SetFiltered(true);
}

void TWineSelection::SortBy(const std::string& column, TSortDirection direction) {
    const TField* field = column.empty() ? nullptr : m_cds.FindField(column);
    if (!field || direction == TSortDirection::None) {
        m_sortColumn.clear();
        m_sortDirection = TSortDirection::None;
        m_cds.SetSortFields({});
        return;
    }
    m_sortColumn = field->FieldName;
    m_sortDirection = direction;
    // Ascending by name is the designed order itself.
    if (field == &m_nameField && direction == TSortDirection::Ascending) {
        m_cds.SetSortFields({});
        return;
    }
    const TWineField* wineField = FindWineField(column);
    m_cds.SetSortFields({TClientDataSet::TSortField{field, wineField ? wineField->Sort : TSortKind::Text,
                                                    direction == TSortDirection::Descending}});
}

std::vector<const TField*> TWineSelection::FindFields() const {
    std::vector<const TField*> searched;
    for (int i = 0; i < m_cds.FieldCount(); ++i)
        if (const TWineField* f = FindWineField(m_cds.Fields(i)->FieldName); f && f->FreeText)
            searched.push_back(m_cds.Fields(i));
    return searched;
}

void TWineSelection::FindWines(const std::string& text) {
    m_findText = text;
    if (m_cds.Active())
        m_cds.SetFindText(FindFields(), text);
}

bool TWineSelection::PrepareFind(std::chrono::milliseconds budget) {
    return m_cds.Active() && m_cds.PrepareFind(FindFields(), budget);
}

void TWineSelection::SetWineFilter(const TWineFilter& filter) {
    m_wineFilter = filter;
    if (!m_cds.Active())
        return;
    using K = TValueCondition::Kind;
    std::vector<TValueCondition> conditions;
    auto oneOf = [&](const char* column, const std::vector<std::string>& values) {
        if (!values.empty())
            conditions.push_back({m_cds.FieldByName(column)->Index(), K::OneOf, values, {}, {}, {}, {}});
    };
    auto numbers = [&](const char* column, std::optional<double> from, std::optional<double> to) {
        if (from || to)
            conditions.push_back({m_cds.FieldByName(column)->Index(), K::NumberRange, {}, from, to, {}, {}});
    };
    auto dates = [&](const char* column, std::optional<double> from, std::optional<double> to) {
        if (from || to)
            conditions.push_back({m_cds.FieldByName(column)->Index(),
                                  K::DateRange,
                                  {},
                                  {},
                                  {},
                                  from ? std::optional<int32_t>(Day(*from)) : std::nullopt,
                                  to ? std::optional<int32_t>(Day(*to)) : std::nullopt});
    };
    oneOf("Colour", filter.Types);
    oneOf("Country", filter.Countries);
    oneOf("Grape", filter.Grapes);
    oneOf("Region", filter.Regions);
    numbers("Vintage", filter.VintageFrom, filter.VintageTo);
    numbers("Rating", filter.RatingFrom, filter.RatingTo);
    numbers("Price", filter.PriceFrom, filter.PriceTo);
    dates("Purchased", filter.PurchasedFrom, filter.PurchasedTo);
    // The drinking window: both years may be open, a wine without bottles has nothing to drink.
    const double year = filter.DrinkYear;
    auto bound = [&](const char* column, std::optional<double> min, std::optional<double> max, bool open) {
        TValueCondition c{m_cds.FieldByName(column)->Index(), K::NumberRange, {}, min, max, {}, {}};
        c.noNumberPasses = open;
        conditions.push_back(std::move(c));
    };
    if (filter.Drink != TWineFilter::TDrinkWindow::Any) {
        bound("Bottles", 1, std::nullopt, false);
        if (filter.Drink == TWineFilter::TDrinkWindow::Now) {
            bound("Drink_From", std::nullopt, year, true);
            bound("Drink_To", year, std::nullopt, true);
        } else {
            bound("Drink_To", std::nullopt, year - 1, false);
        }
    }
    if (filter.NeverTasted)
        conditions.push_back({m_cds.FieldByName("TasteDate")->Index(), K::NoDate, {}, {}, {}, {}, {}});
    else
        dates("TasteDate", filter.TastedFrom, filter.TastedTo);
    m_cds.SetConditions(std::move(conditions));
}

void TWineSelection::ClearFilter() {
    m_findText.clear();
    m_wineFilter = TWineFilter{};
    if (!m_cds.Active())
        return;
    m_cds.SetFindText({}, "");
    m_cds.SetConditions({});
    FilterByType(wtNone);
}

void TWineSelection::Apply() {
    if (!m_findText.empty())
        FindWines(m_findText);
    if (!m_wineFilter.Empty())
        SetWineFilter(m_wineFilter);
}