#pragma once

#include <cstddef>
#include <string>

class TResultTable;

/// The journal's start as a user sees it: the main window created and shown (offscreen) until it
/// first paints, the program's window on Xvfb until it is first drawn (XDamage), and until its grid has
/// painted the wines of the database the settings name, held against a plain load of the same database; then
/// the same start in a process of its own beside a plain Qt SQL viewer (kj_peer) on the same journal.
class TStartUpBench {
public:
    /// Needs the program's TApplication.
    TStartUpBench(const std::string& databasePath, int wines, TResultTable& results);
    void Run();

    /// The child's side of the peer comparison: one start in this fresh process, printed as
    /// "<seconds> <resident bytes>" (seconds from the application's start to the rows painted).
    static int StartChild(const std::string& databasePath, int wines, double secondsSinceAppStart);

    struct TStart {
        double WindowPainted = 0; ///< seconds from creating the main window to its first paint
        double RowsShown = 0;     ///< seconds from creating the main window to its grid painted with rows
        size_t Resident = 0;      ///< the process's resident bytes while the rows show
        /// seconds from the rows shown until the find box's texts are ready (done while idle),
        /// and the resident bytes then
        double FindReady = 0;
        size_t ResidentFindReady = 0;
        /// seconds from a letter typed into the find box (the first, then a second) to the grid
        /// painted with the wines it leaves
        double FirstKeystroke = 0;
        double SecondKeystroke = 0;
    };

private:
    static TStart TimeStart(int wines);
    void ComparePeer();
    /// The program in a process of its own on a private X server: from its start to the first
    /// drawing into its window, as a user sees it.
    void MeasureXPaint(int runs);

    std::string m_path;
    int m_wines;
    TResultTable& m_results;
};
