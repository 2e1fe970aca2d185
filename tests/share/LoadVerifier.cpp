// The load test's judge: reads the served journal after every client is done and checks that each
// change a client logged as acknowledged is there, that nothing of a refused change is, that every
// client's cache equals the server's rows, and that each conflict was settled by the rule (even
// clients keep their own value, odd ones take the server's). Prints the counts; fails on any loss.
//
//   share_load_verifier --journal HOST/PORT:PATH --password P --initial FILE.fdb --dir D --clients C

#include "LoadShared.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

struct TArgs {
    std::string Journal, Password, Initial, Dir;
    int Clients = 1;
};

// Rows of `select` with `params`, values joined by "|".
class TQuery {
public:
    TQuery(const std::string& path, const std::string& password)
        : m_att(FbAttachment::Attach(FbClient::Load(TIBDatabase::ClientLibraryName()), path, "SYSDBA",
                                     password)),
          m_tra(*m_att) {}
    std::string One(const std::string& select, const std::vector<std::string>& params = {}) {
        FbStatement statement(*m_att, m_tra, select);
        for (size_t i = 0; i < params.size(); ++i)
            statement.SetText(static_cast<int>(i), params[i]);
        auto cursor = statement.Open(m_tra);
        std::string row;
        if (cursor->Fetch())
            for (const TColumnValue& value : cursor->Values())
                row += (row.empty() ? "" : "|") +
                       (value.IsNull ? std::string("<null>") : std::string(value.Text));
        return row;
    }

private:
    std::unique_ptr<FbAttachment> m_att;
    FbTransaction m_tra;
};

std::map<std::string, TWineCls> WinesOf(TWineDataModule& dm) {
    std::map<std::string, TWineCls> wines;
    for (dm.WinesCDS.First(); !dm.WinesCDS.Eof(); dm.WinesCDS.Next()) {
        TWineCls wine;
        dm.LoadWine(wine);
        wines[wine.ID] = wine;
    }
    return wines;
}

struct TCounts {
    int Acknowledged = 0, Refused = 0, Skipped = 0, Adds = 0, Edits = 0, Drinks = 0, Buys = 0, Deletes = 0;
    int Conflicts = 0, KeptOwn = 0, TookTheirs = 0, AgainstRule = 0, Lost = 0, Faults = 0, CachesEqual = 0;
};

class TVerifier {
public:
    explicit TVerifier(const TArgs& a) : m_a(a) {}

    int Run() {
        ReadLogs();
        TWineDataModule initial;
        if (!initial.Connect(m_a.Initial))
            return Fail("cannot open the journal as it was shared: ", initial.LastFailure());
        m_before = WinesOf(initial);
        TWineDataModule server;
        server.SetLogin("SYSDBA", m_a.Password);
        if (!server.Connect(m_a.Journal))
            return Fail("cannot open the served journal: ", server.LastFailure());
        m_after = WinesOf(server);
        CompareCaches(load::CacheRows(server));
        TQuery before(m_a.Initial, "");
        TQuery after(m_a.Journal, m_a.Password);
        CheckWines();
        CheckHistory(before, after);
        Print();
        return m_c.Lost == 0 && m_c.Faults == 0 && m_c.CachesEqual == m_a.Clients ? 0 : 1;
    }

private:
    int Fail(const std::string& what, const Exception* why) {
        std::cerr << "share_load_verifier: " << what << (why ? why->what() : "") << '\n';
        return 1;
    }
    void Lost(const std::string& what) {
        ++m_c.Lost;
        if (m_c.Lost <= 20)
            std::cerr << "LOST: " << what << '\n';
    }
    void Fault(const std::string& what) {
        ++m_c.Faults;
        if (m_c.Faults <= 20)
            std::cerr << "FAULT: " << what << '\n';
    }

    struct TEvent {
        int Client;
        std::vector<std::string> Parts;
    };

    void ReadLogs() {
        for (int n = 0; n < m_a.Clients; ++n) {
            const std::vector<std::string> lines =
                load::ReadLines((fs::path(m_a.Dir) / ("log-" + std::to_string(n))).string());
            if (lines.empty() || lines.back() != "END")
                Fault("client " + std::to_string(n) + " did not finish its log");
            for (const std::string& line : lines)
                m_events.push_back({n, load::SplitTabs(line)});
        }
        for (const TEvent& e : m_events) {
            const std::vector<std::string>& p = e.Parts;
            const std::string& kind = p[0];
            if (kind == "ADD") {
                ++m_c.Adds, ++m_c.Acknowledged;
                m_added[p[1]] = {e.Client, p[2]};
            } else if (kind == "SET") {
                ++m_c.Edits, ++m_c.Acknowledged;
                // A client's own saves come in its order: the last one stands.
                if (p[2] == load::kOwnFields[e.Client])
                    m_lastOwn[{e.Client, p[1]}] = p.size() > 3 ? p[3] : "";
                else if (p[2] == load::kSharedField || p[2] == load::kCellarField)
                    m_written[{p[1], p[2]}].insert(p.size() > 3 ? p[3] : "");
                else if (p[2] != load::kOwnFields[e.Client])
                    Fault("client " + std::to_string(e.Client) + " wrote " + p[2]);
            } else if (kind == "DRINK") {
                ++m_c.Drinks, ++m_c.Acknowledged;
                m_drinks[p[1]].push_back(p[2]);
            } else if (kind == "BUY") {
                ++m_c.Buys, ++m_c.Acknowledged;
                m_buys[p[1]].push_back({std::stoi(p[2]), p[3]});
            } else if (kind == "DEL") {
                ++m_c.Deletes, ++m_c.Acknowledged;
                m_deleted.insert(p[1]);
            } else if (kind == "CONFLICT") {
                ++m_c.Conflicts;
                const bool keep = p.size() > 5 && p[5] == "1";
                (keep ? m_c.KeptOwn : m_c.TookTheirs)++;
                if (keep != (e.Client % 2 == 0) && ++m_c.AgainstRule)
                    Fault("client " + std::to_string(e.Client) + " settled a conflict against the rule");
                if (p[2] != load::kSharedField && p[2] != load::kCellarField)
                    Fault("a conflict on " + p[2] + ", which only one client writes (wine " + p[1] + ")");
            } else if (kind == "REFUSED") {
                ++m_c.Refused;
                m_refused.push_back(p);
                const std::string& why = p.size() > 4 ? p[4] : "";
                if (why.find("update conflicts with concurrent update") != std::string::npos ||
                    why.find("deadlock") != std::string::npos)
                    Fault("the engine's words reached the user: " + why);
            } else if (kind == "SKIPPED") {
                ++m_c.Skipped;
            } else if (kind == "BADCACHE") {
                Fault("client " + std::to_string(e.Client) + "'s cache did not show its save of " + p[2] +
                      " on " + p[1]);
            }
        }
    }

    void CompareCaches(const std::vector<std::string>& serverRows) {
        for (int n = 0; n < m_a.Clients; ++n) {
            const std::vector<std::string> rows =
                load::ReadLines((fs::path(m_a.Dir) / ("cache-" + std::to_string(n))).string());
            if (rows == serverRows) {
                ++m_c.CachesEqual;
                continue;
            }
            size_t differ = 0;
            while (differ < rows.size() && differ < serverRows.size() && rows[differ] == serverRows[differ])
                ++differ;
            std::cerr << "client " << n << "'s cache (" << rows.size()
                      << " wines) differs from the server's (" << serverRows.size()
                      << ") first at\n  cache:  " << (differ < rows.size() ? rows[differ] : "<end>")
                      << "\n  server: " << (differ < serverRows.size() ? serverRows[differ] : "<end>")
                      << '\n';
        }
    }

    void CheckWines() {
        for (const std::string& id : m_deleted)
            if (m_after.count(id))
                Lost("the delete of " + id);
        for (const auto& [id, added] : m_added)
            if (!m_deleted.count(id) && !m_after.count(id))
                Lost("the add of " + id + " (" + added.second + ")");
        for (const std::vector<std::string>& r : m_refused)
            if (r[1] == "ADD" && m_after.count(r[2]))
                Fault("a refused add is on the server: " + r[2]);
        const size_t expected = m_before.size() + m_added.size() - m_deleted.size();
        if (m_after.size() != expected)
            Fault("the server holds " + std::to_string(m_after.size()) + " wines, not " +
                  std::to_string(expected));
        for (const auto& [id, wine] : m_after) {
            const bool original = m_before.count(id) > 0;
            if (!original && !m_added.count(id)) {
                Fault("a wine nobody added: " + id);
                continue;
            }
            TWineCls start = original ? m_before.at(id) : TWineCls{};
            for (int n = 0; n < m_a.Clients; ++n) {
                const std::string field = load::kOwnFields[n];
                std::string want = original ? load::TextOf(start, field) : "";
                if (!original && m_added.at(id).first == n)
                    want = m_added.at(id).second;
                if (const auto last = m_lastOwn.find({n, id}); last != m_lastOwn.end())
                    want = last->second;
                TWineCls have = wine;
                if (load::TextOf(have, field) != want)
                    Lost("client " + std::to_string(n) + "'s " + field + " of " + id + ": '" + want +
                         "', the server '" + load::TextOf(have, field) + "'");
            }
            for (const char* field : {load::kSharedField, load::kCellarField}) {
                TWineCls have = wine;
                const std::string value = load::TextOf(have, field);
                const auto written = m_written.find({id, field});
                const std::string initial = original ? load::TextOf(start, field) : "";
                if (value != initial && (written == m_written.end() || !written->second.count(value)))
                    Fault(std::string(field) + " of " + id + " is '" + value + "', which nobody wrote");
            }
        }
    }

    void CheckHistory(TQuery& before, TQuery& after) {
        const std::string sumOf =
            "SELECT CAST(COALESCE(SUM(BOTTLES), 0) AS VARCHAR(20)) FROM CELLAR_LOG WHERE WINE_ID = ?";
        const std::string drunkOf =
            "SELECT CAST(COUNT(*) AS VARCHAR(20)) FROM CELLAR_LOG WHERE WINE_ID = ? AND KIND = ?";
        std::set<std::string> touched;
        for (const auto& [id, tokens] : m_drinks)
            touched.insert(id);
        for (const auto& [id, buys] : m_buys)
            touched.insert(id);
        for (const std::string& id : touched) {
            if (m_deleted.count(id))
                continue;
            const auto drinks = m_drinks.count(id) ? m_drinks.at(id) : std::vector<std::string>{};
            const auto buys = m_buys.count(id) ? m_buys.at(id) : std::vector<std::pair<int, std::string>>{};
            for (const std::string& token : drinks)
                if (after.One("SELECT CAST(COUNT(*) AS VARCHAR(20)) FROM TASTINGS WHERE WINE_ID = ? AND "
                              "OCCASION = ?",
                              {id, token}) != "1")
                    Lost("the tasting of drink " + token + " of " + id);
            int bought = 0;
            for (const auto& [count, token] : buys) {
                bought += count;
                if (after.One("SELECT CAST(SUM(BOTTLES) AS VARCHAR(20)) FROM CELLAR_LOG WHERE WINE_ID = ? "
                              "AND NOTE = ?",
                              {id, token}) != std::to_string(count))
                    Lost("the purchase " + token + " of " + id);
            }
            const bool original = m_before.count(id) > 0;
            const int drunkBefore = original ? std::stoi(before.One(drunkOf, {id, kDrunk})) : 0;
            const int sumBefore = original ? std::stoi(before.One(sumOf, {id})) : 0;
            const int drunkAfter = std::stoi(after.One(drunkOf, {id, kDrunk}));
            if (drunkAfter != drunkBefore + static_cast<int>(drinks.size()))
                Lost(id + " has " + std::to_string(drunkAfter) + " bottles drunk, not " +
                     std::to_string(drunkBefore + drinks.size()));
            const int sumAfter = std::stoi(after.One(sumOf, {id}));
            // An added wine's opening count is its own; its bottles are checked against its movements below.
            if (original && sumAfter != sumBefore + bought - static_cast<int>(drinks.size()))
                Lost(id + "'s movements sum to " + std::to_string(sumAfter) + ", not " +
                     std::to_string(sumBefore + bought - static_cast<int>(drinks.size())));
        }
        // A wine's bottles on hand are the sum of its movements, as on one computer: a count short of
        // them lost a purchase or a drink.
        for (const auto& [id, wine] : m_after) {
            if (!touched.count(id))
                continue;
            const std::string sum = after.One(sumOf, {id});
            if ((wine.Bottles.empty() ? "0" : wine.Bottles) != sum)
                Lost(id + "'s bottles on hand: " + (wine.Bottles.empty() ? "0" : wine.Bottles) +
                     ", its movements " + sum);
        }
        // Nothing of a refused drink or purchase is there.
        for (const std::vector<std::string>& r : m_refused) {
            if (r[1] == "DRINK" &&
                after.One("SELECT CAST(COUNT(*) AS VARCHAR(20)) FROM TASTINGS WHERE OCCASION = ?", {r[3]}) !=
                    "0")
                Fault("a refused drink left its tasting: " + r[3]);
            if (r[1] == "BUY" &&
                after.One("SELECT CAST(COUNT(*) AS VARCHAR(20)) FROM CELLAR_LOG WHERE NOTE = ?", {r[3]}) !=
                    "0")
                Fault("a refused purchase left its movement: " + r[3]);
        }
    }

    void Print() const {
        std::cout << "load: " << m_a.Clients << " clients, " << m_c.Acknowledged + m_c.Refused
                  << " changes tried: " << m_c.Acknowledged << " acknowledged (" << m_c.Adds << " adds, "
                  << m_c.Edits << " edits, " << m_c.Drinks << " drinks, " << m_c.Buys << " purchases, "
                  << m_c.Deletes << " deletes), " << m_c.Refused << " refused with a reason, " << m_c.Skipped
                  << " skipped (their wines were gone)\n"
                  << "load: " << m_c.Conflicts << " conflicts (" << m_c.KeptOwn << " kept their own value, "
                  << m_c.TookTheirs
                  << " took the server's), each by the rule: " << (m_c.AgainstRule == 0 ? "yes" : "no")
                  << "\n"
                  << "load: " << m_c.Lost << " lost, " << m_c.Faults << " faults, " << m_c.CachesEqual
                  << " of " << m_a.Clients << " caches equal the server's " << m_after.size() << " wines\n";
    }

    const TArgs& m_a;
    TCounts m_c;
    std::vector<TEvent> m_events;
    std::map<std::string, TWineCls> m_before, m_after;
    std::map<std::string, std::pair<int, std::string>> m_added;
    std::map<std::pair<int, std::string>, std::string> m_lastOwn;
    std::map<std::pair<std::string, std::string>, std::set<std::string>> m_written;
    std::map<std::string, std::vector<std::string>> m_drinks;
    std::map<std::string, std::vector<std::pair<int, std::string>>> m_buys;
    std::set<std::string> m_deleted;
    std::vector<std::vector<std::string>> m_refused;
};

} // namespace

int main(int argc, char** argv) {
    TArgs a;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--journal")
            a.Journal = value;
        else if (key == "--password")
            a.Password = value;
        else if (key == "--initial")
            a.Initial = value;
        else if (key == "--dir")
            a.Dir = value;
        else if (key == "--clients")
            a.Clients = std::stoi(value);
    }
    try {
        return TVerifier(a).Run();
    } catch (const std::exception& e) {
        std::cerr << "share_load_verifier: " << e.what() << '\n';
        return 1;
    }
}
