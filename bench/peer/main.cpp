// kj_peer: the plain way to show a Firebird table in Qt, for kj_bench to hold the journal against.
// A QSqlTableModel over the QIBASE driver in a QTableView, sorted by name, fetched to the last row
// and painted. Prints "<seconds> <resident bytes> <rows>" on standard output: the seconds from the
// application's start to the grid painted with every row, VmRSS once it has.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <string>

namespace {
size_t ResidentBytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

class PaintWatcher : public QObject {
public:
    bool Painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            Painted = true;
        return false;
    }
};
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: kj_peer DATABASE\n");
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);

    QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE");
    db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    db.setUserName("SYSDBA");
    if (!db.open()) {
        std::fprintf(stderr, "kj_peer: %s\n", qPrintable(db.lastError().text()));
        return 2;
    }
    QSqlTableModel model;
    model.setTable("WINES");
    model.setSort(model.record().indexOf("WINE"), Qt::AscendingOrder);
    model.setEditStrategy(QSqlTableModel::OnManualSubmit);
    if (!model.select()) {
        std::fprintf(stderr, "kj_peer: %s\n", qPrintable(model.lastError().text()));
        return 2;
    }
    while (model.canFetchMore())
        model.fetchMore();

    QTableView view;
    view.setModel(&model);
    view.resize(1000, 700);
    PaintWatcher watcher;
    view.viewport()->installEventFilter(&watcher);
    view.show();
    while (!watcher.Painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    std::printf("%.6f %zu %d\n", seconds, ResidentBytes(), model.rowCount());
    return 0;
}
