#pragma once

#include "platform/core/DateTime.h"
#include "platform/db/Packet.h"

#include <functional>
#include <string>

class TClientDataSet;

enum class TFieldType { ftString, ftDate, ftMemo };

/// A persistent field of a client dataset: reads and writes its column in the current record.
class TField {
public:
    virtual ~TField() = default;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    std::string Name;         ///< component name, e.g. "WinesCDSWINE"
    std::string FieldName;    ///< column it binds to, e.g. "WINE"
    std::string Origin;       ///< e.g. "\"WINES\".\"WINE\""
    std::string DisplayLabel; ///< defaults to FieldName
    TProviderFlags ProviderFlags = pfInUpdate | pfInWhere;
    /// Fields of one group (not 0) are written together when one of them changes.
    unsigned WriteGroup = 0;
    /// A packet without the field's column is no error: the field then reads NULL in every row.
    bool Optional = false;
    /// The text a grid shows for the visible row `visibleIndex` of a text field, when the value
    /// alone does not say it (a range held in two fields); unset: the value itself.
    std::function<std::string(int visibleIndex)> OnGetDisplayText;

    TFieldType DataType() const { return m_type; }
    TClientDataSet* DataSet() const { return m_dataSet; }
    int Index() const { return m_index; }
    /// Characters the field's value shows at most (grid's default column width).
    virtual int DisplayWidth() const = 0;

    bool IsNull() const;
    /// Text of the current record: "" when empty; a fixed-char field reads back with its pad blanks.
    std::string AsString() const;
    void SetAsString(const std::string& value);
    /// Date-time of the current record: 0 when empty.
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value);
    /// Makes the value empty (NULL).
    void Clear();

protected:
    explicit TField(TFieldType type) : m_type(type) {}

private:
    friend class TClientDataSet;
    TFieldType m_type;
    TClientDataSet* m_dataSet = nullptr;
    int m_index = -1;
};

class TStringField : public TField {
public:
    TStringField() : TField(TFieldType::ftString) {}
    int Size = 20; ///< bytes; longer texts are cut without splitting a character
    bool FixedChar = false;
    int DisplayWidth() const override { return Size; }
};

class TDateField : public TField {
public:
    TDateField() : TField(TFieldType::ftDate) {}
    int DisplayWidth() const override { return 10; }
};

class TMemoField : public TField {
public:
    TMemoField() : TField(TFieldType::ftMemo) {}
    int DisplayWidth() const override { return 10; }
};
