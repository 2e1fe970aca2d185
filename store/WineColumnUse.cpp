#include "store/WineColumnUse.h"

#include "platform/core/SysUtils.h"
#include "store/WinesSchema.h"

#include <string>

TWineColumnUse WineColumnUse(std::string_view column) {
    const std::string name = LowerCaseAscii(column);
    // The designed order is by name as the field holds it; the price, vintage and rating are
    // numbers written as text.
    TWineColumnUse use;
    if (name == "wine")
        use.sortKind = TSortKind::Natural;
    else if (name == "price" || name == "vintage" || name == "rating")
        use.sortKind = TSortKind::Number;
    for (const TColumnInfo& info : WinesColumns()) {
        if (!SameText(info.Name, name))
            continue;
        if (info.Kind == TColumnKind::ckDate)
            use.sortKind = TSortKind::Natural;
        // The identifier is the program's, not the user's: its hex digits would match every wine.
        use.freeText = info.Kind != TColumnKind::ckDate && name != "id";
    }
    return use;
}
