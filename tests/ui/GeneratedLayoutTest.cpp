// The controls made from the field table, handed more fields than the table has today: every one
// lies inside what holds it (or inside a scroll area's content), none covers another, none covers a
// designed control, and every caption fits. CTest runs this at 96 dpi and again at scale 2.

#include "ProgramFixture.h"
#include "platform/forms/Application.h"
#include "platform/forms/GroupBox.h"
#include "platform/forms/Label.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/Panel.h"
#include "platform/forms/TabSheet.h"
#include "store/WineCls.h"
#include "ui/GeneratedPages.h"
#include "ui/MainUnit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>

namespace {

// `fields` and `times - 1` copies of each under new names and captions, as a later table might have.
std::vector<const TWineField*> Multiplied(const std::vector<const TWineField*>& fields, int times) {
    static std::deque<std::string> texts;
    static std::deque<TWineField> copies;
    std::vector<const TWineField*> all = fields;
    for (int copy = 2; copy <= times; ++copy)
        for (const TWineField* field : fields) {
            TWineField more = *field;
            more.Name = texts.emplace_back(std::string(field->Name) + "Copy" + std::to_string(copy)).c_str();
            more.Caption =
                texts.emplace_back(std::string(field->Caption) + " " + std::to_string(copy)).c_str();
            more.GridTitle =
                texts.emplace_back(std::string(field->GridTitle) + " " + std::to_string(copy)).c_str();
            all.push_back(&copies.emplace_back(more));
        }
    return all;
}

std::string Describe(const QWidget* w) {
    return (w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName())
        .toStdString();
}

// What of a caption does not fit its control; empty when all of it does.
std::string Clipped(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w); label && !label->text().isEmpty() && !label->wordWrap())
        if (label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
            return Describe(w) + " cuts its caption";
    if (auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty())
        if (button->sizeHint().width() > button->width())
            return Describe(w) + " cuts its caption";
    return "";
}

// The visible widgets directly on `holder`.
std::vector<QWidget*> Children(const QWidget* holder) {
    std::vector<QWidget*> children;
    for (QObject* child : holder->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && w->isVisible())
            children.push_back(w);
    return children;
}

// Each of `holder`'s visible children inside its area, no two of them overlapping, no caption cut.
std::vector<std::string> LayoutFaults(const QWidget* holder) {
    std::vector<std::string> faults;
    const std::vector<QWidget*> children = Children(holder);
    for (size_t i = 0; i < children.size(); ++i) {
        const QRect r = children[i]->geometry();
        if (!holder->rect().contains(r))
            faults.push_back(Describe(children[i]) + " reaches out of " + Describe(holder));
        if (std::string clipped = Clipped(children[i]); !clipped.empty())
            faults.push_back(clipped);
        for (size_t j = i + 1; j < children.size(); ++j)
            if (r.intersects(children[j]->geometry()))
                faults.push_back(Describe(children[i]) + " overlaps " + Describe(children[j]));
    }
    return faults;
}

// A new layout travels in posted events, from the content to its scroll area and back: lets them all
// arrive.
void Settle() {
    for (int round = 0; round < 4; ++round)
        QApplication::processEvents();
}

class GeneratedLayoutTest : public ProgramTest {};

struct PageCase {
    const char* Name;
    TEditorPage Page;
    int Times; // how many times today's fields
    int Width; // the page's, 557 as designed
    bool Scrolls;
    int Columns;
};

class EditorPageLayout : public GeneratedLayoutTest, public ::testing::WithParamInterface<PageCase> {};

} // namespace

TEST_P(EditorPageLayout, EveryFieldLiesOnThePageOrItsScrolledContentWithoutOverlap) {
    const PageCase& c = GetParam();
    QWidget window;
    window.resize(c.Width, 539);
    auto* page = new TPanel(&window);
    page->SetBounds(0, 0, c.Width, 539);
    const std::vector<const TWineField*> fields = Multiplied(EditorFields(c.Page), c.Times);
    const TFieldPage built = BuildFieldPage(page, fields, c.Page == TEditorPage::epOwnFields,
                                            c.Page == TEditorPage::epCellar ? "NoteLabel" : nullptr);
    if (built.Note)
        built.Note->setText(QStringLiteral("Identical wines share these values."));
    window.show();
    Settle();

    // The page as built, and again after it narrowed to the designed width and grew back.
    for (const int width : {c.Width, 557, c.Width}) {
        page->SetBounds(0, 0, width, 539);
        Settle();
        ASSERT_EQ(built.Fields.size(), fields.size());
        EXPECT_EQ(built.Scroll->geometry(), page->contentsRect()) << "the area is the whole page";
        std::set<int> columns;
        for (const TPageField& shown : built.Fields) {
            EXPECT_EQ(shown.Label->parentWidget(), built.Content) << shown.Field->Name;
            EXPECT_TRUE(shown.Control->isVisible()) << shown.Field->Name;
            EXPECT_GE(shown.Control->height(), 19) << shown.Field->Name << " squeezed";
            columns.insert(shown.Label->x());
        }
        for (const std::string& fault : LayoutFaults(built.Content))
            ADD_FAILURE() << fault << " at width " << width;
        // Nothing wider than the page: a further column only where it fits beside the others.
        EXPECT_LE(built.Content->width(), built.Scroll->viewport()->width());
        if (width == c.Width) {
            EXPECT_EQ(built.Scroll->verticalScrollBar()->maximum() > 0, c.Scrolls);
            EXPECT_EQ(static_cast<int>(columns.size()), c.Columns);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, EditorPageLayout,
    ::testing::Values(PageCase{"TastingToday", TEditorPage::epTasting, 1, 557, false, 1},
                      PageCase{"TastingDoubled", TEditorPage::epTasting, 2, 557, false, 1},
                      PageCase{"TastingFourfold", TEditorPage::epTasting, 4, 557, true, 1},
                      PageCase{"TastingFourfoldWide", TEditorPage::epTasting, 4, 900, false, 2},
                      PageCase{"OwnFieldsToday", TEditorPage::epOwnFields, 1, 557, false, 1},
                      PageCase{"OwnFieldsDoubled", TEditorPage::epOwnFields, 2, 557, false, 1},
                      PageCase{"OwnFieldsFourfold", TEditorPage::epOwnFields, 4, 557, true, 2},
                      PageCase{"OwnFieldsFourfoldWide", TEditorPage::epOwnFields, 4, 900, true, 4},
                      PageCase{"CellarToday", TEditorPage::epCellar, 1, 557, false, 1},
                      PageCase{"CellarDoubled", TEditorPage::epCellar, 2, 557, false, 1},
                      PageCase{"CellarFourfold", TEditorPage::epCellar, 4, 557, true, 1},
                      PageCase{"CellarFourfoldWide", TEditorPage::epCellar, 4, 900, false, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

namespace {

struct GroupsCase {
    const char* Name;
    int Times;
};

class SettingsGroupsLayout : public GeneratedLayoutTest, public ::testing::WithParamInterface<GroupsCase> {};

} // namespace

TEST_P(SettingsGroupsLayout, EveryBoxLiesInItsGroupAndNoGroupCoversADesignedOne) {
    auto main = std::make_unique<TMainFrm>();
    main->Show();
    main->MainPageControl->SetActivePageIndex(1);
    QApplication::processEvents();
    // The groups on a page of the Settings page's size, beside the designed groups' places.
    std::vector<const TWineField*> columns, own;
    // The further columns: those the real page has a generated box for.
    for (const TWineField* field : GridFields()) {
        const QString box = QStringLiteral("Display%1CheckBox").arg(QLatin1String(field->Name));
        if (main->MoreColumnsGroupBox->findChild<QWidget*>(box) ||
            main->CellarColumnsGroupBox->findChild<QWidget*>(box))
            columns.push_back(field);
    }
    for (const TWineField& field : WineFields())
        if (field.OwnLabel > 0)
            own.push_back(&field);
    QWidget page;
    page.resize(main->SettingsTabSheet->size());
    const TColumnGroups groups =
        BuildColumnGroups(&page, Multiplied(columns, GetParam().Times), Multiplied(own, GetParam().Times),
                          QRect(153, 95, 296, 217), QRect(16, 409, 433, 49));
    page.show();
    Settle();

    EXPECT_EQ(groups.Boxes.size(), columns.size() * GetParam().Times);
    EXPECT_EQ(groups.LabelEdits.size(), own.size() * GetParam().Times);
    // As built, and again with a larger font, whose captions need wider cells.
    for (const int points : {0, 12}) {
        if (points > 0) {
            QFont larger = page.font();
            larger.setPointSize(points);
            page.setFont(larger);
            Settle();
        }
        for (const QWidget* group : {groups.MoreColumns, groups.OwnLabels, groups.CellarColumns})
            for (const std::string& fault : LayoutFaults(group))
                ADD_FAILURE() << fault << (points > 0 ? " with the larger font" : "");
        for (const QScrollArea* area : {groups.UpperArea, groups.LowerArea}) {
            if (area->isHidden())
                continue;
            for (const std::string& fault : LayoutFaults(area->widget()))
                ADD_FAILURE() << fault << (points > 0 ? " with the larger font" : "");
            EXPECT_TRUE(page.rect().contains(area->geometry()))
                << Describe(area) << " reaches out of the page";
            for (const QWidget* designed :
                 {static_cast<QWidget*>(main->GroupBox1), static_cast<QWidget*>(main->GroupBox2),
                  static_cast<QWidget*>(main->LoginGroupBox)})
                EXPECT_FALSE(area->geometry().intersects(designed->geometry()))
                    << Describe(area) << " covers " << Describe(designed);
        }
    }
    page.setFont(QFont());
    Settle();
    // Groups level with Display Columns and no higher; the cellar's under the login where the page has
    // room for a row of them there (at 96 dpi it has), else beside the others.
    EXPECT_EQ(groups.MoreColumns->mapTo(&page, QPoint(0, 0)), QPoint(153, 95));
    EXPECT_LE(groups.MoreColumns->height(), main->GroupBox2->height());
    const bool below = page.height() - 8 - 409 >= 49;
    EXPECT_EQ(groups.LowerArea->isVisible(), below);
    if (below) {
        EXPECT_EQ(groups.CellarColumns->mapTo(&page, QPoint(0, 0)), QPoint(16, 409));
    } else {
        EXPECT_EQ(groups.CellarColumns->parentWidget(), groups.UpperArea->widget());
    }
    if (QGuiApplication::primaryScreen()->devicePixelRatio() == 1.0) {
        EXPECT_TRUE(below) << "the designed window has room under the login";
    }
    main->Hide();
}

INSTANTIATE_TEST_SUITE_P(Groups, SettingsGroupsLayout,
                         ::testing::Values(GroupsCase{"Today", 1}, GroupsCase{"Doubled", 2},
                                           GroupsCase{"Fourfold", 4}),
                         [](const auto& info) { return std::string(info.param.Name); });
