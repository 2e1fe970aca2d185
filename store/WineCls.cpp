#include "store/WineCls.h"

#include "store/UtilsCls.h"

TWineCls::TWineCls() {
    Clear();
}

void TWineCls::Clear() {
    ID.clear();
    Price.clear();
    IsNew = false;
}

void TWineCls::InitNew() {
    ID = TStringUtils::NewGUID();
    Purchased = Date();
    // The same value, not a second call of Date(): both must name one day even across midnight.
    TasteDate = Purchased;
    Price.clear();
    IsNew = true;
}

std::span<const TWineField> WineFields() {
    static const TWineField fields[] = {
        {"ID", &TWineCls::ID},
        {"Wine", &TWineCls::Wine},
        {"Vineyard", &TWineCls::Vineyard},
        {"Region", &TWineCls::Region},
        {"Colour", &TWineCls::Colour},
        {"Purchased", nullptr, &TWineCls::Purchased},
        {"Price", &TWineCls::Price},
        {"Vintage", &TWineCls::Vintage},
        {"Supplier", &TWineCls::Supplier},
        {"Rating", &TWineCls::Rating},
        {"Grape", &TWineCls::Grape},
        {"Notes", &TWineCls::Notes},
        {"TasteDate", nullptr, &TWineCls::TasteDate},
        {"Image", &TWineCls::Image},
    };
    return fields;
}
