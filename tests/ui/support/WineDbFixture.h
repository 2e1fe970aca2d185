#pragma once

// A wine database in a temporary folder, and the program's start-up objects over it, for tests that
// drive the real windows.

#include "platform/core/DateTime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TApplication;
class TMessageBoxRecorder;

/// One wine to seed a database with; empty texts and missing dates are stored as NULL.
struct SeedWine {
    std::string Wine;
    std::string Colour;
    std::string Notes;
    std::string Vineyard;
    std::optional<TDateTime> Purchased;
};

/// A new database file holding WINES with the given wines (IDs made up in order).
class WineDbFile {
public:
    explicit WineDbFile(const std::vector<SeedWine>& wines, const std::string& extraDdl = "");
    ~WineDbFile();
    const std::string& Path() const { return m_path; }
    const std::filesystem::path& Dir() const { return m_dir; }
    /// Rows of `select` on a connection of its own, values joined by "|", NULL as "<null>",
    /// trailing pad blanks removed.
    std::vector<std::string> Query(const std::string& select) const;

private:
    std::filesystem::path m_dir;
    std::string m_path;
};

/// The settings file of the running executable (the test program).
std::string SettingsFile();
/// Removes it, so that a run starts as a first run.
void RemoveSettingsFile();
/// Writes one value into it.
void WriteSetting(const std::string& section, const std::string& key, const std::string& value);

/// The four start-up objects created in the program's order, the main window shown (which connects),
/// and everything torn down in reverse when the object ends (unless TearDown ran already).
class StartedProgram {
public:
    StartedProgram();
    ~StartedProgram();
    /// Closes the main window as "Exit" does and destroys the objects, the last created first.
    void Exit();
    /// Lets queued work (coalesced grid and memo updates, deferred applies) run.
    static void ProcessEvents();

private:
    bool m_done = false;
};

/// A test that runs the program: a fresh application object, and no settings file before or after.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    /// A new application object, as a new process of the program has.
    void NewApplication();
    /// Starts the program over the database at `path` (written into the settings file first).
    void Start(const std::string& path);

    std::unique_ptr<TApplication> m_app;
    std::unique_ptr<StartedProgram> m_program;
};
