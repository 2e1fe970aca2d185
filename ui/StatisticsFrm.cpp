#include "ui/StatisticsFrm.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SafeFiles.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FileDialogFolders.h"
#include "platform/forms/TextCodec.h"
#include "store/WineDM.h"
#include "store/WineHistoryStatistics.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

/// Hears every change of the rows the list shows; moving the current row is no change.
class TStatisticsFrm::Watch : public TDataLink {
public:
    explicit Watch(TStatisticsFrm& form) : m_form(form) {}
    void ActiveChanged() override { m_form.ScheduleRefresh(); }
    void DataSetChanged() override { m_form.ScheduleRefresh(); }
    void RowsChanged(const TRowsChange&) override { m_form.ScheduleRefresh(); }
    void RecordChanged(TField*) override { m_form.ScheduleRefresh(); }

private:
    TStatisticsFrm& m_form;
};

namespace {

QString Figure(double v) {
    // No cast to an integer: a sum beyond 2^63 would make it undefined.
    return QString::number(v + 0.0, 'f', v == std::trunc(v) ? 0 : 2);
}

// Shown, and written to a chart file, as the user reads them: bytes from the journal decoded.
QString Label(const std::string& bytes) {
    return DecodeText(bytes);
}

} // namespace

std::string WinesOfTotalText(int64_t shown, int64_t total) {
    auto grouped = [](int64_t n) {
        std::string digits = std::to_string(n);
        for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
            digits.insert(static_cast<size_t>(at), ",");
        return digits;
    };
    return grouped(shown) + " of " + grouped(total) + " wines";
}

TStatisticsFrm::TStatisticsFrm(TDataSource* source, QWidget* parent)
    : QWidget(parent, Qt::Window), m_source(source), m_watch(std::make_unique<Watch>(*this)) {
    setObjectName("StatisticsFrm");
    setWindowTitle("Statistics");
    resize(kFullSize);

    ChartScroll = new QScrollArea(this);
    ChartScroll->setObjectName("ChartScroll");
    ChartScroll->setFrameShape(QFrame::NoFrame);
    ChartScroll->setWidgetResizable(true);
    ChartTabs = new QTabWidget;
    ChartTabs->setObjectName("ChartTabs");
    ChartTabs->setAccessibleName("Charts");
    SaveChartBtn = new QPushButton("Save Chart...", this);
    SaveChartBtn->setObjectName("SaveChartBtn");
    CopyFiguresBtn = new QPushButton("Copy Figures", this);
    CopyFiguresBtn->setObjectName("CopyFiguresBtn");
    CloseBtn = new QPushButton("Close", this);
    CloseBtn->setObjectName("CloseBtn");
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName("StatusLabel");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SaveChartBtn);
    buttons->addWidget(CopyFiguresBtn);
    buttons->addWidget(StatusLabel, 1);
    buttons->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ChartScroll, 1);
    layout->addLayout(buttons);
    // The charts keep the room a full-size window gives them and scroll in a smaller one; the
    // buttons stay in view below them, Close among them.
    const QMargins margins = layout->contentsMargins();
    ChartTabs->setMinimumSize(kFullSize.width() - margins.left() - margins.right(),
                              kFullSize.height() - margins.top() - margins.bottom() - layout->spacing() -
                                  buttons->sizeHint().height());
    ChartScroll->setWidget(ChartTabs);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(SaveChartBtn, &QPushButton::clicked, this, [this] { SaveChartClick(); });
    connect(CopyFiguresBtn, &QPushButton::clicked, this, [this] { CopyFiguresClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { Refresh(); });

    m_watch->SetDataSource(source);
    // Binding told the window to count; it counts now, and once.
    Refresh();
}

TStatisticsFrm::~TStatisticsFrm() {
    m_watch->SetDataSource(nullptr);
}

void TStatisticsFrm::PlaceOnScreen() {
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect ownerFrame = owner ? owner->frameGeometry() : QRect();
    QScreen* on = owner ? QGuiApplication::screenAt(ownerFrame.center()) : nullptr;
    if (!on)
        on = owner ? owner->screen() : screen();
    const QRect area = on->availableGeometry();
    // The window manager's frame is known only once the window has been shown; until then room
    // for a title bar and borders is kept.
    QSize frame = frameGeometry().size() - size();
    if (frame.isEmpty())
        frame = QSize(8, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8);
    const QSize inner = kFullSize.boundedTo(area.size() - frame);
    resize(inner);
    QRect outer(QPoint(0, 0), inner + frame);
    outer.moveCenter(owner ? ownerFrame.center() : area.center());
    outer.moveLeft(
        std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    outer.moveTop(
        std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    move(outer.topLeft());
}

void TStatisticsFrm::showEvent(QShowEvent* event) {
    // Placed once; shown again (F9) it stays where the user left it.
    if (!m_placed) {
        m_placed = true;
        PlaceOnScreen();
    }
    QWidget::showEvent(event);
}

void TStatisticsFrm::changeEvent(QEvent* event) {
    // A light or dark desktop theme chosen while the window is open: the charts follow it.
    if (event->type() == QEvent::PaletteChange && ChartTabs)
        ScheduleRefresh();
    QWidget::changeEvent(event);
}

bool TStatisticsFrm::DarkCharts() const {
    return palette().color(QPalette::Window).lightness() < 128;
}

void TStatisticsFrm::ScheduleRefresh() {
    // A command changes several things in a row (post, apply, refilter): count once, after it.
    if (!m_refreshTimer.isActive())
        m_refreshTimer.start();
}

void TStatisticsFrm::Refresh() {
    m_refreshTimer.stop();
    const TClientDataSet* cds = m_source ? m_source->DataSet() : nullptr;
    // The journal's own rows come with its history; any other source counts its rows alone.
    if (cds && WineDataModule && cds == &WineDataModule->WinesCDS)
        m_stats = ComputeJournalStatistics(*WineDataModule, Date(), &m_history);
    else
        m_stats = cds ? ComputeWineStatistics(*cds, Date()) : TWineStatistics{};
    setWindowTitle(QString::fromStdString("Statistics: " + WinesOfTotalText(m_stats.Shown, m_stats.Total)));

    const int current = ChartTabs->currentIndex();
    const bool sameCharts = static_cast<int>(m_stats.Charts.size()) == ChartTabs->count();
    if (!sameCharts) {
        while (ChartTabs->count()) {
            QWidget* page = ChartTabs->widget(0);
            ChartTabs->removeTab(0);
            delete page;
        }
        ChartViews.assign(m_stats.Charts.size(), nullptr);
        TableViews.assign(m_stats.Charts.size(), nullptr);
        m_models.assign(m_stats.Charts.size(), nullptr);
    }
    for (size_t i = 0; i < m_stats.Charts.size(); ++i)
        BuildPage(m_stats.Charts[i], static_cast<int>(i));
    if (current >= 0 && current < ChartTabs->count())
        ChartTabs->setCurrentIndex(current);
}

void TStatisticsFrm::BuildPage(const TStatisticsChart& figures, int index) {
    const auto at = static_cast<size_t>(index);
    if (!ChartViews[at]) {
        auto* splitter = new QSplitter(Qt::Horizontal);
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        auto* note = new QLabel(page);
        note->setObjectName("NoteLabel");
        ChartViews[at] = new QChartView(splitter);
        ChartViews[at]->setRenderHint(QPainter::Antialiasing);
        ChartViews[at]->setAccessibleName(QString::fromStdString(figures.Title));
        TableViews[at] = new QTableView(splitter);
        TableViews[at]->setAccessibleName(QString::fromStdString(figures.Title + ", figures"));
        TableViews[at]->setEditTriggers(QAbstractItemView::NoEditTriggers);
        TableViews[at]->setSelectionBehavior(QAbstractItemView::SelectRows);
        TableViews[at]->verticalHeader()->hide();
        m_models[at] = new QStandardItemModel(TableViews[at]);
        TableViews[at]->setModel(m_models[at]);
        connect(TableViews[at], &QTableView::activated, this,
                [this, index](const QModelIndex& row) { PickRow(index, row.row()); });
        // The chart takes the room; the table needs only its few columns.
        splitter->setStretchFactor(0, 3);
        splitter->setStretchFactor(1, 1);
        splitter->setSizes({600, 260});
        pageLayout->addWidget(splitter, 1);
        pageLayout->addWidget(note);
        ChartTabs->addTab(page, QString::fromStdString(figures.Title));
    }
    ChartTabs->widget(index)->findChild<QLabel*>("NoteLabel")->setText(QString::fromStdString(figures.Note));

    QStandardItemModel* model = m_models[at];
    model->clear();
    QStringList headers;
    for (const std::string& h : figures.Headers)
        headers << QString::fromStdString(h);
    model->setHorizontalHeaderLabels(headers);
    for (const TStatisticsRow& row : figures.Rows) {
        QList<QStandardItem*> items{new QStandardItem(Label(row.Label))};
        for (double v : row.Values) {
            auto* item = new QStandardItem(Figure(v));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        model->appendRow(items);
    }
    TableViews[at]->resizeColumnsToContents();

    auto* chart = new QChart;
    chart->setTitle(QString::fromStdString(figures.Title));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setVisible(figures.Shape == TStatisticsChart::TShape::Pie);
    if (figures.Shape == TStatisticsChart::TShape::Pie) {
        auto* series = new QPieSeries;
        for (const TStatisticsRow& row : figures.Rows) {
            QPieSlice* slice = series->append(Label(row.Label), row.Values.at(0));
            slice->setLabelVisible(row.Values.at(0) > 0);
            slice->setLabel(Label(row.Label) + " (" + Figure(row.Values.at(0)) + ")");
        }
        connect(series, &QPieSeries::clicked, this,
                [this, index, series](QPieSlice* slice) { PickRow(index, series->slices().indexOf(slice)); });
        chart->addSeries(series);
    } else {
        auto* set = new QBarSet(QString::fromStdString(figures.Headers.size() > 1 ? figures.Headers[1] : ""));
        QStringList categories;
        double top = 0;
        for (const TStatisticsRow& row : figures.Rows) {
            *set << row.Values.at(0);
            top = std::max(top, row.Values.at(0));
            categories << Label(row.Label);
        }
        auto* series = new QBarSeries;
        series->append(set);
        connect(set, &QBarSet::clicked, this, [this, index](int row) { PickRow(index, row); });
        chart->addSeries(series);
        auto* axisX = new QBarCategoryAxis;
        axisX->append(categories);
        // Many labels side by side would each be cut to an ellipsis.
        if (categories.size() > 8)
            axisX->setLabelsAngle(-90);
        axisX->setTruncateLabels(false);
        chart->addAxis(axisX, Qt::AlignBottom);
        series->attachAxis(axisX);
        auto* axisY = new QValueAxis;
        axisY->setRange(0, top > 0 ? top : 1);
        axisY->setLabelFormat("%g");
        axisY->applyNiceNumbers();
        chart->addAxis(axisY, Qt::AlignLeft);
        series->attachAxis(axisY);
    }
    // Qt Charts draws in its own colours: a theme that matches the window's.
    chart->setTheme(DarkCharts() ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    QChart* old = ChartViews[at]->chart();
    ChartViews[at]->setChart(chart);
    delete old;
}

void TStatisticsFrm::PickRow(int chart, int row) {
    if (chart < 0 || chart >= static_cast<int>(m_stats.Charts.size()))
        return;
    const std::vector<TStatisticsRow>& rows = m_stats.Charts[static_cast<size_t>(chart)].Rows;
    if (row < 0 || row >= static_cast<int>(rows.size()) || !rows[static_cast<size_t>(row)].Pick)
        return;
    const TStatisticsRow& picked = rows[static_cast<size_t>(row)];
    const bool shown = OnPick && OnPick(*picked.Pick);
    StatusLabel->setText(shown ? QString()
                               : "The list cannot show \"" + Label(picked.Label) + "\" on its own yet.");
}

void TStatisticsFrm::SaveChart(int chart, const std::string& path) {
    QChartView* view = ChartViews.at(static_cast<size_t>(chart));
    // Drawn into memory first, then written beside the target and put in its place only when
    // complete: a full disk leaves a file that was there as it was.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (QString::fromLocal8Bit(path.c_str()).endsWith(".svg", Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(view->size());
        svg.setViewBox(QRect(QPoint(0, 0), view->size()));
        svg.setTitle(QString::fromStdString(m_stats.Charts.at(static_cast<size_t>(chart)).Title));
        QPainter painter;
        if (!painter.begin(&svg))
            throw Exception("cannot write " + path + ": the chart cannot be drawn as SVG");
        view->render(&painter);
        painter.end();
    } else if (!view->grab().save(&buffer, "PNG")) {
        throw Exception("cannot write " + path + ": the chart cannot be drawn as PNG");
    }
    TReplacingFile out(path);
    out.Write(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    out.Commit();
}

void TStatisticsFrm::SaveChartClick() {
    std::string path;
    if (SaveFileHook) {
        path = SaveFileHook();
    } else {
        const QString title = ChartTabs->tabText(ChartTabs->currentIndex());
        const std::string start =
            FileDialogStart(TFileKind::fkPicture, (title + ".png").toLocal8Bit().toStdString());
        QFileDialog dialog(this, "Save Chart", QString::fromLocal8Bit(start.c_str()),
                           "PNG image (*.png);;SVG image (*.svg)");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("png");
        connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            dialog.setDefaultSuffix(filter.contains("*.svg") ? "svg" : "png");
        });
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first().toLocal8Bit().toStdString();
    }
    if (path.empty())
        return;
    RememberFileDialogFolder(TFileKind::fkPicture, path);
    try {
        SaveChart(ChartTabs->currentIndex(), path);
        StatusLabel->setText("Saved " + QString::fromLocal8Bit(path.c_str()));
    } catch (const std::exception& e) {
        StatusLabel->clear();
        ReportError(std::string("The chart was not saved: ") + e.what() + ".", "Save Chart");
    }
}

std::string TStatisticsFrm::FiguresCsv() const {
    return m_stats.Csv([](const std::string& label) { return Label(label).toStdString(); });
}

void TStatisticsFrm::CopyFiguresClick() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(FiguresCsv()));
    StatusLabel->setText("The figures are on the clipboard.");
}
