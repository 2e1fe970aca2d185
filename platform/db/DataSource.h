#pragma once

#include <string>
#include <vector>

class TClientDataSet;
class TDataSource;
class TField;

/// What one change did to the visible rows: a row left at `removed` (its position before the
/// change) and then a row came at `inserted` (its position after it); -1 for neither. A posted row
/// that moved is both; a row that leaves the filter is only removed.
struct TRowsChange {
    int removed = -1;
    int inserted = -1;
};

/// A control's tie to a data source; the dataset tells it what changed.
class TDataLink {
public:
    virtual ~TDataLink();
    TDataSource* DataSource() const { return m_source; }
    /// Binds to `source` (nullptr unbinds) and calls ActiveChanged.
    void SetDataSource(TDataSource* source);
    TClientDataSet* DataSet() const;

    /// The dataset opened or closed, or the link was bound to another source.
    virtual void ActiveChanged() {}
    /// Rows were reordered, added, removed or refiltered: everything shown may differ.
    virtual void DataSetChanged() {}
    /// At most one visible row went and one came (neither when a new row was started or given
    /// up); the cursor may have moved too. A link that redraws everything anyway need not
    /// follow single rows: by default this is DataSetChanged.
    virtual void RowsChanged(const TRowsChange& /*change*/) { DataSetChanged(); }
    /// The current record's values changed in place (`field` nullptr: several fields).
    virtual void RecordChanged(TField* /*field*/) {}
    /// Another row became current.
    virtual void DataSetScrolled() {}
    /// The dataset entered or left edit or insert state.
    virtual void EditingChanged() {}
    /// Before a post: write values the control holds but has not yet given to its field.
    virtual void UpdateData() {}

private:
    TDataSource* m_source = nullptr;
};

/// Ties bound controls to a dataset.
class TDataSource {
public:
    TDataSource() = default;
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    std::string Name;
    TClientDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TClientDataSet* dataSet);

    const std::vector<TDataLink*>& Links() const { return m_links; }

private:
    friend class TDataLink;
    friend class TClientDataSet;
    TClientDataSet* m_dataSet = nullptr;
    std::vector<TDataLink*> m_links;
};
