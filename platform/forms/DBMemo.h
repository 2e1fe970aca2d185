#pragma once

#include "platform/db/DataSource.h"
#include "platform/forms/AccessibleName.h"
#include "platform/forms/Control.h"

#include <QPlainTextEdit>
#include <string>

class TField;

/// A multi-line edit bound to one field of the data source's current row. The user's first change
/// puts the dataset into edit; the text goes to the field when the dataset asks before a post
/// (and it posts before every cursor move). Unbound, it is empty and takes no input.
class TDBMemo : public QPlainTextEdit, public TControl {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent);
    ~TDBMemo() override;

    TDataSource* DataSource() const { return m_link.DataSource(); }
    /// nullptr unbinds.
    void SetDataSource(TDataSource* source);
    const std::string& DataField() const { return m_dataField; }
    void SetDataField(const std::string& fieldName);
    /// The bound field, nullptr when none.
    TField* Field() const;
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    std::string Text() const;
    /// The memo holds a change not yet given to its field.
    bool Modified() const { return m_modified; }
    /// Gives a pending change to the field now.
    void UpdateRecord();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TAccessibleName m_accessibleName;
    class Link : public TDataLink {
    public:
        explicit Link(TDBMemo* memo) : m_memo(memo) {}
        void ActiveChanged() override;
        void DataSetChanged() override;
        void RecordChanged(TField* field) override;
        void DataSetScrolled() override;
        void EditingChanged() override;
        void UpdateData() override;

    private:
        TDBMemo* m_memo;
    };

    void ScheduleLoad();
    void LoadFromField();
    void UserChanged();
    void UpdateReadOnly();
    bool CanEdit() const;

    Link m_link;
    std::string m_dataField;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_loading = false;
    bool m_loadPending = false;
    bool m_crlf = false;
};
