// One computer of the load test: its own data module on the served journal, making random adds,
// edits, deletes, drinks, purchases and cellar changes, many on a few wines every client works on
// (the hot set), and logging each change the data module acknowledged. Then it waits for the
// others, takes in what they changed and writes its cache down for the verifier.
//
//   share_load_client --journal HOST/PORT:PATH --user U --password P --client N --clients C
//                     --ops K --hot H --seed S --dir D

#include "LoadShared.h"
#include "platform/core/DateTime.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <thread>

namespace {

namespace fs = std::filesystem;

struct TArgs {
    std::string Journal, User, Password, Dir;
    int Client = 0, Clients = 1, Ops = 10, Hot = 10;
    unsigned Seed = 1;
};

TArgs Parse(int argc, char** argv) {
    TArgs a;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--journal")
            a.Journal = value;
        else if (key == "--user")
            a.User = value;
        else if (key == "--password")
            a.Password = value;
        else if (key == "--dir")
            a.Dir = value;
        else if (key == "--client")
            a.Client = std::stoi(value);
        else if (key == "--clients")
            a.Clients = std::stoi(value);
        else if (key == "--ops")
            a.Ops = std::stoi(value);
        else if (key == "--hot")
            a.Hot = std::stoi(value);
        else if (key == "--seed")
            a.Seed = static_cast<unsigned>(std::stoul(value));
        else
            throw std::runtime_error("unknown option " + key);
    }
    if (a.Journal.empty() || a.Dir.empty() || a.Client < 0 || a.Client >= load::kMaxClients)
        throw std::runtime_error("--journal, --dir and --client 0-7 are needed");
    return a;
}

// Waits until every client has left `stage` in the folder: the start together, and the end.
bool Barrier(const TArgs& a, const std::string& stage) {
    std::ofstream(fs::path(a.Dir) / (stage + "-" + std::to_string(a.Client))) << "1\n";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    while (std::chrono::steady_clock::now() < until) {
        int there = 0;
        for (int n = 0; n < a.Clients; ++n)
            there += fs::exists(fs::path(a.Dir) / (stage + "-" + std::to_string(n)));
        if (there == a.Clients)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class TClient {
public:
    explicit TClient(const TArgs& a)
        : m_a(a), m_rng(a.Seed * 7919u + static_cast<unsigned>(a.Client)),
          m_log(fs::path(a.Dir) / ("log-" + std::to_string(a.Client))), m_own(load::kOwnFields[a.Client]) {
        m_dm.SetLogin(a.User, a.Password);
        m_dm.OnJournalChanged = [this] { m_changed = true; };
        // Even clients keep their own value, odd ones take the server's.
        m_dm.OnConflict = [this](std::vector<TFieldConflict>& conflicts) {
            for (TFieldConflict& c : conflicts) {
                c.KeepYours = m_a.Client % 2 == 0;
                Log({"CONFLICT", m_wine, c.Field ? c.Field->Name : c.Caption, c.Yours, c.Theirs,
                     c.KeepYours ? "1" : "0", c.ChangedBy});
            }
            return true;
        };
    }

    bool Connect() {
        if (!m_dm.Connect(m_a.Journal)) {
            std::cerr << "client " << m_a.Client << ": "
                      << (m_dm.LastFailure() ? m_dm.LastFailure()->what() : "cannot connect") << '\n';
            return false;
        }
        std::vector<std::string> ids;
        for (m_dm.WinesCDS.First(); !m_dm.WinesCDS.Eof(); m_dm.WinesCDS.Next()) {
            TWineCls wine;
            m_dm.LoadWine(wine);
            ids.push_back(wine.ID);
        }
        std::sort(ids.begin(), ids.end());
        const size_t hot = std::min(ids.size(), static_cast<size_t>(m_a.Hot));
        m_hot.assign(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(hot));
        m_cold.assign(ids.begin() + static_cast<std::ptrdiff_t>(hot), ids.end());
        return !m_hot.empty() && !m_cold.empty();
    }

    void Run() {
        for (int k = 0; k < m_a.Ops; ++k) {
            // A window takes others' changes in when it is told of them, but a person editing a wine
            // meanwhile saves on what the editor read: most saves here start from a cache that is
            // behind the server.
            if (m_changed && Roll(4) == 0) {
                m_changed = false;
                m_dm.TakeJournalChanges();
            }
            m_token = "c" + std::to_string(m_a.Client) + "-" + std::to_string(k);
            m_dm.LastError.clear();
            const int pick = Roll(100);
            if (pick < 35)
                Edit(m_own);
            else if (pick < 55)
                Edit(load::kSharedField);
            else if (pick < 65)
                Edit(load::kCellarField);
            else if (pick < 77)
                Drink();
            else if (pick < 87)
                Buy();
            else if (pick < 95)
                Add();
            else
                Delete();
        }
    }

    // Everything the others did is in once the others are done: their saves committed before they
    // said so, and CHANGES says which wines they touched.
    void Finish() {
        for (int round = 0; round < 50; ++round) {
            const TRemoteChanges taken = m_dm.TakeJournalChanges();
            if (!taken.Any() && taken.Waiting == 0 && round > 0)
                break;
        }
        std::ofstream out(fs::path(m_a.Dir) / ("cache-" + std::to_string(m_a.Client)));
        for (const std::string& row : load::CacheRows(m_dm))
            out << row << '\n';
        Log({"END"});
    }

private:
    int Roll(int n) { return static_cast<int>(m_rng() % static_cast<unsigned>(n)); }

    void Log(const std::vector<std::string>& parts) {
        std::string line;
        for (const std::string& part : parts)
            line += (line.empty() ? "" : "\t") + load::OneLine(part);
        m_log << line << '\n' << std::flush;
    }

    // A wine of the hot set or any other, made current; false when none of a few tried is left in
    // the cache.
    bool Choose(bool hot) {
        const std::vector<std::string>& from = hot ? m_hot : m_cold;
        for (int tries = 0; tries < 20; ++tries) {
            m_wine = from[static_cast<size_t>(Roll(static_cast<int>(from.size())))];
            if (m_dm.WinesCDS.Locate("ID", m_wine, loCaseInsensitive))
                return true;
        }
        Log({"SKIPPED", m_wine});
        return false;
    }
    bool ChooseForEdit() { return Choose(Roll(100) < 60); }

    bool Acknowledged(const char* op) {
        if (m_dm.LastError.empty())
            return true;
        Log({"REFUSED", op, m_wine, m_token, m_dm.LastError});
        return false;
    }

    void Edit(const std::string& field) {
        if (!ChooseForEdit())
            return;
        TWineCls wine;
        m_dm.LoadWine(wine);
        load::TextOf(wine, field) = m_token;
        m_dm.UpdateWine(wine);
        if (!Acknowledged("SET"))
            return;
        // What the save wrote: the server's value where a conflict was settled for it.
        std::string written = m_token;
        for (const TFieldConflict& c : m_dm.LastConflicts())
            if (c.Field && field == c.Field->Name && !c.KeepYours)
                written = c.Theirs;
        Log({"SET", m_wine, field, written});
        CheckCache(field, written);
    }

    void CheckCache(const std::string& field, const std::string& want) {
        if (!m_dm.WinesCDS.Locate("ID", m_wine, loCaseInsensitive)) {
            Log({"BADCACHE", m_wine, field, want, "<gone>"});
            return;
        }
        TWineCls wine;
        m_dm.LoadWine(wine);
        if (load::TextOf(wine, field) != want)
            Log({"BADCACHE", m_wine, field, want, load::TextOf(wine, field)});
    }

    void Drink() {
        if (!ChooseForEdit())
            return;
        TWineCls wine;
        m_dm.LoadWine(wine);
        const int bottles = wine.Bottles.empty() ? 0 : std::stoi(wine.Bottles);
        if (bottles <= 0)
            return Buy(true);
        wine.Bottles = std::to_string(bottles - 1);
        wine.TasteDate = Date();
        TTasting tasting;
        tasting.Occasion = m_token;
        m_dm.DrinkBottle(wine, tasting);
        if (Acknowledged("DRINK"))
            Log({"DRINK", m_wine, m_token});
    }

    void Buy(bool chosen = false) {
        if (!chosen && !ChooseForEdit())
            return;
        TMovement bought;
        bought.WineID = m_wine;
        bought.Date = Date();
        bought.Count = 1 + Roll(3);
        bought.Kind = kBought;
        bought.Note = m_token;
        m_dm.AddBottles(bought);
        if (Acknowledged("BUY"))
            Log({"BUY", m_wine, std::to_string(bought.Count), m_token});
    }

    void Add() {
        TWineCls wine;
        wine.InitNew();
        wine.Wine = "Load " + m_token;
        load::TextOf(wine, m_own) = m_token;
        wine.Bottles = std::to_string(Roll(4));
        m_wine = wine.ID;
        try {
            m_dm.AddWine(wine);
        } catch (const std::exception& e) {
            Log({"REFUSED", "ADD", m_wine, m_token, e.what()});
            return;
        }
        if (!Acknowledged("ADD"))
            return;
        m_added.push_back(wine.ID);
        Log({"ADD", wine.ID, m_token});
    }

    void Delete() {
        // Its own added wines, or a wine of the others' that is not hot.
        if (!m_added.empty() && Roll(2) == 0) {
            const size_t at = static_cast<size_t>(Roll(static_cast<int>(m_added.size())));
            m_wine = m_added[at];
            m_added.erase(m_added.begin() + static_cast<std::ptrdiff_t>(at));
            if (!m_dm.WinesCDS.Locate("ID", m_wine, loCaseInsensitive)) {
                Log({"SKIPPED", m_wine});
                return;
            }
        } else if (!Choose(false)) {
            return;
        }
        try {
            m_dm.DeleteWine();
        } catch (const std::exception& e) {
            Log({"REFUSED", "DEL", m_wine, m_token, e.what()});
            return;
        }
        if (Acknowledged("DEL"))
            Log({"DEL", m_wine});
    }

    const TArgs& m_a;
    std::mt19937 m_rng;
    std::ofstream m_log;
    std::string m_own;
    TWineDataModule m_dm;
    std::atomic<bool> m_changed{false};
    std::vector<std::string> m_hot, m_cold, m_added;
    std::string m_wine, m_token;
};

} // namespace

int main(int argc, char** argv) {
    try {
        const TArgs args = Parse(argc, argv);
        TClient client(args);
        if (!client.Connect())
            return 1;
        if (!Barrier(args, "ready")) {
            std::cerr << "client " << args.Client << ": the others did not start\n";
            return 1;
        }
        client.Run();
        if (!Barrier(args, "done")) {
            std::cerr << "client " << args.Client << ": the others did not finish\n";
            return 1;
        }
        client.Finish();
    } catch (const std::exception& e) {
        std::cerr << "share_load_client: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
