// The program's windows on a display scaled to 200 % (CTest runs this with QT_SCALE_FACTOR=2): every
// designed caption fits the rectangle its control has, and no later control covers a label.

#include "ProgramFixture.h"
#include "platform/forms/Application.h"
#include "platform/forms/PageControl.h"
#include "ui/AddBottlesDlg.h"
#include "ui/MainUnit.h"
#include "ui/TastingDlg.h"
#include "ui/WineFrm.h"
#include "ui/frmKVAboutUnit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// What of `widget`'s caption does not fit: empty when all of it does.
std::string Clipped(QWidget* widget) {
    const QString name =
        widget->objectName().isEmpty() ? widget->metaObject()->className() : widget->objectName();
    const auto describe = [&](const QString& text, int needed, int has) {
        return (name + " \"" + text + "\" needs " + QString::number(needed) + " px, has " +
                QString::number(has))
            .toStdString();
    };
    if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
        const QSize needed = label->fontMetrics().size(Qt::TextSingleLine, label->text());
        if (needed.width() > label->contentsRect().width())
            return describe(label->text(), needed.width(), label->contentsRect().width());
        // A control made after the label and standing over it hides the label's end.
        for (QObject* sibling : label->parentWidget()->children()) {
            auto* other = qobject_cast<QWidget*>(sibling);
            if (other && other != label && other->isVisible() && !qobject_cast<QLabel*>(other) &&
                other->geometry().intersects(label->geometry()) &&
                label->parentWidget()->children().indexOf(other) >
                    label->parentWidget()->children().indexOf(label))
                return (name + " is covered by " + other->objectName()).toStdString();
        }
    }
    if (auto* box = qobject_cast<QCheckBox*>(widget); box && !box->text().isEmpty())
        if (box->sizeHint().width() > box->width())
            return describe(box->text(), box->sizeHint().width(), box->width());
    if (auto* radio = qobject_cast<QRadioButton*>(widget); radio && !radio->text().isEmpty())
        if (radio->sizeHint().width() > radio->width())
            return describe(radio->text(), radio->sizeHint().width(), radio->width());
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().isEmpty() &&
                                                               !qobject_cast<QCheckBox*>(widget) &&
                                                               !qobject_cast<QRadioButton*>(widget)) {
        const int needed = button->fontMetrics().horizontalAdvance(button->text());
        if (needed > button->contentsRect().width())
            return describe(button->text(), needed, button->contentsRect().width());
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget); group && !group->title().isEmpty()) {
        const int needed = group->fontMetrics().horizontalAdvance(group->title()) + 8;
        if (needed > group->width())
            return describe(group->title(), needed, group->width());
    }
    return "";
}

// Every visible control of `form` whose caption is cut.
std::vector<std::string> ClippedCaptions(QWidget* form) {
    std::vector<std::string> clipped;
    for (QWidget* widget : form->findChildren<QWidget*>())
        if (widget->isVisible())
            if (std::string what = Clipped(widget); !what.empty())
                clipped.push_back(what);
    return clipped;
}

class LayoutAtScaleTest : public ProgramTest {};

} // namespace

TEST_F(LayoutAtScaleTest, TheDisplayIsScaled) {
    EXPECT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0)
        << "run with QT_SCALE_FACTOR=2, as CTest does";
}

struct WindowCase {
    const char* Name;
    std::function<std::unique_ptr<TForm>()> Make;
};

class WindowsAtScale : public LayoutAtScaleTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowsAtScale, ShowEveryCaptionWhole) {
    std::unique_ptr<TForm> form = GetParam().Make();
    form->Show();
    QApplication::processEvents();
    // The main window's Settings page holds most of its captions; the Wines page the rest.
    if (auto* main = dynamic_cast<TMainFrm*>(form.get())) {
        for (int page : {0, 1}) {
            main->MainPageControl->SetActivePageIndex(page);
            QApplication::processEvents();
            for (const std::string& what : ClippedCaptions(form.get()))
                ADD_FAILURE() << what;
        }
    } else if (auto* editor = dynamic_cast<TfrmWine*>(form.get())) {
        for (int page = 0; page < editor->PageTabBar->count(); ++page) {
            editor->ShowPage(page);
            QApplication::processEvents();
            SCOPED_TRACE("page " + std::to_string(page));
            for (const std::string& what : ClippedCaptions(form.get()))
                ADD_FAILURE() << what;
        }
    } else {
        for (const std::string& what : ClippedCaptions(form.get()))
            ADD_FAILURE() << what;
    }
    form->Hide();
}

// The small dialogs of a wine's history are laid out for their texts.
TEST_F(LayoutAtScaleTest, TheHistoryDialogsShowEveryCaptionWhole) {
    TAddBottlesDlg bottles(nullptr, "Barolo", {"Vinothek"});
    TTastingDlg tasting(nullptr, TTasting{});
    for (QDialog* dialog : std::initializer_list<QDialog*>{&bottles, &tasting}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        dialog->show();
        QApplication::processEvents();
        for (const std::string& what : ClippedCaptions(dialog))
            ADD_FAILURE() << what;
        dialog->hide();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowsAtScale,
    ::testing::Values(WindowCase{"MainWindow", [] { return std::unique_ptr<TForm>(new TMainFrm()); }},
                      WindowCase{"WineEditor", [] { return std::unique_ptr<TForm>(new TfrmWine()); }},
                      WindowCase{"About", [] { return std::unique_ptr<TForm>(new TfrmKVAbout()); }}),
    [](const auto& info) { return std::string(info.param.Name); });
