#pragma once

// The program's start-up objects over a wine journal (WineDbFile), for tests that drive the real
// windows.

#include "WineDbFile.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class TApplication;

/// The settings file the program uses in this run (the test program's).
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
    /// The names in the main window's grid, top to bottom, pad blanks dropped.
    static std::vector<std::string> GridNames();

    std::unique_ptr<TApplication> m_app;
    std::unique_ptr<StartedProgram> m_program;
};
