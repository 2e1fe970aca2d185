// The wine editor's picture tab: the front label as designed, the back label beside it, and the
// pictures the journal keeps standing in for files that are gone.

#include "platform/core/SysUtils.h"
#include "platform/forms/Action.h"
#include "platform/forms/Button.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/OpenPictureDialog.h"
#include "platform/forms/Panel.h"
#include "platform/forms/TabSheet.h"
#include "store/WinePictures.h"
#include "ui/FormControls.h"
#include "ui/WineFrm.h"

#include <QCryptographicHash>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QScopeGuard>
#include <exception>

namespace {

// Right of the designed speed buttons, which end at 55.
constexpr int kBackButtonsLeft = 62;
constexpr int kAddBackWidth = 105;
constexpr int kRemoveBackWidth = 115;

const char* const kNoPicture = "This wine has no label picture.";
const char* const kNoFrontPicture = "This wine has no front label picture.";

// Keeps the back label at half the tab and the note's height fitting its lines as the tab resizes.
class TPictureTabWatcher : public QObject {
public:
    TPictureTabWatcher(QWidget* tab, std::function<void()> fit) : QObject(tab), m_fit(std::move(fit)) {
        tab->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            m_fit();
        return false;
    }

private:
    std::function<void()> m_fit;
};

void Describe(TImage* image, const std::string& path) {
    // A screen reader names the picture by its file, as the user chose it.
    image->setAccessibleName(QString::fromLocal8Bit(path.substr(ExtractFilePath(path).size())));
    image->setAccessibleDescription(QString::fromLocal8Bit(path));
}

// Shows the file at `path` in `image`, or the journal's copy when the file is gone; returns the
// line the tab says about it (empty when the file is shown as it was kept). A file that cannot be
// loaded raises, as it always has.
std::string ShowPicture(TImage* image, const std::string& path, const std::optional<TKeptPicture>& kept,
                        const TKeptPictures& source, const std::string& whose) {
    // The journal's copy stands for this file only, not for one the user has just picked.
    const bool keptForFile = kept && kept->File == path;
    if (FileExists(path)) {
        image->SetVisible(true);
        Describe(image, path);
        try {
            image->LoadFromFile(path);
        } catch (const std::exception& e) {
            // A file damaged since it was kept still has its copy; without one the failure stands.
            if (!keptForFile || !source.Picture)
                throw;
            const std::exception_ptr failure = std::current_exception();
            const std::string why = e.what();
            QImage picture;
            try {
                picture = source.Picture(kept->PictureId);
            } catch (const std::exception&) {
                std::rethrow_exception(failure);
            }
            image->SetPicture(picture);
            return "The file " + path + whose + " cannot be shown (" + why +
                   "); the copy kept in the journal is shown.";
        }
        // A file too large to keep as it is was kept scaled down, which never holds its bytes.
        // (The view holds the picture fitted to the screen: the file's header tells its size.)
        const QString file = QString::fromLocal8Bit(path);
        const QSize size = QImageReader(file).size();
        const bool keptAsItIs = QFileInfo(file).size() <= kMaxKeptPictureBytes &&
                                std::max(size.width(), size.height()) <= kMaxKeptPictureSide;
        if (keptForFile && keptAsItIs && !FileHoldsPicture(path, kept->PictureId))
            return "The file " + path + whose +
                   " has changed since it was kept in the journal; OK keeps the new picture.";
        return "";
    }
    if (!keptForFile || !source.Picture)
        return "The file " + path + whose + " is missing, and the journal keeps no copy of it.";
    QImage picture;
    try {
        picture = source.Picture(kept->PictureId);
    } catch (const std::exception& e) {
        return "The file " + path + whose +
               " is missing, and the copy kept in the journal cannot be shown: " + e.what();
    }
    image->SetVisible(true);
    Describe(image, path);
    image->SetPicture(picture);
    return "The file " + path + whose + " is missing; the copy kept in the journal is shown.";
}

} // namespace

bool FileHoldsPicture(const std::string& path, const std::string& pictureId) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return false;
    return hash.result().toHex().toStdString() == pictureId;
}

void TfrmWine::CreatePictureControls() {
    AddBackLabelBtn = Named(new TButton(ImageTopPanel), "AddBackLabelBtn");
    AddBackLabelBtn->SetCaption("Add Back Label...");
    AddBackLabelBtn->SetBounds(kBackButtonsLeft, 3, kAddBackWidth, 23);
    AddBackLabelBtn->OnClick = [this](TObject* sender) { AddBackLabelBtnClick(sender); };
    RemoveBackLabelBtn = Named(new TButton(ImageTopPanel), "RemoveBackLabelBtn");
    RemoveBackLabelBtn->SetCaption("Remove Back Label");
    RemoveBackLabelBtn->SetBounds(kBackButtonsLeft + kAddBackWidth + 4, 3, kRemoveBackWidth, 23);
    RemoveBackLabelBtn->OnClick = [this](TObject* sender) { RemoveBackLabelBtnClick(sender); };
    RemoveBackLabelBtn->setEnabled(false);

    // Made after the designed picture, which as the client-aligned one takes what the back label and
    // the note leave; with neither shown it fills the tab as designed.
    BackImage = Named(new TImage(ImageTabSheet), "BackImage");
    BackImage->SetAlign(alRight);
    BackImage->SetStretch(true);
    BackImage->SetProportional(true);
    BackImage->SetCenter(false);
    BackImage->SetVisible(false);

    PictureNoteLabel = Named(new TLabel(ImageTabSheet), "PictureNoteLabel");
    PictureNoteLabel->SetAutoSize(false);
    PictureNoteLabel->setWordWrap(true);
    PictureNoteLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    PictureNoteLabel->setContentsMargins(4, 2, 4, 2);
    PictureNoteLabel->SetAlign(alBottom);
    PictureNoteLabel->SetVisible(false);

    new TPictureTabWatcher(ImageTabSheet, [this] {
        BackImage->SetWidth(ImageTabSheet->width() / 2);
        if (!PictureNoteLabel->isHidden())
            PictureNoteLabel->SetHeight(PictureNoteLabel->heightForWidth(ImageTabSheet->width()));
    });
}

void TfrmWine::OfferKeptPictures(TKeptPictures kept) {
    m_kept = std::move(kept);
}

void TfrmWine::ShowImage() {
    // Whatever happens below, the tab says what it could.
    auto say = qScopeGuard([this] { SayPictureNotes(); });
    m_frontNote.clear();
    if (ImageFileName.empty()) {
        WineImage->SetVisible(false);
        m_frontNote = kNoPicture;
        return;
    }
    // A path to a file that is gone is no error: the area shows the journal's copy, or stays as it
    // is, and the path is kept.
    m_frontNote = ShowPicture(WineImage, ImageFileName, m_kept.Front, m_kept, "");
}

void TfrmWine::ShowBackLabel() {
    auto say = qScopeGuard([this] { SayPictureNotes(); });
    m_backNote.clear();
    RemoveBackLabelBtn->setEnabled(!m_backFile.empty());
    if (m_backFile.empty()) {
        BackImage->SetVisible(false);
        BackImage->Clear();
        TControl::Realign(ImageTabSheet);
        return;
    }
    BackImage->SetWidth(ImageTabSheet->width() / 2);
    auto realign = qScopeGuard([this] { TControl::Realign(ImageTabSheet); });
    // A back label that cannot be loaded still shows its place, as the front does.
    BackImage->SetVisible(true);
    m_backNote = ShowPicture(BackImage, m_backFile, m_kept.Back, m_kept, " of the back label");
}

void TfrmWine::SayPictureNotes() {
    // Beside a back label, "no picture" would say too much.
    std::string text = m_frontNote == kNoPicture && !m_backFile.empty() ? kNoFrontPicture : m_frontNote;
    if (!m_backNote.empty())
        text += (text.empty() ? "" : "\n") + m_backNote;
    PictureNoteLabel->SetCaption(text);
    PictureNoteLabel->SetVisible(!text.empty());
    if (!text.empty())
        PictureNoteLabel->SetHeight(PictureNoteLabel->heightForWidth(std::max(ImageTabSheet->width(), 100)));
    TControl::Realign(ImageTabSheet);
}

QImage TfrmWine::ShownFront() const {
    return ImageFileName.empty() ? QImage() : WineImage->Picture();
}

QImage TfrmWine::ShownBack() const {
    return m_backFile.empty() ? QImage() : BackImage->Picture();
}

void TfrmWine::AddImageActionExecute(TObject*) {
    // Starts at the wine's own picture, where its folder is still there.
    OpenPictureDialog1->FileName = ImageFileName;
    if (!OpenPictureDialog1->Execute())
        return;
    ImageFileName = OpenPictureDialog1->FileName;
    ShowImage();
}

void TfrmWine::DeleteImageActionExecute(TObject*) {
    ImageFileName.clear();
    ShowImage();
}

void TfrmWine::AddBackLabelBtnClick(TObject*) {
    // The back label usually lies beside the front one.
    OpenPictureDialog1->FileName = m_backFile.empty() ? ImageFileName : m_backFile;
    if (!OpenPictureDialog1->Execute())
        return;
    m_backFile = OpenPictureDialog1->FileName;
    ShowBackLabel();
}

void TfrmWine::RemoveBackLabelBtnClick(TObject*) {
    m_backFile.clear();
    ShowBackLabel();
}
