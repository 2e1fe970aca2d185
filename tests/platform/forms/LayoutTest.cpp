// The align/anchor layout: designs given in pixels come out exact, and follow resizes as the VCL's
// do; the splitter resizes its neighbour.

#include "platform/forms/Application.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Form.h"
#include "platform/forms/MainMenu.h"
#include "platform/forms/Memo.h"
#include "platform/forms/MenuItem.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/Panel.h"
#include "platform/forms/Splitter.h"
#include "platform/forms/StatusBar.h"
#include "platform/forms/TabSheet.h"

#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

QRect Bounds(const TControl* c) {
    return QRect(c->Left(), c->Top(), c->Width(), c->Height());
}

TPanel* MakePanel(QWidget* parent, TAlign align, int extent) {
    auto* panel = new TPanel(parent);
    panel->SetBevelOuter(bvNone);
    panel->SetAlign(align);
    if (align == alTop || align == alBottom)
        panel->SetHeight(extent);
    else if (align == alLeft || align == alRight)
        panel->SetWidth(extent);
    return panel;
}

TEST(AlignLayout, AlignedControlsStackInCreationOrderAndClientFillsTheRest) {
    TForm form("Layout");
    form.SetClientSize(637, 596);
    TPanel* top = MakePanel(&form, alTop, 41);
    TPanel* client = MakePanel(&form, alClient, 0);
    TPanel* advert = MakePanel(&form, alBottom, 25);
    auto* status = new TStatusBar(&form); // alBottom, 19 high by default
    TPanel* left = MakePanel(&form, alLeft, 100);
    TPanel* right = MakePanel(&form, alRight, 50);

    // The first alBottom control sits lowest; the status bar, created later, stands above it.
    EXPECT_EQ(Bounds(top), QRect(0, 0, 637, 41));
    EXPECT_EQ(Bounds(advert), QRect(0, 596 - 25, 637, 25));
    EXPECT_EQ(Bounds(status), QRect(0, 596 - 25 - 19, 637, 19));
    EXPECT_EQ(Bounds(left), QRect(0, 41, 100, 596 - 41 - 44));
    EXPECT_EQ(Bounds(right), QRect(587, 41, 50, 596 - 41 - 44));
    EXPECT_EQ(Bounds(client), QRect(100, 41, 637 - 150, 596 - 41 - 44));

    form.SetClientSize(800, 500);
    EXPECT_EQ(Bounds(advert), QRect(0, 475, 800, 25));
    EXPECT_EQ(Bounds(client), QRect(100, 41, 650, 500 - 41 - 44));

    // A hidden control gives its room back.
    top->SetVisible(false);
    EXPECT_EQ(Bounds(client), QRect(100, 0, 650, 500 - 44));
}

TEST(AlignLayout, BevelledPanelAlignsInsideItsBevel) {
    TForm form("Bevel");
    form.SetClientSize(557, 585);
    auto* middle = new TPanel(&form); // raised bevel by default
    middle->SetAlign(alClient);
    auto* inner = new TPanel(middle);
    inner->SetAlign(alClient);
    EXPECT_EQ(Bounds(inner), QRect(1, 1, 555, 583));
}

struct AnchorCase {
    const char* name;
    TAnchors anchors;
    QRect afterGrowing; // the parent grows by 100 x 50
};

class Anchors : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(Anchors, KeepTheirDistancesWhenTheParentResizes) {
    TForm form("Anchors");
    form.SetClientSize(400, 200);
    auto* panel = new TPanel(&form);
    panel->SetBevelOuter(bvNone);
    panel->SetAlign(alClient);
    auto* edit = new TEdit(panel);
    edit->SetBounds(300, 10, 80, 21);
    edit->SetAnchors(GetParam().anchors);
    form.SetClientSize(500, 250);
    EXPECT_EQ(Bounds(edit), GetParam().afterGrowing);
    form.SetClientSize(400, 200);
    EXPECT_EQ(Bounds(edit), QRect(300, 10, 80, 21));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Anchors,
    ::testing::Values(AnchorCase{"LeftTop", akLeft | akTop, QRect(300, 10, 80, 21)},
                      AnchorCase{"TopRight", akTop | akRight, QRect(400, 10, 80, 21)},
                      AnchorCase{"LeftTopRight", akLeft | akTop | akRight, QRect(300, 10, 180, 21)},
                      AnchorCase{"RightBottom", akRight | akBottom, QRect(400, 60, 80, 21)},
                      AnchorCase{"AllSides", akLeft | akTop | akRight | akBottom, QRect(300, 10, 180, 71)},
                      AnchorCase{"None", 0, QRect(385, 15, 80, 21)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlignLayout, TopAlignedControlAnchoredToTheBottomTakesItsHeightFromTheAnchors) {
    // The editor's middle panel: the page control keeps 76 pixels below it for the rating strip.
    TForm form("Middle");
    form.SetClientSize(557, 410);
    auto* middle = new TPanel(&form);
    middle->SetAlign(alClient);
    auto* pages = new TPageControl(middle);
    pages->SetAlign(alTop);
    pages->SetHeight(334);
    pages->SetAnchors(akLeft | akTop | akRight | akBottom);
    auto* notes = new TTabSheet(pages);
    auto* memo = new TMemo(notes);
    memo->SetAlign(alClient);
    EXPECT_EQ(Bounds(pages), QRect(1, 1, 555, 334));

    form.SetClientSize(600, 500);
    EXPECT_EQ(Bounds(pages), QRect(1, 1, 598, 500 - 76));
    EXPECT_EQ(memo->Widget()->size(), pages->PageRect().size());
}

// A form laid out for a font that runs larger grows as a whole: every position and size by the same
// factor, and the anchors keep the grown distances when the form is resized afterwards.
TEST(AlignLayout, ScalingGrowsTheDesignAndItsAnchors) {
    TForm form("Scaled");
    form.SetClientSize(400, 300);
    TPanel* top = MakePanel(&form, alTop, 40);
    auto* left = new TEdit(top);
    left->SetBounds(8, 10, 200, 21);
    left->SetAnchors(akLeft | akTop | akRight);
    auto* right = new TEdit(top);
    right->SetBounds(300, 10, 90, 21);
    right->SetAnchors(akTop | akRight);
    TPanel* rest = MakePanel(&form, alClient, 0);
    auto* memo = new TMemo(rest);
    memo->SetBounds(10, 10, 380, 240);

    form.ScaleBy(1.5);
    EXPECT_EQ(form.ClientWidth(), 600);
    EXPECT_EQ(form.ClientHeight(), 450);
    EXPECT_EQ(Bounds(top), QRect(0, 0, 600, 60));
    EXPECT_EQ(Bounds(left), QRect(12, 15, 300, 32));
    EXPECT_EQ(Bounds(right), QRect(450, 15, 135, 32));
    EXPECT_EQ(Bounds(rest), QRect(0, 60, 600, 390));
    EXPECT_EQ(Bounds(memo), QRect(15, 15, 570, 360));

    form.SetClientSize(700, 450);
    EXPECT_EQ(Bounds(left), QRect(12, 15, 400, 32));
    EXPECT_EQ(Bounds(right), QRect(550, 15, 135, 32));
}

TEST(AlignLayout, ControlsCountFromBelowTheMainMenu) {
    TForm form("Menu");
    auto* menu = new TMainMenu(&form);
    auto* file = new TMenuItem(&form);
    file->SetCaption("File");
    menu->Add(file);
    form.SetClientSize(300, 200);
    auto* top = new TPanel(&form);
    top->SetAlign(alTop);
    top->SetHeight(41);
    auto* edit = new TEdit(&form);
    edit->SetBounds(8, 50, 100, 21);
    const int bar = menu->MenuBar()->height();
    EXPECT_EQ(Bounds(top), QRect(0, 0, 300, 41));
    EXPECT_EQ(top->geometry().top(), bar);
    EXPECT_EQ(Bounds(edit), QRect(8, 50, 100, 21));
    EXPECT_EQ(edit->geometry().top(), bar + 50);
}

class SplitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.SetClientSize(400, 400);
        grid = MakePanel(&form, alClient, 0);
        memo = MakePanel(&form, alBottom, 126);
        splitter = new TSplitter(&form);
        splitter->SetAlign(alBottom);
        splitter->SetHeight(3);
    }
    TForm form{"Splitter"};
    TPanel* grid = nullptr;
    TPanel* memo = nullptr;
    TSplitter* splitter = nullptr;
};

TEST_F(SplitterTest, DraggingChangesTheHeightOfTheControlBelow) {
    EXPECT_EQ(splitter->ResizedControl(), memo);
    EXPECT_EQ(Bounds(splitter), QRect(0, 400 - 126 - 3, 400, 3));

    splitter->MoveBy(-20); // up: the memo grows
    EXPECT_EQ(memo->Height(), 146);
    EXPECT_EQ(Bounds(splitter), QRect(0, 400 - 146 - 3, 400, 3));
    EXPECT_EQ(grid->Height(), 400 - 146 - 3);

    splitter->MoveBy(1000); // far down: the memo keeps its minimum
    EXPECT_EQ(memo->Height(), splitter->MinSize());
    splitter->MoveBy(-1000); // far up: the grid keeps its minimum
    EXPECT_EQ(grid->Height(), splitter->MinSize());
}

} // namespace
