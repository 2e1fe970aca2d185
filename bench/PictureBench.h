#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class TResultTable;

/// The label pictures kept in a journal: a journal of wines each with a picture of its own in it,
/// loaded against the plain fetch of its wines (pictures are read only when shown), one picture
/// shown as the editor shows it against one prepared select by key on the same attachment and a
/// plain libjpeg decode, and the first picture after a load.
class TPictureBench {
public:
    /// The size the pictures' rows are measured and judged at.
    static constexpr int kWines = 10000;
    /// Each picture's size in bytes.
    static constexpr int kPictureBytes = 300 * 1024;

    /// Generates the journal in `folder`. Needs a QGuiApplication (the editor's screens).
    TPictureBench(const std::string& folder, TResultTable& results, int wines = kWines);
    ~TPictureBench(); ///< removes the journal
    TPictureBench(const TPictureBench&) = delete;
    TPictureBench& operator=(const TPictureBench&) = delete;
    void Run();

    /// A table of its own judged at kWines, whatever sizes the other rows ran at: the rows printed
    /// to `out`; the number of targets missed.
    static int RunAndPrint(const std::string& folder, std::ostream& out);

private:
    void Generate();
    void MeasureLoad();
    void MeasureShown();
    void MeasureFirstAfterLoad();

    std::string m_path;
    std::string m_barePath; ///< the same wines, no picture kept
    TResultTable& m_results;
    int m_wines;
    std::vector<std::string> m_wineIds;
    std::vector<std::string> m_pictureIds; ///< of m_wineIds' front labels, in the same order
};
