#pragma once

#include "platform/db/DataSource.h"

#include <QAbstractTableModel>
#include <vector>

class TDBGridColumns;
class TField;

/// The table model of a TDBGrid straight over the dataset's visible rows (nothing is copied).
/// Reset when the rows change as a whole (opening, filtering, re-ordering); a row added, removed or
/// moved by itself is inserted, removed or moved alone, and the current row's values are
/// dataChanged. Cursor moves are coalesced into one CurrentRowMoved when control returns to the
/// event loop.
class TDBGridModel : public QAbstractTableModel, public TDataLink {
    Q_OBJECT
public:
    explicit TDBGridModel(const TDBGridColumns* columns, QObject* parent = nullptr);
    ~TDBGridModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// The field a column shows, nullptr when none.
    TField* ColumnField(int logicalIndex) const;
    /// 0-based current row of the dataset, -1 when none.
    int CurrentRow() const;
    /// Wrap the appending of column `logicalIndex` to the columns collection.
    void BeginAppendColumn(int logicalIndex);
    void EndAppendColumn();
    void TitleChanged(int logicalIndex);
    /// Brings CurrentRowMoved once control returns to the event loop.
    void ScheduleScroll();

    // TDataLink
    void ActiveChanged() override;
    void DataSetChanged() override;
    void RowsChanged(const TRowsChange& change) override;
    void RecordChanged(TField* field) override;
    void DataSetScrolled() override;

signals:
    /// The dataset's current row moved (coalesced); also after a reset.
    void CurrentRowMoved(int row);
    /// Fields were bound or unbound (default column widths may change).
    void FieldsRebound();

private:
    void Reset();
    void BindFields();
    void FlushScroll();
    /// The dataset's row that a row of the model shows, -1 for none.
    int DataSetRow(int row) const;

    const TDBGridColumns* m_columns;
    std::vector<TField*> m_fields;
    int m_rowCount = 0;
    int m_indicatorRow = -1;
    bool m_scrollPending = false;
    /// A change being announced: the dataset has made it already, but until the announcement ends
    /// the model shows the rows as they were.
    bool m_announcing = false;
    TRowsChange m_announced;
};
