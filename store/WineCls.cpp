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

bool TWineCls::HasCellar() const {
    for (const TWineField* field : TableFields(TWineTable::twCellar))
        if ((this->*field->Text).find_first_not_of(" \t\r\n") != std::string::npos)
            return true;
    return false;
}

void TWineCls::InitNew() {
    ID = TStringUtils::NewGUID();
    Purchased = Date();
    // The same value, not a second call of Date(): both must name one day even across midnight.
    TasteDate = Purchased;
    Price.clear();
    IsNew = true;
}
