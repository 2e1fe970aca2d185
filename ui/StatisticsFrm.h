#pragma once

#include "store/WineHistoryStatistics.h"
#include "store/WineStatistics.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QChartView;
class QLabel;
class QPushButton;
class QScrollArea;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class TDataSource;

/// The "Statistics" window: the wines the list shows, counted by type, country, vintage, rating,
/// purchases per year, tastings per month, grapes and regions, the value of their bottles, the
/// bottles drunk and when their windows close, each as a chart with a table of the same figures
/// beside it. Not modal; it counts again whenever the wines or the list's filter change.
class TStatisticsFrm : public QWidget {
    Q_OBJECT
public:
    /// Follows the rows of `source` (the journal's data source); `parent` keeps it on top of it.
    TStatisticsFrm(TDataSource* source, QWidget* parent = nullptr);
    ~TStatisticsFrm() override;

    /// Told which wines a click on a bar, slice or table row asks the list to show; returns false
    /// when the list cannot show them (the window then says so).
    std::function<bool(const TStatisticsPick&)> OnPick;

    /// Counts again at once (the window does it by itself after every change).
    void Refresh();
    const TWineStatistics& Statistics() const { return m_stats; }

    /// The full size of the window; a smaller one (a small screen) scrolls the charts.
    static constexpr QSize kFullSize{900, 650};

    QScrollArea* ChartScroll;
    QTabWidget* ChartTabs = nullptr;
    QPushButton* SaveChartBtn;
    QPushButton* CopyFiguresBtn;
    QPushButton* CloseBtn;
    QLabel* StatusLabel;
    /// The chart and the table of each page, in the order of the statistics' charts.
    std::vector<QChartView*> ChartViews;
    std::vector<QTableView*> TableViews;

    /// Picks row `row` of chart `chart`, as a click on its bar or table row does.
    void PickRow(int chart, int row);
    /// Writes chart `chart` to `path`: SVG when the name ends in ".svg", PNG otherwise. The file
    /// takes the place of one there only when complete; raises Exception ("cannot write PATH:
    /// reason") when it cannot be written, the old file unchanged.
    void SaveChart(int chart, const std::string& path);
    /// The figures of every chart as CSV text, the labels in UTF-8.
    std::string FiguresCsv() const;
    /// Sizes the window to fit the available area of its owner's screen and centres it on its
    /// owner, wholly on that screen (the first show does it).
    void PlaceOnScreen();
    /// Whether the charts take Qt Charts' dark theme: the window's colour is dark.
    bool DarkCharts() const;

    /// Answers the save dialog instead of a person (tests); empty: the real dialog.
    static inline std::function<std::string()> SaveFileHook;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Watch;
    void ScheduleRefresh();
    void BuildPage(const TStatisticsChart& chart, int index);
    void SaveChartClick();
    void CopyFiguresClick();

    TDataSource* m_source;
    std::unique_ptr<Watch> m_watch;
    TWineStatistics m_stats;
    TStatisticsHistoryCache m_history;
    std::vector<QStandardItemModel*> m_models;
    QTimer m_refreshTimer;
    bool m_placed = false;
};

/// "312 of 4,120 wines" with the thousands grouped by commas.
std::string WinesOfTotalText(int64_t shown, int64_t total);
