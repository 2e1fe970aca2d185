// Single controls: the behaviours the windows rely on beyond what Qt gives.

#include "platform/core/DateTime.h"
#include "platform/forms/Action.h"
#include "platform/forms/ActionList.h"
#include "platform/forms/Application.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/DateTimePicker.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Form.h"
#include "platform/forms/Image.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/Label.h"
#include "platform/forms/Memo.h"
#include "platform/forms/MenuItem.h"
#include "platform/forms/OpenPictureDialog.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/PopupMenu.h"
#include "platform/forms/RadioGroup.h"
#include "platform/forms/Shell.h"
#include "platform/forms/SpeedButton.h"
#include "platform/forms/StatusBar.h"
#include "platform/forms/TabSheet.h"
#include "platform/picture/PictureLoader.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(CheckBox, ProgrammaticChangeRunsOnClickLikeAUserClick) {
    TForm form("Boxes");
    auto* box = new TCheckBox(&form);
    box->SetBounds(16, 25, 97, 17);
    box->SetCaption("Vineyard");
    form.Show();
    int clicks = 0;
    box->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, box);
        ++clicks;
    };
    box->SetChecked(false); // no change
    EXPECT_EQ(clicks, 0);
    box->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(box->Checked());
    box->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, 8)); // the user's click
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(box->Checked());
}

struct RadioCase {
    int items;
    int set;
    int expected;
};

class RadioGroupIndex : public ::testing::TestWithParam<RadioCase> {};

TEST_P(RadioGroupIndex, IsClampedToTheItems) {
    TForm form("Radio");
    auto* group = new TRadioGroup(&form);
    std::vector<std::string> items;
    for (int i = 0; i < GetParam().items; ++i)
        items.push_back(std::to_string(i));
    group->SetItems(items);
    group->SetColumns(11);
    group->SetItemIndex(0 < GetParam().items ? 0 : -1);
    group->SetItemIndex(GetParam().set);
    EXPECT_EQ(group->ItemIndex(), GetParam().expected);
    for (int i = 0; i < GetParam().items; ++i) {
        auto* button = group->findChildren<QAbstractButton*>()[i];
        EXPECT_EQ(button->isChecked(), i == GetParam().expected) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Ratings, RadioGroupIndex,
                         ::testing::Values(RadioCase{11, 7, 7}, RadioCase{11, 10, 10}, RadioCase{11, 15, 10},
                                           RadioCase{11, -1, -1}, RadioCase{11, -5, -1},
                                           RadioCase{0, 3, -1}));

struct PageCase {
    int set;
    int expected;
};

class PageIndex : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageIndex, OutsideThePagesSelectsNone) {
    TForm form("Pages");
    auto* pages = new TPageControl(&form);
    pages->SetBounds(0, 0, 300, 200);
    auto* wines = new TTabSheet(pages);
    auto* settings = new TTabSheet(pages);
    wines->SetCaption("Wines");
    settings->SetCaption("Settings");
    ASSERT_EQ(pages->PageCount(), 2);
    pages->SetActivePageIndex(GetParam().set);
    EXPECT_EQ(pages->ActivePageIndex(), GetParam().expected);
    EXPECT_EQ(!wines->isHidden(), GetParam().expected == 0);
    EXPECT_EQ(!settings->isHidden(), GetParam().expected == 1);
}

INSTANTIATE_TEST_SUITE_P(Indexes, PageIndex,
                         ::testing::Values(PageCase{0, 0}, PageCase{1, 1}, PageCase{2, -1}, PageCase{-1, -1},
                                           PageCase{-7, -1}));

// Texts that come from a journal written on Windows are Windows-1252 bytes: the window shows them
// as the fields do, and what the program reads back are the same bytes.
TEST(EightBitTexts, ShowAsTheFieldsDoAndReadBackUnchanged) {
    TForm form("Texts");
    auto* label = new TLabel(&form);
    auto* status = new TStatusBar(&form);
    const std::string bytes = "Ros\xE9 \x80 de Loire", utf8 = "Ros\xC3\xA9 \xE2\x82\xAC de Loire";
    const QString shown = QString::fromUtf8("Ros\xC3\xA9 \xE2\x82\xAC de Loire");
    for (const std::string& text : {bytes, utf8}) {
        form.SetCaption(text);
        label->SetCaption(text);
        status->SetSimpleText(text);
        EXPECT_EQ(form.windowTitle(), shown);
        EXPECT_EQ(label->text(), shown);
        EXPECT_EQ(status->currentMessage(), shown);
        EXPECT_EQ(form.Caption(), text);
        EXPECT_EQ(label->Caption(), text);
        EXPECT_EQ(status->SimpleText(), text);
    }
}

TEST(DateTimePicker, ShowsTheDayAndKeepsItsOwnTimeOfDay) {
    TForm form("Picker");
    auto* picker = new TDateTimePicker(&form);
    const TDateTime designed = EncodeDate(2008, 8, 19) + (15 * 3600 + 7 * 60 + 17) / 86400.0;
    picker->SetDateTime(designed);
    EXPECT_EQ(picker->date(), QDate(2008, 8, 19));
    EXPECT_DOUBLE_EQ(picker->Date(), designed);

    picker->SetDate(EncodeDate(2020, 2, 29) + 0.75); // its time of day is not taken
    EXPECT_EQ(picker->date(), QDate(2020, 2, 29));
    EXPECT_DOUBLE_EQ(picker->Date() - DateOf(picker->Date()), designed - DateOf(designed));

    picker->SetDate(0); // an empty date
    EXPECT_EQ(picker->date(), QDate(1899, 12, 30));
    EXPECT_EQ(DateOf(picker->Date()), 0);
    EXPECT_TRUE(picker->displayFormat().contains(QLatin1String("yyyy")));
}

TEST(Edit, KeyPressSeesEnterAsCarriageReturnAndTheKeyStillArrives) {
    TForm form("Keys");
    auto* edit = new TEdit(&form);
    std::string keys;
    edit->OnKeyPress = [&](TObject*, char& key) {
        keys += key;
        if (key == 'x')
            key = 0; // swallowed
    };
    QTest::keyClicks(edit, "axb");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(keys, "axb\r");
    EXPECT_EQ(edit->Text(), "ab");
}

TEST(Memo, TextComesBackWithItsLineBreaksAndNoBreakSpaces) {
    TForm form("Memo");
    auto* memo = new TMemo(&form);
    const std::vector<std::string> texts = {"one\r\ntwo\r\n", "one\ntwo", "caf\xc3\xa9\xc2\xa0noir", ""};
    for (const std::string& text : texts) {
        memo->SetText(text);
        EXPECT_EQ(memo->Text(), text);
    }
}

struct DestCase {
    const char* name;
    QSize picture;
    bool stretch, proportional, center;
    QRect dest; // in a 200 x 100 control
};

class ImageDest : public ::testing::TestWithParam<DestCase> {};

TEST_P(ImageDest, PlacesThePicture) {
    TForm form("Image");
    auto* image = new TImage(&form);
    image->SetBounds(0, 0, 200, 100);
    QImage picture(GetParam().picture, QImage::Format_RGB32);
    picture.fill(Qt::red);
    image->SetPicture(picture);
    image->SetStretch(GetParam().stretch);
    image->SetProportional(GetParam().proportional);
    image->SetCenter(GetParam().center);
    EXPECT_EQ(image->DestRect(), GetParam().dest);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ImageDest,
    ::testing::Values(DestCase{"PlainFromTopLeft", {50, 20}, false, false, false, {0, 0, 50, 20}},
                      DestCase{"PlainClipped", {300, 150}, false, false, false, {0, 0, 300, 150}},
                      DestCase{"Centred", {50, 20}, false, false, true, {75, 40, 50, 20}},
                      DestCase{"Stretched", {50, 20}, true, false, false, {0, 0, 200, 100}},
                      DestCase{"AspectKeptSmallEnlarged", {20, 20}, true, true, false, {0, 0, 100, 100}},
                      DestCase{"AspectKeptWide", {400, 100}, true, true, false, {0, 0, 200, 50}},
                      DestCase{"ProportionalOnlyShrinks", {50, 20}, false, true, false, {0, 0, 50, 20}},
                      DestCase{"ProportionalShrinksLarge", {400, 400}, false, true, false, {0, 0, 100, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Font, EmptyNameLeavesTheFontAndSizeIsInPoints) {
    TForm form("Fonts");
    auto* label = new TLabel(&form);
    label->Font().SetName("Arial");
    label->Font().SetSize(12);
    label->Font().SetName("");
    EXPECT_EQ(label->Font().Name(), "Arial");
    EXPECT_EQ(label->Font().Size(), 12);
    label->Font().SetStyle(fsUnderline);
    EXPECT_EQ(label->Font().Style(), static_cast<TFontStyles>(fsUnderline));
    label->SetCaption("Telmora Zorororuveze");
    EXPECT_EQ(label->Width(), label->sizeHint().width()); // sized to its caption
}

TEST(Shell, OpensOnlyWebAddresses) {
    std::vector<std::string> opened;
    const TShellOpenHook previous = SetShellOpenHook([&](const std::string& url) { opened.push_back(url); });
    for (const char* url : {"http://korvane.example/", "HTTPS://telmora.example/x?y=1", "file:///etc/passwd",
                            "javascript:alert(1)", "", "ftp://host/"})
        ShellOpenURL(url);
    SetShellOpenHook(previous);
    EXPECT_EQ(opened, (std::vector<std::string>{"http://korvane.example/", "HTTPS://telmora.example/x?y=1"}));
}

TEST(Actions, ItemsAndButtonsRunTheirHandlerOrTheirAction) {
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    TApplication app(argc, argv);
    TForm form("Actions");
    auto* images = new TImageList(&form);
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::blue);
    images->Add(pixmap);
    EXPECT_EQ(images->Pixmap(0).size(), QSize(16, 16));

    auto* list = new TActionList(&form);
    list->SetImages(images);
    auto* edit = new TAction(list);
    edit->SetHint("Edit Wine");
    edit->SetImageIndex(0);
    std::vector<TObject*> senders;
    edit->OnExecute = [&](TObject* sender) { senders.push_back(sender); };

    auto* popup = new TPopupMenu(&form);
    popup->SetImages(images);
    auto* editItem = new TMenuItem(&form);
    editItem->SetCaption("Edit Wine");
    editItem->SetAction(edit);
    popup->Add(editItem);
    EXPECT_EQ(editItem->Caption(), "Edit Wine"); // its own caption wins over the action's empty one
    EXPECT_FALSE(editItem->QtAction()->icon().isNull());
    // Any later change of the action (its enabled state, as the cellar's commands have) keeps the
    // item's own caption; an item without one follows the action's.
    auto* follower = new TMenuItem(&form);
    follower->SetAction(edit);
    popup->Add(follower);
    edit->SetEnabled(false);
    edit->SetCaption("Change");
    edit->SetEnabled(true);
    EXPECT_EQ(editItem->Caption(), "Edit Wine");
    EXPECT_EQ(editItem->QtAction()->text().remove(QLatin1Char('&')).toStdString(), "Edit Wine");
    EXPECT_FALSE(editItem->QtAction()->icon().isNull());
    EXPECT_EQ(follower->Caption(), "Change");
    edit->SetCaption("");

    auto* red = new TMenuItem(&form);
    red->Tag = 1;
    int tag = -1;
    red->OnClick = [&](TObject* sender) { tag = static_cast<TMenuItem*>(sender)->Tag; };
    popup->Add(red);

    auto* button = new TSpeedButton(&form);
    button->SetAction(edit);
    EXPECT_EQ(button->Hint(), "Edit Wine");

    editItem->QtAction()->trigger();
    red->QtAction()->trigger();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(tag, 1);
    EXPECT_EQ(senders, (std::vector<TObject*>{edit, edit}));
}

} // namespace

namespace {

TEST(OpenPictureDialog, ListsThePictureFormatsAndAcceptsATypedMissingName) {
    TOpenPictureDialog dialog(nullptr);
    QStringList filters;
    bool preview = false;
    const std::string missing = "/tmp/no such folder/label.jpg";
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        filters = box->nameFilters();
        preview = box->findChild<QLabel*>() != nullptr;
        auto* name = box->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(missing));
        QTest::keyClick(name, Qt::Key_Return);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, missing);
    EXPECT_EQ(filters.join(";;").toStdString(), PictureFileFilter());
    EXPECT_TRUE(filters.value(0).startsWith("All"));
    EXPECT_TRUE(preview);

    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, missing);
}

} // namespace
