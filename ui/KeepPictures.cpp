#include "ui/KeepPictures.h"

#include "platform/core/Exceptions.h"
#include "platform/forms/Action.h"
#include "platform/forms/ActionList.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MenuItem.h"
#include "store/WineDM.h"
#include "store/WinePictures.h"
#include "ui/MainUnit.h"

#include <QApplication>
#include <QProgressDialog>
#include <algorithm>

namespace {

// A long list would make a box taller than the screen: the first few, then how many more.
constexpr size_t kListedFiles = 10;

} // namespace

std::string DescribeKeptPictures(const TPictureCopySummary& summary) {
    std::string text = "Keep Pictures in the Journal. " + summary.Sentence();
    auto list = [&text](const char* heading, const std::vector<std::string>& files) {
        if (files.empty())
            return;
        // Wines often share a file: it is listed once, with how many name it.
        std::vector<std::pair<std::string, size_t>> lines;
        for (const std::string& file : files) {
            auto seen =
                std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first == file; });
            if (seen == lines.end())
                lines.emplace_back(file, 1);
            else
                ++seen->second;
        }
        text += std::string("\n\n") + heading;
        for (size_t i = 0; i < lines.size() && i < kListedFiles; ++i)
            text +=
                "\n" + lines[i].first +
                (lines[i].second > 1 ? " (" + std::to_string(lines[i].second) + " wines)" : std::string());
        if (lines.size() > kListedFiles)
            text += "\n... and " + std::to_string(lines.size() - kListedFiles) + " more.";
    };
    list("Refused:", summary.RefusedFiles);
    list("Missing:", summary.MissingFiles);
    return text;
}

TKeepPictures::TKeepPictures(TMainFrm* form, TMenuItem* fileMenu) : QObject(form), m_form(form) {
    KeepPicturesAction = new TAction(m_form->ActionList);
    KeepPicturesAction->Name = "KeepPicturesAction";
    KeepPicturesAction->SetCaption("Keep Pictures in the Journal...");
    KeepPicturesAction->OnExecute = [this](TObject* sender) { KeepPicturesActionExecute(sender); };
    KeepPictures1 = new TMenuItem(m_form);
    KeepPictures1->Name = "KeepPictures1";
    KeepPictures1->SetAction(KeepPicturesAction);
    fileMenu->Add(KeepPictures1);
}

void TKeepPictures::KeepPicturesActionExecute(TObject*) {
    if (!WineDataModule || !WineDataModule->WinesCDS.Active()) {
        ShowMessage("Keep Pictures in the Journal. No journal is open.");
        return;
    }
    QProgressDialog progress("Keeping the wines' pictures in the journal...", "Cancel", 0, 1000, m_form);
    progress.setObjectName("KeepPicturesProgressDialog");
    progress.setWindowTitle("Keep Pictures in the Journal");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setValue(0);
    const auto report = [&](uint64_t done, uint64_t total) {
        progress.setValue(total ? static_cast<int>(done * 1000 / total) : 1000);
        QApplication::processEvents();
        return !progress.wasCanceled() && !(Application && Application->TerminationRequested());
    };
    TPictureCopySummary summary;
    try {
        // What was copied before a Cancel stays kept: the summary says how far it got.
        summary = WineDataModule->KeepImagePictures(report);
    } catch (const std::exception& e) {
        progress.close();
        ReportFailure("Keep Pictures in the Journal", e, "\nNo picture kept.");
        return;
    }
    progress.close();
    // A termination signal stopped it: the run is ending, and no box may hold the end up.
    if (summary.Cancelled && Application && Application->TerminationRequested())
        TApplication::Log(Application->Title() + ": " + DescribeKeptPictures(summary));
    else
        ShowMessage(DescribeKeptPictures(summary));
}
