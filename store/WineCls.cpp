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
