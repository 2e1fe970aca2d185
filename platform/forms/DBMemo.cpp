#include "platform/forms/DBMemo.h"

#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/forms/Application.h"
#include "platform/forms/Memo.h"
#include "platform/forms/TextCodec.h"

#include <QEvent>
#include <QKeyEvent>

void TDBMemo::Link::ActiveChanged() {
    m_memo->m_modified = false;
    m_memo->LoadFromField();
}

void TDBMemo::Link::DataSetChanged() {
    m_memo->ScheduleLoad();
}

void TDBMemo::Link::RecordChanged(TField*) {
    m_memo->ScheduleLoad();
}

void TDBMemo::Link::DataSetScrolled() {
    m_memo->ScheduleLoad();
}

void TDBMemo::Link::EditingChanged() {
    m_memo->ScheduleLoad();
}

void TDBMemo::Link::UpdateData() {
    m_memo->UpdateRecord();
}

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent), TControl(this), m_link(this) {
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            UserChanged();
    });
    UpdateReadOnly();
}

TDBMemo::~TDBMemo() {
    m_link.SetDataSource(nullptr);
}

void TDBMemo::SetDataSource(TDataSource* source) {
    m_link.SetDataSource(source);
    LoadFromField();
}

void TDBMemo::SetDataField(const std::string& fieldName) {
    m_dataField = fieldName;
    m_modified = false;
    LoadFromField();
}

TField* TDBMemo::Field() const {
    const TClientDataSet* ds = m_link.DataSet();
    return ds && !m_dataField.empty() ? ds->FindField(m_dataField) : nullptr;
}

void TDBMemo::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    UpdateReadOnly();
}

bool TDBMemo::CanEdit() const {
    const TClientDataSet* ds = m_link.DataSet();
    return !m_readOnly && ds && ds->Active() && Field();
}

void TDBMemo::UpdateReadOnly() {
    setReadOnly(!CanEdit());
}

std::string TDBMemo::Text() const {
    QString text = TMemo::RawText(this);
    if (m_crlf)
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text.toLocal8Bit().toStdString();
}

void TDBMemo::ScheduleLoad() {
    // Cursor moves come in bursts: show the row once control returns to the event loop.
    if (m_loadPending)
        return;
    m_loadPending = true;
    QMetaObject::invokeMethod(
        this, [this] { TApplication::GuardCall([this] { LoadFromField(); }); }, Qt::QueuedConnection);
}

void TDBMemo::LoadFromField() {
    m_loadPending = false;
    UpdateReadOnly();
    const TClientDataSet* ds = m_link.DataSet();
    const bool editing =
        ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert);
    if (m_modified && editing)
        return; // the user's text stays until it is posted or the edit is cancelled
    m_modified = false;

    std::string value;
    if (const TField* field = Field(); field && ds->Active() && (editing || !ds->IsEmpty())) {
        try {
            value = field->AsString();
        } catch (const std::exception&) {
            value.clear();
        }
    }
    QString shown = DecodeText(value);
    m_crlf = shown.contains(QLatin1String("\r\n"));
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (shown == TMemo::RawText(this))
        return; // keeps the caret where it is
    m_loading = true;
    setPlainText(shown);
    m_loading = false;
}

void TDBMemo::UserChanged() {
    if (m_modified)
        return;
    TClientDataSet* ds = m_link.DataSet();
    if (!CanEdit() || !ds) {
        LoadFromField();
        return;
    }
    m_modified = true;
    bool editing = false;
    TApplication::GuardCall([&] {
        ds->Edit();
        editing = true;
    });
    if (!editing) {
        m_modified = false;
        LoadFromField();
    }
}

void TDBMemo::UpdateRecord() {
    if (!m_modified)
        return;
    TField* field = Field();
    if (!field)
        return;
    field->SetAsString(Text());
    m_modified = false;
}

void TDBMemo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_modified) {
        // Esc gives back the field's value.
        m_modified = false;
        event->accept();
        LoadFromField();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool TDBMemo::event(QEvent* event) {
    m_accessibleName.Update(this, event, Hint());
    return QPlainTextEdit::event(event);
}
