#include "platform/forms/DBGridModel.h"

#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/forms/Application.h"
#include "platform/forms/DBGridColumns.h"
#include "platform/forms/DateFormat.h"
#include "platform/forms/DateTimePicker.h"
#include "platform/forms/TextCodec.h"

#include <QPainter>
#include <QPixmap>
#include <string>

namespace {
// The row indicator: a small arrow pointing at the current row.
const QPixmap& IndicatorArrow() {
    static const QPixmap arrow = [] {
        QPixmap pixmap(8, 9);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const QPointF points[] = {{2, 0}, {6.5, 4.5}, {2, 9}};
        painter.drawPolygon(points, 3);
        return pixmap;
    }();
    return arrow;
}
} // namespace

TDBGridModel::TDBGridModel(const TDBGridColumns* columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(columns) {}

TDBGridModel::~TDBGridModel() {
    SetDataSource(nullptr);
}

int TDBGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rowCount;
}

int TDBGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns->Count();
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.column() >= static_cast<int>(m_fields.size()))
        return {};
    const TClientDataSet* ds = DataSet();
    TField* field = m_fields[static_cast<size_t>(index.column())];
    const int row = DataSetRow(index.row());
    if (!ds || !ds->Active() || !field || row < 0 || row >= ds->RecordCount())
        return {};
    switch (field->DataType()) {
    case TFieldType::ftDate:
        if (ds->IsNullAt(row, field))
            return QString();
        return TDateTimePicker::ToQDate(ds->DateTimeAt(row, field)).toString(ShortDateFormat());
    case TFieldType::ftMemo:
        return ds->IsNullAt(row, field) ? QStringLiteral("(Memo)") : QStringLiteral("(MEMO)");
    case TFieldType::ftString:
        break;
    }
    // Pad blanks are part of a fixed-width value, but shown they would push an elided text's "..."
    // away from its words.
    std::string text = field->OnGetDisplayText ? field->OnGetDisplayText(row) : ds->TextAt(row, field);
    text.erase(text.find_last_not_of(' ') + 1);
    return DecodeText(text);
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < m_columns->Count())
            return QString::fromLocal8Bit(m_columns->Logical(section).Title());
        return {};
    }
    if (role == Qt::DecorationRole && section == m_indicatorRow)
        return IndicatorArrow();
    if (role == Qt::DisplayRole)
        return QString();
    return {};
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

TField* TDBGridModel::ColumnField(int logicalIndex) const {
    if (logicalIndex < 0 || logicalIndex >= static_cast<int>(m_fields.size()))
        return nullptr;
    return m_fields[static_cast<size_t>(logicalIndex)];
}

int TDBGridModel::CurrentRow() const {
    const TClientDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return -1;
    const int row = ds->RecNo() - 1;
    return row < m_rowCount ? row : -1;
}

void TDBGridModel::BeginAppendColumn(int logicalIndex) {
    beginInsertColumns(QModelIndex(), logicalIndex, logicalIndex);
}

void TDBGridModel::EndAppendColumn() {
    BindFields();
    endInsertColumns();
}

void TDBGridModel::TitleChanged(int logicalIndex) {
    emit headerDataChanged(Qt::Horizontal, logicalIndex, logicalIndex);
}

void TDBGridModel::BindFields() {
    const TClientDataSet* ds = DataSet();
    m_fields.assign(static_cast<size_t>(m_columns->Count()), nullptr);
    if (!ds)
        return;
    for (int i = 0; i < m_columns->Count(); ++i)
        m_fields[static_cast<size_t>(i)] = ds->FindField(m_columns->Logical(i).FieldName());
}

void TDBGridModel::Reset() {
    beginResetModel();
    BindFields();
    const TClientDataSet* ds = DataSet();
    m_rowCount = ds && ds->Active() ? ds->RecordCount() : 0;
    m_indicatorRow = -1;
    endResetModel();
    ScheduleScroll();
}

void TDBGridModel::ActiveChanged() {
    Reset();
    emit FieldsRebound();
}

void TDBGridModel::DataSetChanged() {
    Reset();
}

void TDBGridModel::RowsChanged(const TRowsChange& change) {
    const TClientDataSet* ds = DataSet();
    const bool removes = change.removed >= 0;
    const bool inserts = change.inserted >= 0;
    const int rows = m_rowCount - (removes ? 1 : 0) + (inserts ? 1 : 0);
    if (!ds || !ds->Active() || ds->RecordCount() != rows || change.removed >= m_rowCount ||
        change.inserted >= rows) {
        Reset(); // the grid has lost step with the rows: show them afresh
        return;
    }
    // The row indicator's row, where it is after the change.
    int indicator = m_indicatorRow;
    if (removes && indicator >= 0)
        indicator = indicator == change.removed ? -1 : indicator - (indicator > change.removed ? 1 : 0);
    if (inserts && indicator >= change.inserted)
        ++indicator;
    m_announcing = true;
    m_announced = change;
    if (removes && inserts) {
        if (change.removed != change.inserted) {
            const int destination = change.inserted > change.removed ? change.inserted + 1 : change.inserted;
            beginMoveRows(QModelIndex(), change.removed, change.removed, QModelIndex(), destination);
            m_indicatorRow = indicator;
            m_announcing = false;
            endMoveRows();
        }
    } else if (removes) {
        beginRemoveRows(QModelIndex(), change.removed, change.removed);
        m_rowCount = rows;
        m_indicatorRow = indicator;
        m_announcing = false;
        endRemoveRows();
    } else if (inserts) {
        beginInsertRows(QModelIndex(), change.inserted, change.inserted);
        m_rowCount = rows;
        m_indicatorRow = indicator;
        m_announcing = false;
        endInsertRows();
    }
    m_announcing = false;
    // A moved row shows its new values.
    if (removes && inserts && columnCount() > 0)
        emit dataChanged(index(change.inserted, 0), index(change.inserted, columnCount() - 1),
                         {Qt::DisplayRole});
    ScheduleScroll();
}

int TDBGridModel::DataSetRow(int row) const {
    if (!m_announcing)
        return row;
    const TRowsChange& c = m_announced;
    if (c.removed >= 0) {
        if (row == c.removed)
            return c.inserted; // moved there, or gone
        row -= row > c.removed ? 1 : 0;
    }
    return c.inserted >= 0 && row >= c.inserted ? row + 1 : row;
}

void TDBGridModel::RecordChanged(TField*) {
    const TClientDataSet* ds = DataSet();
    if (!ds || !ds->Active() || ds->RecordCount() != m_rowCount) {
        Reset();
        return;
    }
    const int row = CurrentRow();
    if (row >= 0 && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::DisplayRole});
}

void TDBGridModel::DataSetScrolled() {
    ScheduleScroll();
}

void TDBGridModel::ScheduleScroll() {
    // A search may move the cursor a hundred thousand times in one handler: follow it once.
    if (m_scrollPending)
        return;
    m_scrollPending = true;
    QMetaObject::invokeMethod(
        this, [this] { TApplication::GuardCall([this] { FlushScroll(); }); }, Qt::QueuedConnection);
}

void TDBGridModel::FlushScroll() {
    m_scrollPending = false;
    const int row = CurrentRow();
    const int old = m_indicatorRow;
    m_indicatorRow = row;
    if (old != row) {
        if (old >= 0 && old < m_rowCount)
            emit headerDataChanged(Qt::Vertical, old, old);
        if (row >= 0)
            emit headerDataChanged(Qt::Vertical, row, row);
    }
    emit CurrentRowMoved(row);
}
