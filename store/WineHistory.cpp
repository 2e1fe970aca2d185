#include "store/WineHistory.h"

#include "platform/core/SysUtils.h"
#include "platform/db/FbClient.h"
#include "store/WineCls.h"
#include "store/WineFields.h"
#include "store/WineHistoryWriter.h"
#include "store/WinesSchema.h"

const std::vector<std::string>& MovementKinds() {
    static const std::vector<std::string> kinds = {kBought, kDrunk, kGiven, kBroken, kCounted};
    return kinds;
}

namespace {
using TShownPairs = std::vector<std::pair<const TWineField*, const TWineField*>>;

// The columns of `table` that WINES shows, each with the field of WINES that shows it: found once,
// as a save copies them.
TShownPairs ShownPairs(TWineTable table) {
    TShownPairs pairs;
    for (const TWineField* f : TableFields(table))
        if (*f->ShownIn)
            pairs.emplace_back(f, FindWineField(f->ShownIn));
    return pairs;
}

// Calls `visit(historyField, wineField)` for each column of `table` that WINES shows.
template <class Visit> void ForEachShown(TWineTable table, Visit visit) {
    static const TShownPairs tastings = ShownPairs(TWineTable::twTastings);
    static const TShownPairs movements = ShownPairs(TWineTable::twCellarLog);
    for (const auto& [f, w] : table == TWineTable::twTastings ? tastings : movements)
        visit(*f, *w);
}
} // namespace

TTasting TastingOfWine(const TWineCls& wine) {
    TTasting tasting;
    tasting.WineID = Trim(wine.ID);
    ForEachShown(TWineTable::twTastings, [&](const TWineField& f, const TWineField& w) {
        if (f.TastingDate)
            tasting.*f.TastingDate = DateOf(wine.*w.Date);
        else
            tasting.*f.TastingText = Trim(wine.*w.Text);
    });
    return tasting;
}

void ShowTastingInWine(const TTasting& tasting, TWineCls& wine) {
    ForEachShown(TWineTable::twTastings, [&](const TWineField& f, const TWineField& w) {
        if (f.TastingDate)
            wine.*w.Date = tasting.*f.TastingDate;
        else
            wine.*w.Text = tasting.*f.TastingText;
    });
}

void ShowPurchaseInWine(const TMovement& bought, TWineCls& wine) {
    ForEachShown(TWineTable::twCellarLog, [&](const TWineField& f, const TWineField& w) {
        if (f.MovementDate)
            wine.*w.Date = bought.*f.MovementDate;
        else
            wine.*w.Text = bought.*f.MovementText;
    });
}

const TTasting* LatestTasting(const std::vector<TTasting>& tastings) {
    const TTasting* latest = nullptr;
    for (const TTasting& t : tastings)
        if (!latest || DateOf(t.Tasted) > DateOf(latest->Tasted) ||
            (DateOf(t.Tasted) == DateOf(latest->Tasted) && t.Entered > latest->Entered))
            latest = &t;
    return latest;
}

bool WineHasTasting(const TWineCls& wine) {
    bool has = false;
    ForEachShown(TWineTable::twTastings, [&](const TWineField&, const TWineField& w) {
        has = has || (w.IsDate() ? wine.*w.Date != 0 : !Trim(wine.*w.Text).empty());
    });
    return has;
}

std::string FirstLine(std::string_view note) {
    const std::string text = Trim(note);
    return Trim(std::string_view(text).substr(0, text.find_first_of("\r\n")));
}

TDateTime FirstHistoryDate() {
    return EncodeDate(1900, 1, 1);
}

TDateTime LastHistoryDate() {
    return EncodeDate(2100, 12, 31);
}

TWineHistory ReadWineHistory(FbAttachment& att, FbTransaction& tra, const std::string& wineId) {
    if (!HasHistoryTables(att, tra))
        return {};
    TWineHistoryWriter reader;
    reader.Reset(&att);
    return reader.Read(tra, wineId);
}

TTasting InsertTasting(FbAttachment& att, FbTransaction& tra, const TTasting& tasting) {
    TWineHistoryWriter writer;
    writer.Reset(&att);
    TTasting written = tasting;
    writer.InsertTasting(tra, written);
    return written;
}

TMovement InsertMovement(FbAttachment& att, FbTransaction& tra, const TMovement& movement) {
    TWineHistoryWriter writer;
    writer.Reset(&att);
    TMovement written = movement;
    writer.InsertMovement(tra, written);
    return written;
}

TBottleState ReadBottleState(FbAttachment& att, FbTransaction& tra, const std::string& wineId) {
    TWineHistoryWriter reader;
    reader.Reset(&att);
    return reader.State(tra, wineId);
}

TMovement OpeningMovement(const TWineCls& wine, int64_t onHand, TDateTime today) {
    TMovement opening;
    opening.WineID = Trim(wine.ID);
    opening.Count = static_cast<int>(onHand);
    opening.Date = DateOf(today);
    bool bought = false;
    ForEachShown(TWineTable::twCellarLog, [&](const TWineField& f, const TWineField& w) {
        if (f.MovementDate) {
            const TDateTime purchased = DateOf(wine.*w.Date);
            bought = purchased != 0;
            // A date the history cannot hold (typed long ago) leaves today's.
            if (bought && purchased >= FirstHistoryDate() && purchased <= LastHistoryDate())
                opening.*f.MovementDate = purchased;
        } else {
            opening.*f.MovementText = Trim(wine.*w.Text);
            bought = bought || !(opening.*f.MovementText).empty();
        }
    });
    if (bought)
        opening.Kind = kBought;
    else if (onHand != 0)
        opening.Kind = kCounted;
    return opening;
}

TMovement BalanceBottles(FbAttachment& att, FbTransaction& tra, const TWineCls& wine) {
    TWineHistoryWriter writer;
    writer.Reset(&att);
    const TBottleState state = writer.State(tra, wine.ID);
    TMovement movement;
    if (state.Movements == 0) {
        if (state.OnHand == 0)
            return {};
        movement = OpeningMovement(wine, state.OnHand, Date());
    } else if (state.Sum != state.OnHand) {
        movement.WineID = Trim(wine.ID);
        movement.Date = Date();
        movement.Count = static_cast<int>(state.OnHand - state.Sum);
        movement.Kind = kCounted;
    } else {
        return {};
    }
    writer.InsertMovement(tra, movement);
    return movement;
}
