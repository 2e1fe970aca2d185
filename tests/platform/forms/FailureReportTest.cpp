// What a window's box and the tool's line say for a failure: the stage travels with it, the box
// keeps the command's designed prefix, and the tool writes one line.

#include "platform/core/Exceptions.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBoxRecorder.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

struct FailureCase {
    const char* Name;
    std::function<void()> Raise; // raises the failure
    const char* Command;         // the window's command whose box tells it
    const char* Stage;           // the stage it carries, set on its way out
    const char* Reason;
    const char* EngineText;
    const char* Box;
    const char* ToolLine;
};

const FailureCase kFailureCases[] = {
    {"OwnWords", [] { throw Exception("x.fdb is the journal itself; choose another file"); }, "Export Wines",
     "Export", "x.fdb is the journal itself; choose another file", "",
     "Export Wines. x.fdb is the journal itself; choose another file",
     "winedb: x.fdb is the journal itself; choose another file"},
    // The engine's text has lines of its own: the box keeps them, the tool's line does not.
    {"EnginesTextAlone",
     [] {
         throw EIBError::FromEngine(
             "I/O error during \"open\" operation for file \"w.fdb\"\n-Error while trying to open file",
             335544344);
     },
     "", "Connect", "",
     "I/O error during \"open\" operation for file \"w.fdb\"\n-Error while trying to open file",
     "I/O error during \"open\" operation for file \"w.fdb\"\n-Error while trying to open file",
     "winedb: I/O error during \"open\" operation for file \"w.fdb\" -Error while trying to open file"},
    {"ReasonThenEnginesText",
     [] {
         throw EDatabaseError("The wine could not be deleted.", "lock conflict on no wait transaction", " ");
     },
     "Delete Wine", "Delete", "The wine could not be deleted.", "lock conflict on no wait transaction",
     "Delete Wine. The wine could not be deleted. lock conflict on no wait transaction",
     "winedb: The wine could not be deleted. lock conflict on no wait transaction"},
    {"ReasonWithItsOwnSeparator",
     [] {
         throw EDatabaseError("The notes could not be saved", "attempted update on read-only database", ": ");
     },
     "", "Save Notes", "The notes could not be saved", "attempted update on read-only database",
     "The notes could not be saved: attempted update on read-only database",
     "winedb: The notes could not be saved: attempted update on read-only database"},
    // Without the engine's words the reason stands alone, no separator after it.
    {"ReasonWithoutEnginesText", [] { throw EDatabaseError("The wine could not be deleted.", "", " "); },
     "Delete Wine", "Delete", "The wine could not be deleted.", "",
     "Delete Wine. The wine could not be deleted.", "winedb: The wine could not be deleted."},
    // A failure of the standard library has no stage, and is told by its own text.
    {"StandardLibrary", [] { throw std::runtime_error("filesystem error: cannot open: No such file"); },
     "Import Wines", "", "", "", "Import Wines. filesystem error: cannot open: No such file",
     "winedb: filesystem error: cannot open: No such file"},
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.Name;
}

class FailureText : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureText, StageReasonAndEnginesTextMakeTheBoxAndTheToolsLine) {
    const FailureCase& c = GetParam();
    TMessageBoxRecorder boxes;
    try {
        WithStage(c.Stage, c.Raise);
        FAIL() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Stage(), c.Stage);
        EXPECT_EQ(e.Reason(), c.Reason);
        EXPECT_EQ(e.EngineText(), c.EngineText);
        EXPECT_EQ(FailureLine("winedb", e), c.ToolLine);
        ReportFailure(c.Command, e);
    } catch (const std::exception& e) {
        EXPECT_EQ(c.Stage, std::string()) << "a stage was given but could not be kept";
        EXPECT_EQ(FailureLine("winedb", e), c.ToolLine);
        ReportFailure(c.Command, e);
    }
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Text, c.Box);
    EXPECT_EQ(boxes.Boxes()[0].Type, mtCustom) << "a plain box, as ShowMessage";
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureText, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The stage nearest the failure names it; the outer ones pass it on untouched, and the failure
// keeps its kind (callers catch by kind) and the engine's code.
TEST(WithStage, TheNarrowestStageStaysAndTheKindIsKept) {
    try {
        WithStage("Connect", [] {
            WithStage("Add Cellar Table",
                      [] { throw EIBError::FromEngine("no permission for ALTER", 335544352); });
        });
        FAIL() << "nothing raised";
    } catch (const EIBError& e) {
        EXPECT_EQ(e.Stage(), "Add Cellar Table");
        EXPECT_EQ(e.IBErrorCode(), 335544352);
        EXPECT_EQ(e.Message(), "no permission for ALTER");
    }
    EXPECT_EQ(WithStage("Connect", [] { return 7; }), 7) << "a step's result passes through";
}

// A failure already told as a text (the data module's LastError) keeps its command's prefix.
TEST(ReportFailure, ALastErrorTextGetsItsCommandsPrefix) {
    TMessageBoxRecorder boxes;
    ReportFailure("Add Wine", "Error in Data from Wine (Posting Updates). Please contact Support.");
    ReportFailure("", "Cannot connect to the Wine Database.");
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].Text,
              "Add Wine. Error in Data from Wine (Posting Updates). Please contact Support.");
    EXPECT_EQ(boxes.Boxes()[1].Text, "Cannot connect to the Wine Database.");
}

} // namespace
