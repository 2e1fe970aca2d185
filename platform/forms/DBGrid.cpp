#include "platform/forms/DBGrid.h"

#include "platform/core/SysUtils.h"
#include "platform/db/ClientDataSet.h"
#include "platform/forms/Application.h"
#include "platform/forms/DBGridModel.h"
#include "platform/forms/TextCodec.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent), TControl(this), m_columns(this),
      m_model(std::make_unique<TDBGridModel>(&m_columns)), m_titleFont(horizontalHeader()) {
    setModel(m_model.get());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);

    QHeaderView* titles = horizontalHeader();
    titles->setSectionsMovable(true);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setMinimumSectionSize(4);
    titles->setSectionsClickable(true);
    titles->setSortIndicatorShown(false);
    // Qt emits a click only for a press and release on one title that neither resized nor moved it.
    connect(titles, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (OnTitleClick && logical >= 0 && logical < m_columns.Count())
            OnTitleClick(m_columns.Logical(logical));
    });

    // The row indicator column.
    QHeaderView* indicator = verticalHeader();
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setFixedWidth(12);
    indicator->setHighlightSections(false);
    indicator->setSectionsClickable(false);
    UpdateRowHeight();

    connect(m_model.get(), &TDBGridModel::CurrentRowMoved, this, [this](int row) { FollowDataSet(row); });
    connect(m_model.get(), &TDBGridModel::FieldsRebound, this, [this] { ApplyDefaultWidths(); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { UserMovedTo(current); });
    for (auto rowsChanged : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model.get(), rowsChanged, this, [this] { UpdateAccessibleName(); });
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, [this] { UpdateAccessibleName(); });
    connect(titles, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        if (!m_settingWidth && newSize > 0 && logical < m_columns.Count())
            m_columns.Logical(logical).MarkWidthAssigned();
    });
}

void TDBGrid::SetSortIndicator(const std::string& fieldName, bool descending) {
    QHeaderView* titles = horizontalHeader();
    for (int i = 0; i < m_columns.Count(); ++i) {
        if (!fieldName.empty() && SameText(m_columns.Logical(i).FieldName(), fieldName)) {
            titles->setSortIndicator(i, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
            titles->setSortIndicatorShown(true);
            return;
        }
    }
    titles->setSortIndicatorShown(false);
    titles->setSortIndicator(-1, Qt::AscendingOrder);
}

TDBGrid::~TDBGrid() {
    // The model outlives the view's own teardown otherwise; unbind first so no notification arrives.
    m_model->SetDataSource(nullptr);
    setModel(nullptr);
}

TDataSource* TDBGrid::DataSource() const {
    return m_model->DataSource();
}

void TDBGrid::SetDataSource(TDataSource* source) {
    m_model->SetDataSource(source);
}

void TDBGrid::ColumnAdded(TColumn& column, int width) {
    if (width >= 0) {
        column.MarkWidthAssigned();
        ApplyColumnWidth(column.LogicalIndex(), width);
    } else {
        ApplyColumnWidth(column.LogicalIndex(), column.DefaultWidth());
    }
}

void TDBGrid::ApplyColumnWidth(int logicalIndex, int width) {
    m_settingWidth = true;
    horizontalHeader()->resizeSection(logicalIndex, width);
    m_settingWidth = false;
}

void TDBGrid::SetColumnHidden(int logicalIndex, bool hidden) {
    m_settingWidth = true;
    horizontalHeader()->setSectionHidden(logicalIndex, hidden);
    m_settingWidth = false;
}

void TDBGrid::ApplyDefaultWidths() {
    for (int i = 0; i < m_columns.Count(); ++i) {
        TColumn& column = m_columns.Logical(i);
        if (!column.WidthAssigned())
            ApplyColumnWidth(i, column.DefaultWidth());
    }
}

void TDBGrid::UpdateRowHeight() {
    verticalHeader()->setMinimumSectionSize(4);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void TDBGrid::FollowDataSet(int row) {
    m_following = true;
    if (row < 0) {
        selectionModel()->clear();
    } else {
        int column = currentIndex().isValid() ? currentIndex().column() : -1;
        if (column < 0 || horizontalHeader()->isSectionHidden(column)) {
            column = 0;
            for (int position = 0; position < m_columns.Count(); ++position) {
                const int logical = horizontalHeader()->logicalIndex(position);
                if (!horizontalHeader()->isSectionHidden(logical)) {
                    column = logical;
                    break;
                }
            }
        }
        const QModelIndex target = m_model->index(row, column);
        if (target.isValid()) {
            selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
            scrollTo(target);
        }
    }
    m_following = false;
}

void TDBGrid::UserMovedTo(const QModelIndex& current) {
    if (m_following || !current.isValid())
        return;
    TClientDataSet* ds = m_model->DataSet();
    if (!ds || !ds->Active())
        return;
    const int recNo = current.row() + 1;
    if (ds->RecNo() != recNo)
        TApplication::GuardCall([ds, recNo] { ds->SetRecNo(recNo); });
    // Also when the move failed (a pending edit that cannot be posted): show where the dataset is.
    m_model->ScheduleScroll();
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (OnDblClick)
        TApplication::GuardCall([this] { OnDblClick(this); });
}

void TDBGrid::SetAccessibleCaption(const std::string& caption) {
    m_accessibleCaption = caption;
    UpdateAccessibleName();
}

void TDBGrid::UpdateAccessibleName() {
    if (m_accessibleCaption.empty())
        return;
    const int rows = m_model->rowCount();
    setAccessibleName(QString::fromLocal8Bit(m_accessibleCaption) +
                      (rows == 1 ? QStringLiteral(", 1 row") : QStringLiteral(", %1 rows").arg(rows)));
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
    // Read-only: no key deletes or inserts a row; the owner may make Delete a command.
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Insert) {
        event->accept();
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && OnDeleteKey)
            TApplication::GuardCall([this] { OnDeleteKey(this); });
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDBGrid::SetPlaceholderText(const std::string& text) {
    if (text == m_placeholderText)
        return;
    m_placeholderText = text;
    viewport()->update();
}

void TDBGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (m_placeholderText.empty() || m_model->rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int margin = fontMetrics().averageCharWidth() * 2;
    painter.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin),
                     Qt::AlignCenter | Qt::TextWordWrap, DecodeText(m_placeholderText));
}

void TDBGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        UpdateRowHeight();
        ApplyDefaultWidths();
    }
}

bool TDBGrid::event(QEvent* event) {
    m_accessibleName.Update(this, event, Hint());
    return QTableView::event(event);
}
