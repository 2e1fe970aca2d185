#pragma once

#include <string>

class TResultTable;
struct TJournals;

/// Backups of a journal the program has open: one from the File menu (verbose, as its progress
/// dialog reads it) against the stock gbak -b of the same file in a process of its own; and the
/// main window's event loop while an automatic backup runs, its worst gap held to a frame.
class TBackupBench {
public:
    /// Needs the program's TApplication for the window.
    TBackupBench(const TJournals& journals, int wines, TResultTable& results);
    void Run();

private:
    void MeasureBackup(int runs);
    void MeasureEventLoop(int runs);

    const TJournals& m_journals;
    int m_wines;
    TResultTable& m_results;
};
