// The editor's further pages, made from the wine's field table: where they sit, how the keyboard
// reaches them, and the values they load and save.

#include "WineFrmFixture.h"
#include "platform/forms/Button.h"
#include "ui/PageTabBar.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QTabBar>
#include <climits>

namespace {

// The control the editor made for `field`: its name is the field's followed by the control's kind.
QWidget* ControlOf(const TfrmWine& dialog, const TWineField& field) {
    for (const char* kind : {"Edit", "ComboBox", "DateTimePicker", "Memo"})
        if (auto* w = dialog.findChild<QWidget*>(QString::fromLatin1(field.Name) + QLatin1String(kind)))
            return w;
    return nullptr;
}

std::vector<const TWineField*> FurtherFields() {
    std::vector<const TWineField*> fields = EditorFields(TEditorPage::epTasting);
    for (const TWineField* f : EditorFields(TEditorPage::epOwnFields))
        fields.push_back(f);
    return fields;
}

TEST_F(WineFrmTest, PageTabsSitOnTheBottomRowLeftOfOkAndTheWinePageComesFirst) {
    auto dialog = std::make_unique<TfrmWine>();
    QTabBar* tabs = dialog->PageTabBar;
    ASSERT_EQ(tabs->count(), 5);
    EXPECT_EQ(tabs->tabText(0), "Wine");
    EXPECT_EQ(tabs->tabText(1), "Tasting");
    EXPECT_EQ(tabs->tabText(2), "Own Fields");
    EXPECT_EQ(tabs->tabText(3), "Cellar");
    EXPECT_EQ(tabs->tabText(4), "History");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->parentWidget(), dialog->BottomPanel);
    EXPECT_LT(tabs->geometry().right(), dialog->OKBtn->geometry().left()) << "beside OK, not under it";
    EXPECT_LE(tabs->geometry().bottom(), dialog->BottomPanel->height());
    EXPECT_FALSE(dialog->TastingPanel->Visible());
    EXPECT_FALSE(dialog->OwnFieldsPanel->Visible());

    // Another page covers exactly the designed one, which comes back unmoved.
    dialog->ShowPage(1);
    EXPECT_FALSE(dialog->TopPanel->Visible());
    EXPECT_EQ(dialog->TastingPanel->geometry(), QRect(0, 0, 557, 539));
    dialog->SetClientSize(657, 685);
    EXPECT_EQ(dialog->TastingPanel->geometry(), QRect(0, 0, 657, 639));
    dialog->ShowPage(0);
    EXPECT_EQ(dialog->MiddlePanel->geometry(), QRect(0, 129, 657, 510));
    EXPECT_EQ(dialog->NotesPageControl->Height(), 434);
}

// Five captions share the room left of OK: at the designed width each keeps a tab within the bar,
// and an editor made wider shows them whole, still left of OK.
TEST_F(WineFrmTest, PageTabsFitLeftOfOkAndShowTheirCaptionsWholeWhenThereIsRoom) {
    auto dialog = std::make_unique<TfrmWine>();
    dialog->Show();
    QApplication::processEvents();
    QTabBar* tabs = dialog->PageTabBar;
    const auto textWidth = [tabs](int i) { return tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)); };
    struct Case {
        const char* name;
        int clientWidth;
        bool whole;
    };
    for (const Case& c : {Case{"designed width", 557, false}, Case{"wider", 900, true}}) {
        SCOPED_TRACE(c.name);
        dialog->SetClientSize(c.clientWidth, 585);
        QApplication::processEvents();
        EXPECT_LT(tabs->geometry().right(), dialog->OKBtn->geometry().left());
        int narrowest = INT_MAX;
        for (int i = 0; i < tabs->count(); ++i) {
            EXPECT_LE(tabs->tabRect(i).right(), tabs->width()) << "every tab within the bar";
            narrowest = std::min(narrowest, tabs->tabRect(i).width());
            if (c.whole)
                EXPECT_GE(tabs->tabRect(i).width(), textWidth(i)) << tabs->tabText(i).toStdString();
        }
        EXPECT_GT(narrowest, 0);
    }
    dialog->Hide();
}

// Too little room shortens the widest tabs to one width, the others keep theirs, and all fit.
TEST_F(WineFrmTest, PageTabsTooWideShortenTheWidestToACommonWidth) {
    TPageTabBar bar(nullptr);
    for (const char* caption : {"Wine", "Tasting", "Own Fields", "Cellar", "History"})
        bar.addTab(QString::fromLatin1(caption));
    std::vector<int> natural;
    int total = 0;
    for (int i = 0; i < bar.count(); ++i) {
        natural.push_back(bar.tabRect(i).width());
        total += natural.back();
    }
    for (const int room : {total + 50, total, total - 40, total / 2}) {
        SCOPED_TRACE("room " + std::to_string(room));
        bar.SetRoom(room);
        bar.resize(room, bar.sizeHint().height());
        int sum = 0, cap = 0;
        for (int i = 0; i < bar.count(); ++i) {
            const int width = bar.tabRect(i).width();
            sum += width;
            EXPECT_LE(width, natural[i]);
            if (width < natural[i])
                cap = std::max(cap, width);
        }
        EXPECT_LE(sum, room);
        EXPECT_EQ(cap > 0, room < total) << "shortened only where the room is too small";
        for (int i = 0; i < bar.count(); ++i) {
            const int width = bar.tabRect(i).width();
            if (width < natural[i])
                EXPECT_EQ(width, cap) << "the shortened tabs share one width";
            else if (cap > 0)
                EXPECT_LE(width, cap) << "a tab kept whole is no wider than the shortened";
        }
    }
}

TEST_F(WineFrmTest, CtrlTabMovesBetweenThePagesToTheirFirstFields) {
    TWineCls wine = FullWine();
    std::vector<std::string> focused;
    const int result = RunCommand(wine, [&](TfrmWine& d) {
        auto press = [&](Qt::KeyboardModifiers modifiers) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            QWidget* w = QApplication::focusWidget();
            // A combo box's focus is in its line edit.
            if (w && qobject_cast<QComboBox*>(w->parentWidget()))
                w = w->parentWidget();
            focused.push_back(w ? w->objectName().toStdString() : "");
        };
        d.NotesMemo->setFocus();
        QApplication::processEvents();
        press(Qt::ControlModifier);
        press(Qt::ControlModifier);
        press(Qt::ControlModifier);
        press(Qt::ControlModifier);
        press(Qt::ControlModifier);
        press(Qt::ControlModifier | Qt::ShiftModifier);
        d.CancelBtn->Click();
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(focused, (std::vector<std::string>{"CountryComboBox", "Custom1Edit", "BottlesSpinEdit",
                                                 "TastingsTree", "WineEdit", "TastingsTree"}));
}

TEST_F(WineFrmTest, EveryFurtherFieldIsShownSavedAndKeptByteForByteWhenLeftAlone) {
    TWineCls wine = FullWine();
    // Windows-1252 bytes and blanks at the ends, within the column's width: nothing the user did
    // not touch may change.
    for (const TWineField* f : FurtherFields())
        if (f->Text)
            wine.*f->Text = std::string(" caf\xE9 ") + std::string(f->Name).substr(0, 2) + " ";
    wine.TasteDate = EncodeDate(2020, 1, 2) + 0.25;

    auto dialog = std::make_unique<TfrmWine>();
    dialog->LoadFromWine(wine);
    for (const TWineField* f : FurtherFields()) {
        QWidget* control = ControlOf(*dialog, *f);
        ASSERT_NE(control, nullptr) << f->Name;
        if (auto* edit = qobject_cast<TEdit*>(control)) {
            EXPECT_EQ(edit->Text(), wine.*f->Text) << f->Name;
            EXPECT_EQ(edit->maxLength(), f->Width) << f->Name << ": one line up to the column's width";
        } else if (auto* combo = qobject_cast<TComboBox*>(control)) {
            EXPECT_EQ(combo->Text(), wine.*f->Text) << f->Name;
            EXPECT_TRUE(combo->isEditable()) << f->Name;
        } else if (auto* memo = qobject_cast<TMemo*>(control)) {
            EXPECT_EQ(memo->Text(), wine.*f->Text) << f->Name;
        } else if (auto* picker = qobject_cast<TDateTimePicker*>(control)) {
            EXPECT_EQ(DateOf(picker->Date()), EncodeDate(2020, 1, 2)) << f->Name;
        }
    }
    TWineCls untouched = wine;
    dialog->SaveToWine(untouched);
    for (const TWineField* f : FurtherFields()) {
        if (f->Text)
            EXPECT_EQ(untouched.*f->Text, wine.*f->Text) << f->Name;
        else
            EXPECT_EQ(untouched.*f->Date, wine.*f->Date)
                << f->Name << ": the stored value, time of day included";
    }

    // Edited: every field takes what was typed, and a cleared tasting date is empty.
    for (const TWineField* f : FurtherFields()) {
        QWidget* control = ControlOf(*dialog, *f);
        if (auto* edit = qobject_cast<TEdit*>(control))
            edit->setText(QString::fromLatin1(f->Name) + "!");
        else if (auto* combo = qobject_cast<TComboBox*>(control))
            combo->setEditText(QString::fromLatin1(f->Name) + "!");
        else if (auto* memo = qobject_cast<TMemo*>(control))
            memo->SetText(std::string(f->Name) + "!\r\nSecond line.");
    }
    dialog->ClearTasteDateBtn->Click();
    TWineCls edited = wine;
    dialog->SaveToWine(edited);
    for (const TWineField* f : FurtherFields()) {
        if (f->Text) {
            EXPECT_EQ((edited.*f->Text).substr(0, std::string(f->Name).size() + 1),
                      std::string(f->Name) + "!")
                << f->Name;
        }
    }
    EXPECT_EQ(edited.TasteDate, 0);
    EXPECT_EQ(edited.ID, wine.ID);
}

// Types `text` key by key, accented letters too (QTest takes only ASCII).
void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// A text typed longer than its column takes only what the column holds in stored bytes (an accented
// letter takes two), so OK saves exactly what the field shows; the designed edits take any length.
TEST_F(WineFrmTest, TypedTextsStopAtTheirColumnsWidthInStoredBytes) {
    TWineCls wine = FullWine();
    const QString typed = QString::fromUtf8("Grand Cru Class\u00e9 \u00e9l\u00e9gant ").repeated(40);
    std::vector<std::pair<const TWineField*, std::string>> shown;
    std::string wineShown;
    const int result = RunCommand(wine, [&](TfrmWine& d) {
        for (TEditorPage page : {TEditorPage::epTasting, TEditorPage::epOwnFields, TEditorPage::epCellar})
            for (const TWineField* f : EditorFields(page)) {
                QWidget* control = ControlOf(d, *f);
                QLineEdit* line = qobject_cast<QLineEdit*>(control);
                if (auto* combo = qobject_cast<QComboBox*>(control))
                    line = combo->lineEdit();
                if (!line || !f->Text ||
                    (line->validator() &&
                     !qobject_cast<TStoredLengthValidator*>(const_cast<QValidator*>(line->validator()))))
                    continue; // a number or a year: limited by its own rule
                d.ShowPage(static_cast<int>(page) - static_cast<int>(TEditorPage::epWine));
                line->clear();
                TypeText(line, typed);
                shown.push_back({f, EncodeText(line->text())});
            }
        d.ShowPage(0);
        d.WineEdit->clear();
        TypeText(d.WineEdit, typed);
        wineShown = EncodeText(d.WineEdit->text());
        d.OKBtn->Click();
    });
    ASSERT_EQ(result, mrOk);
    ASSERT_GE(shown.size(), 5u) << "the text fields of the further pages were not found";
    for (const auto& [f, text] : shown) {
        EXPECT_LE(text.size(), static_cast<size_t>(f->Width)) << f->Name;
        EXPECT_GE(text.size() + 1, static_cast<size_t>(f->Width))
            << f->Name << ": stopped short of its width";
        EXPECT_EQ(wine.*f->Text, text) << f->Name << ": cut after OK";
    }
    EXPECT_EQ(wineShown, typed.toUtf8().toStdString()) << "the designed edits take any length";
    EXPECT_EQ(wine.Wine, wineShown);
}

TEST_F(WineFrmTest, ANewWineShowsTodayAsTastedAndTheOwnFieldsUnderTheUsersNames) {
    TWineCls wine;
    wine.InitNew();
    auto dialog = std::make_unique<TfrmWine>();
    dialog->SetOwnLabels({"Cellar slot", "", "Bought for"});
    dialog->OfferHeldValues([](const TWineField& f) {
        return std::vector<std::string>{std::string(f.Name) + " A", std::string(f.Name) + " B"};
    });
    dialog->LoadFromWine(wine);

    auto* tasted = dialog->findChild<TDateTimePicker*>("TasteDateDateTimePicker");
    ASSERT_NE(tasted, nullptr);
    EXPECT_EQ(DateOf(tasted->Date()), Date());
    auto* country = dialog->findChild<TComboBox*>("CountryComboBox");
    ASSERT_NE(country, nullptr);
    EXPECT_TRUE(country->Items().empty()) << "read when the page first shows";
    dialog->ShowPage(1);
    EXPECT_EQ(country->Items(), (std::vector<std::string>{"Country A", "Country B"}));
    EXPECT_EQ(country->Text(), "") << "the list does not pick a value";
    EXPECT_EQ(dialog->findChild<TLabel*>("Custom1Label")->Caption(), "Cellar slot");
    EXPECT_EQ(dialog->findChild<TLabel*>("Custom2Label")->Caption(), "Custom 2");
    EXPECT_EQ(dialog->findChild<TLabel*>("Custom3Label")->Caption(), "Bought for");

    TWineCls saved = wine;
    dialog->SaveToWine(saved);
    EXPECT_EQ(saved.TasteDate, wine.TasteDate);
    for (const TWineField* f : FurtherFields())
        if (f->Text) {
            EXPECT_EQ(saved.*f->Text, "") << f->Name;
        }
}

TEST_F(WineFrmTest, EveryDialogOpensOnTheWinePageWhateverTheLastOneShowed) {
    TWineCls wine = FullWine();
    RunCommand(wine, [](TfrmWine& d) {
        d.ShowPage(2);
        d.CancelBtn->Click();
    });
    auto again = std::make_unique<TfrmWine>();
    EXPECT_EQ(again->PageTabBar->currentIndex(), 0);
    EXPECT_TRUE(again->TopPanel->Visible());
    EXPECT_FALSE(again->OwnFieldsPanel->Visible());
}

} // namespace
