// The data-aware grid and memo over a real client dataset fed by a provider in the test.

#include "platform/core/SysUtils.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/forms/Application.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBGridModel.h"
#include "platform/forms/DBMemo.h"
#include "platform/forms/DateFormat.h"
#include "platform/forms/Form.h"
#include "platform/forms/MessageBoxRecorder.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// WINE, PURCHASED and NOTES of `rows` wines; every third has no purchase date.
class WineRows : public IRecordProvider {
public:
    explicit WineRows(int rows) : m_rows(rows) {}

    void GetRecords(TPacketSink& sink) override {
        sink.Columns({{"WINE", TColumnKind::ckText, 20},
                      {"PURCHASED", TColumnKind::ckDate, 0},
                      {"NOTES", TColumnKind::ckTextBlob, 0}});
        for (int i = 0; i < m_rows; ++i) {
            const std::string wine = WineName(i);
            const std::string notes = "notes " + std::to_string(i);
            const TColumnValue values[] = {{false, wine, 0}, {i % 3 == 2, {}, 39679 + i}, {false, notes, 0}};
            sink.Row(values);
        }
    }

    std::vector<TApplyResult> ApplyDelta(const std::vector<TDeltaField>&,
                                         const std::vector<TDeltaRecord>& delta) override {
        return std::vector<TApplyResult>(delta.size(), TApplyResult{true, {}});
    }

    static std::string WineName(int i) {
        char name[16];
        std::snprintf(name, sizeof name, "Wine %06d", i);
        return name;
    }

private:
    int m_rows;
};

class DataControlsTest : public ::testing::Test {
protected:
    void Open(int rows) {
        provider = std::make_unique<WineRows>(rows);
        auto wine = std::make_unique<TStringField>();
        wine->FieldName = "WINE";
        wine->Size = 20;
        dataSet.AddField(std::move(wine));
        auto purchased = std::make_unique<TDateField>();
        purchased->FieldName = "PURCHASED";
        dataSet.AddField(std::move(purchased));
        auto notes = std::make_unique<TMemoField>();
        notes->FieldName = "NOTES";
        dataSet.AddField(std::move(notes));
        dataSet.SetProvider(provider.get());
        source.SetDataSet(&dataSet);
        dataSet.Open();
    }

    static void Settle() { QCoreApplication::sendPostedEvents(); }

    int argc = 1;
    char arg0[8] = "test";
    char* argv[2] = {arg0, nullptr};
    TApplication app{argc, argv};
    TMessageBoxRecorder boxes;
    std::unique_ptr<WineRows> provider;
    TClientDataSet dataSet;
    TDataSource source;
    TForm form{"DataForm"};
};

class GridTest : public DataControlsTest {
protected:
    void SetUp() override {
        form.SetClientSize(600, 400);
        grid = new TDBGrid(&form);
        grid->SetAlign(alClient);
        grid->Columns().Add("WINE", "Wine", 62);
        grid->Columns().Add("PURCHASED", "Purchased");
        grid->Columns().Add("NOTES", "Notes", 80);
    }
    TDBGrid* grid = nullptr;
};

TEST_F(GridTest, ModelPassesTheTesterThroughBindingFilteringEditingAndUnbinding) {
    QAbstractItemModelTester tester(grid->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Open(50);
    grid->SetDataSource(&source);
    EXPECT_EQ(grid->Model()->rowCount(), 50);
    EXPECT_EQ(grid->Model()->columnCount(), 3);

    dataSet.SetFilter("WINE = 'Wine 000007'");
    dataSet.SetFiltered(true);
    EXPECT_EQ(grid->Model()->rowCount(), 1);
    dataSet.SetFiltered(false);
    dataSet.Last();
    dataSet.Edit();
    dataSet.FieldByName("WINE")->SetAsString("A first wine");
    dataSet.Post();
    dataSet.Delete();
    dataSet.Append();
    dataSet.FieldByName("WINE")->SetAsString("Zz");
    dataSet.Post();
    Settle();
    EXPECT_EQ(grid->Model()->rowCount(), 50);
    dataSet.Close();
    EXPECT_EQ(grid->Model()->rowCount(), 0);
    dataSet.Open();
    grid->SetDataSource(nullptr);
    EXPECT_EQ(grid->Model()->rowCount(), 0);
}

TEST_F(GridTest, CellsShowTextsAndShortDatesStraightFromTheRows) {
    Open(5);
    grid->SetDataSource(&source);
    const QAbstractItemModel* model = grid->Model();
    EXPECT_EQ(model->data(model->index(3, 0)).toString(), "Wine 000003");
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), QDate(2008, 8, 19).toString(ShortDateFormat()));
    EXPECT_EQ(model->data(model->index(2, 1)).toString(), ""); // no date
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Purchased");
}

TEST_F(GridTest, ColumnsReportHiddenWidthAsMinusOneAndKeepWidthsAcrossHiding) {
    Open(3);
    TColumn& wine = grid->Columns()[0];
    EXPECT_EQ(wine.Width(), 62);
    wine.SetVisible(false);
    EXPECT_EQ(wine.Width(), -1);
    wine.SetWidth(-1); // leaves it
    wine.SetVisible(true);
    EXPECT_EQ(wine.Width(), 62);
    wine.SetWidth(70);
    EXPECT_EQ(wine.Width(), 70);
    wine.SetVisible(false);
    wine.SetWidth(90); // a hidden column takes a width for when it shows again
    wine.SetVisible(true);
    EXPECT_EQ(wine.Width(), 90);
}

TEST_F(GridTest, DefaultWidthFollowsTheFieldsDisplayWidthOnceBound) {
    TColumn& purchased = grid->Columns()[1];
    EXPECT_EQ(purchased.Width(), TDBGrid::kDefaultColWidth); // no field yet
    purchased.SetWidth(TDBGrid::kDefaultColWidth);           // the restore of an absent key
    EXPECT_FALSE(purchased.WidthAssigned());

    Open(3);
    grid->SetDataSource(&source);
    // A date column is as wide as a date in the locale's format.
    const int date =
        QFontMetrics(grid->font()).horizontalAdvance(QDate(2000, 12, 28).toString(ShortDateFormat())) + 8;
    const int title = QFontMetrics(grid->horizontalHeader()->font()).horizontalAdvance("Purchased") + 4;
    EXPECT_EQ(purchased.Width(), std::max(date, title));
    EXPECT_EQ(grid->Columns()[0].Width(), 62); // a given width stays

    // A width the user drags is the column's own from then on.
    grid->horizontalHeader()->resizeSection(1, 111);
    EXPECT_TRUE(purchased.WidthAssigned());
    grid->SetDataSource(nullptr);
    EXPECT_EQ(purchased.Width(), 111);
}

TEST_F(GridTest, PositionsFollowColumnsTheUserMoved) {
    grid->horizontalHeader()->moveSection(0, 2); // "Wine" dragged to the end
    EXPECT_EQ(grid->Columns()[0].FieldName(), "PURCHASED");
    EXPECT_EQ(grid->Columns()[1].FieldName(), "NOTES");
    EXPECT_EQ(grid->Columns()[2].FieldName(), "WINE");
    grid->Columns()[2].SetVisible(false);
    EXPECT_TRUE(grid->isColumnHidden(0));
    EXPECT_EQ(grid->Columns()[2].Width(), -1);
    EXPECT_THROW(grid->Columns()[3], std::exception);
}

// The placeholder shows in the middle of an empty grid, in the palette's text colour, and never
// over rows.
class GridPlaceholder : public GridTest, public ::testing::WithParamInterface<int> {};

TEST_P(GridPlaceholder, ShowsCentredOnlyWhileThereAreNoRows) {
    const int rows = GetParam();
    Open(rows);
    grid->SetDataSource(&source);
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Text, QColor(200, 0, 0));
    grid->setPalette(palette);
    form.Show();
    Settle();
    const QImage plain = grid->viewport()->grab().toImage();
    grid->SetPlaceholderText("No wines yet \xE2\x80\x94 add one");
    const QImage hinted = grid->viewport()->grab().toImage();
    ASSERT_EQ(plain.size(), hinted.size());

    QRect changed;
    bool textColour = false;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != hinted.pixel(x, y)) {
                changed |= QRect(x, y, 1, 1);
                const QColor c = hinted.pixelColor(x, y);
                textColour |= c.red() > 150 && c.green() < 80 && c.blue() < 80;
            }
    if (rows > 0) {
        EXPECT_TRUE(changed.isNull()) << "drawn over the rows";
        return;
    }
    ASSERT_FALSE(changed.isNull()) << "not drawn";
    EXPECT_TRUE(textColour);
    const QPoint off = changed.center() - QRect(QPoint(), plain.size()).center();
    EXPECT_LE(std::abs(off.x()), 3) << "centred across";
    EXPECT_LE(std::abs(off.y()), 3) << "centred down";
    EXPECT_GT(changed.width(), 50);
}

INSTANTIATE_TEST_SUITE_P(Rows, GridPlaceholder, ::testing::Values(0, 3));

TEST_F(GridTest, CurrentRowFollowsTheDataSetOnceEvenForManyMoves) {
    Open(1000);
    grid->SetDataSource(&source);
    Settle();
    EXPECT_EQ(grid->currentIndex().row(), 0);

    QSignalSpy moves(grid->Model(), &TDBGridModel::CurrentRowMoved);
    dataSet.First();
    for (int i = 0; i < 999; ++i)
        dataSet.Next();
    EXPECT_EQ(moves.count(), 0); // not during the handler
    Settle();
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 999);
    EXPECT_FALSE(grid->Model()->headerData(999, Qt::Vertical, Qt::DecorationRole).isNull());
    EXPECT_TRUE(grid->Model()->headerData(0, Qt::Vertical, Qt::DecorationRole).isNull());
}

TEST_F(GridTest, MovingTheGridsCurrentRowMovesTheDataSet) {
    Open(20);
    grid->SetDataSource(&source);
    form.Show();
    Settle();
    const QRect cell = grid->visualRect(grid->Model()->index(4, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(dataSet.RecNo(), 5);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(dataSet.RecNo(), 6);
    QTest::keyClick(grid, Qt::Key_Delete); // read-only
    EXPECT_EQ(dataSet.RecordCount(), 20);
    // The owner's Delete command, for the plain key only.
    int deleteKeys = 0;
    grid->OnDeleteKey = [&](TObject* sender) {
        EXPECT_EQ(sender, grid);
        ++deleteKeys;
    };
    QTest::keyClick(grid, Qt::Key_Delete);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(deleteKeys, 1);
    EXPECT_EQ(dataSet.RecordCount(), 20);

    int doubleClicks = 0;
    grid->OnDblClick = [&](TObject*) { ++doubleClicks; };
    // A double click: press and release, then the second press arrives as the double click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(dataSet.RecNo(), 5);
}

TEST_F(GridTest, HundredThousandRowsAreServedWithoutCopying) {
    Open(100000);
    grid->SetDataSource(&source);
    dataSet.Last();
    Settle();
    EXPECT_EQ(grid->Model()->rowCount(), 100000);
    EXPECT_EQ(grid->currentIndex().row(), 99999);
    EXPECT_EQ(grid->Model()->data(grid->Model()->index(99999, 0)).toString(), "Wine 099999");
}

// One row added, deleted or moved by a post changes that row of the grid's model alone: no reset,
// and the current row is the changed one.
struct SingleRowCase {
    const char* name;
    std::function<void(TClientDataSet&)> change;
    int removed;         ///< row the model removed (or moved from), -1 for none
    int inserted;        ///< row the model inserted (or moved to), -1 for none
    const char* current; ///< the name shown in the current row afterwards
};

class SingleRowChange : public GridTest, public ::testing::WithParamInterface<SingleRowCase> {};

TEST_P(SingleRowChange, ChangesThatRowOfTheModelWithoutAReset) {
    Open(10);
    dataSet.SetIndexFieldNames("WINE");
    grid->SetDataSource(&source);
    Settle();
    QAbstractItemModelTester tester(grid->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModel* model = grid->Model();
    QSignalSpy resets(model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);

    const SingleRowCase& c = GetParam();
    c.change(dataSet);
    Settle();

    EXPECT_EQ(resets.count(), 0);
    const bool moves = c.removed >= 0 && c.inserted >= 0;
    ASSERT_EQ(moved.count(), moves ? 1 : 0);
    ASSERT_EQ(removed.count(), !moves && c.removed >= 0 ? 1 : 0);
    ASSERT_EQ(inserted.count(), !moves && c.inserted >= 0 ? 1 : 0);
    if (moves) {
        EXPECT_EQ(moved[0][1].toInt(), c.removed);
        EXPECT_EQ(moved[0][4].toInt(), c.inserted > c.removed ? c.inserted + 1 : c.inserted);
    } else if (c.removed >= 0) {
        EXPECT_EQ(removed[0][1].toInt(), c.removed);
    } else {
        EXPECT_EQ(inserted[0][1].toInt(), c.inserted);
    }
    EXPECT_EQ(model->rowCount(), dataSet.RecordCount());
    for (int row = 0; row < model->rowCount(); ++row)
        EXPECT_EQ(model->data(model->index(row, 0)).toString().toStdString(),
                  Trim(dataSet.TextAt(row, dataSet.FieldByName("WINE"))))
            << row;
    EXPECT_EQ(grid->currentIndex().row(), dataSet.RecNo() - 1);
    EXPECT_EQ(model->data(model->index(grid->currentIndex().row(), 0)).toString().toStdString(), c.current);
}

void PostWine(TClientDataSet& ds, const char* wine) {
    ds.FieldByName("WINE")->SetAsString(wine);
    ds.Post();
}

INSTANTIATE_TEST_SUITE_P(Cases, SingleRowChange,
                         ::testing::Values(SingleRowCase{"AnAddTakesItsPlaceByName",
                                                         [](TClientDataSet& ds) {
                                                             ds.Append();
                                                             PostWine(ds, "Wine 000004a");
                                                         },
                                                         -1, 5, "Wine 000004a"},
                                           SingleRowCase{"ADeleteRemovesTheCurrentRow",
                                                         [](TClientDataSet& ds) {
                                                             ds.SetRecNo(4);
                                                             ds.Delete();
                                                         },
                                                         3, -1, "Wine 000004"},
                                           SingleRowCase{"ADeleteOfTheLastRow",
                                                         [](TClientDataSet& ds) {
                                                             ds.Last();
                                                             ds.Delete();
                                                         },
                                                         9, -1, "Wine 000008"},
                                           SingleRowCase{"ARenameMovesTheRowDown",
                                                         [](TClientDataSet& ds) {
                                                             ds.SetRecNo(2);
                                                             ds.Edit();
                                                             PostWine(ds, "Wine 000007a");
                                                         },
                                                         1, 7, "Wine 000007a"},
                                           SingleRowCase{"ARenameMovesTheRowUp",
                                                         [](TClientDataSet& ds) {
                                                             ds.SetRecNo(9);
                                                             ds.Edit();
                                                             PostWine(ds, "A first wine");
                                                         },
                                                         8, 0, "A first wine"}),
                         [](const auto& info) { return std::string(info.param.name); });

class MemoTest : public DataControlsTest {
protected:
    void SetUp() override {
        form.SetClientSize(400, 300);
        memo = new TDBMemo(&form);
        memo->SetAlign(alClient);
        memo->SetDataField("NOTES");
    }
    TDBMemo* memo = nullptr;
};

TEST_F(MemoTest, UnboundMemoIsEmptyAndTakesNoInput) {
    EXPECT_EQ(memo->Text(), "");
    EXPECT_TRUE(memo->isReadOnly());
    Open(3);
    memo->SetDataSource(&source);
    EXPECT_EQ(memo->Text(), "notes 0");
    EXPECT_FALSE(memo->isReadOnly());
    memo->SetDataSource(nullptr);
    EXPECT_EQ(memo->Text(), "");
    EXPECT_TRUE(memo->isReadOnly());
}

TEST_F(MemoTest, ShowsTheCurrentRowsField) {
    Open(3);
    memo->SetDataSource(&source);
    dataSet.SetRecNo(3);
    Settle();
    EXPECT_EQ(memo->Text(), "notes 2");
    dataSet.Edit();
    dataSet.FieldByName("NOTES")->SetAsString("changed elsewhere");
    Settle();
    EXPECT_EQ(memo->Text(), "changed elsewhere");
    EXPECT_FALSE(memo->Modified());
}

TEST_F(MemoTest, UsersEditIsPostedWhenTheRowChanges) {
    Open(3);
    memo->SetDataSource(&source);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, " and more");
    EXPECT_TRUE(memo->Modified());
    EXPECT_EQ(dataSet.State(), TDataSetState::dsEdit);
    Settle(); // a pending reload must not drop the typing
    EXPECT_EQ(memo->Text(), "notes 0 and more");

    dataSet.SetRecNo(2);
    Settle();
    EXPECT_FALSE(memo->Modified());
    EXPECT_EQ(memo->Text(), "notes 1");
    EXPECT_EQ(dataSet.State(), TDataSetState::dsBrowse);
    dataSet.SetRecNo(1);
    EXPECT_EQ(dataSet.FieldByName("NOTES")->AsString(), "notes 0 and more");
    EXPECT_EQ(dataSet.ChangeCount(), 1);
}

TEST_F(MemoTest, EscGivesBackTheFieldsValue) {
    Open(3);
    memo->SetDataSource(&source);
    QTest::keyClicks(memo, "typed ");
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_FALSE(memo->Modified());
    EXPECT_EQ(memo->Text(), "notes 0");
    dataSet.SetRecNo(2);
    EXPECT_EQ(dataSet.ChangeCount(), 0);
}

} // namespace
