#pragma once

#include "platform/forms/AccessibleName.h"
#include "platform/forms/Control.h"
#include "platform/forms/DBGridColumns.h"

#include <QTableView>
#include <functional>
#include <memory>
#include <string>

class TDataSource;
class TDBGridModel;

/// A read-only data grid over a data source: title row, row indicator, columns the user can
/// resize and move. Its current row follows the dataset's, and moving it moves the dataset.
class TDBGrid : public QTableView, public TControl {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent);
    ~TDBGrid() override;

    TDataSource* DataSource() const;
    /// nullptr unbinds: the grid shows no rows.
    void SetDataSource(TDataSource* source);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    TDBGridColumns& Columns() { return m_columns; }
    const TDBGridColumns& Columns() const { return m_columns; }
    TFont& TitleFont() { return m_titleFont; }
    TDBGridModel* Model() const { return m_model.get(); }

    TNotifyEvent OnDblClick;
    /// The Delete key, pressed without modifiers; the grid itself deletes no row.
    TNotifyEvent OnDeleteKey;
    /// A line shown centred in the grid's empty area while it has no rows (empty: none).
    void SetPlaceholderText(const std::string& text);
    const std::string& PlaceholderText() const { return m_placeholderText; }
    /// A click on a column's title (not a drag that resizes or moves it), with the column.
    std::function<void(TColumn& column)> OnTitleClick;
    /// Shows the sort indicator on the column of `fieldName`, pointing up or down; an empty name
    /// hides it.
    void SetSortIndicator(const std::string& fieldName, bool descending);

    /// What a screen reader calls the grid; it is told the number of rows after it ("Wines, 12 rows").
    void SetAccessibleCaption(const std::string& caption);

    // Used by TColumn and TDBGridColumns.
    void ColumnAdded(TColumn& column, int width);
    void ApplyColumnWidth(int logicalIndex, int width);
    void SetColumnHidden(int logicalIndex, bool hidden);
    /// Standard width of a column without a field.
    static constexpr int kDefaultColWidth = 64;

protected:
    bool event(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TAccessibleName m_accessibleName;
    void FollowDataSet(int row);
    void UserMovedTo(const QModelIndex& current);
    void ApplyDefaultWidths();
    void UpdateRowHeight();
    void UpdateAccessibleName();

    TDBGridColumns m_columns;
    std::unique_ptr<TDBGridModel> m_model;
    TFont m_titleFont;
    bool m_readOnly = true;
    bool m_following = false;
    bool m_settingWidth = false;
    std::string m_accessibleCaption;
    std::string m_placeholderText;
};
