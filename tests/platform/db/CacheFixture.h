#pragma once

// The client dataset's test fixture: a provider in the test serves rows and answers applies, so
// the cache is checked without a database.

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>
#include <vector>

struct TestValue {
    bool isNull = true;
    std::string text;
    int days = 0;
};
inline TestValue N() {
    return {};
}
inline TestValue T(std::string s) {
    return {false, std::move(s), 0};
}
inline TestValue D(int days) {
    return {false, {}, days};
}

inline constexpr int kAug19th2008 = 39679;

// Cases of the tables below print as their name (found by argument-dependent lookup).
template <class Case> auto operator<<(std::ostream& os, const Case& c) -> decltype(c.name, os) {
    return os << c.name;
}

inline std::string Show(const std::vector<TColumnValue>& values, const std::vector<TDeltaField>& fields) {
    std::string s;
    for (size_t i = 0; i < values.size(); ++i) {
        s += i ? "|" : "";
        s += values[i].IsNull                        ? "~"
             : fields[i].Kind == TColumnKind::ckDate ? std::to_string(values[i].Days)
                                                     : std::string(values[i].Text);
    }
    return s;
}

// Serves a table in column order and records every apply as text.
class TestProvider : public IRecordProvider {
public:
    std::vector<TColumnInfo> columns = {{"NOTE", TColumnKind::ckTextBlob, 0},
                                        {"EXTRA", TColumnKind::ckOther, 0},
                                        {"name", TColumnKind::ckText, 10},
                                        {"CODE", TColumnKind::ckText, 4},
                                        {"Born", TColumnKind::ckDate, 0}};
    std::vector<std::vector<TestValue>> rows;
    bool failReading = false;

    std::set<size_t> refuse;   ///< positions in the delta the database refuses
    std::set<size_t> conflict; ///< of those, the ones another user's change came before
    bool failApply = false;
    int applyCalls = 0;
    std::vector<TDeltaField> fields;
    std::vector<std::string> delta; ///< "modify old > new", "insert > new", "delete old >"

    void GetRecords(TPacketSink& sink) override {
        sink.Columns(columns);
        for (const auto& row : rows) {
            std::vector<TColumnValue> values;
            for (const auto& v : row)
                values.push_back(TColumnValue{v.isNull, v.text, v.days});
            sink.Row(values.data());
            if (failReading)
                throw EIBError("read failed");
        }
    }

    /// Rows read by key: "CODE=2".
    std::vector<std::string> readsWhere;

    void GetRecordsWhere(const std::string& keyColumn, const std::string& value, TPacketSink& sink) override {
        readsWhere.push_back(keyColumn + "=" + value);
        size_t column = 0;
        while (column < columns.size() && !SameText(columns[column].Name, keyColumn))
            ++column;
        if (column == columns.size())
            throw EIBError("Column unknown " + keyColumn);
        sink.Columns(columns);
        for (const auto& row : rows) {
            if (row[column].isNull || row[column].text != value)
                continue;
            std::vector<TColumnValue> values;
            for (const auto& v : row)
                values.push_back(TColumnValue{v.isNull, v.text, v.days});
            sink.Row(values.data());
        }
    }

    std::vector<TApplyResult> ApplyDelta(const std::vector<TDeltaField>& f,
                                         const std::vector<TDeltaRecord>& records) override {
        ++applyCalls;
        if (failApply)
            throw EIBError("connection lost");
        fields = f;
        delta.clear();
        std::vector<TApplyResult> results;
        for (size_t i = 0; i < records.size(); ++i) {
            const auto& r = records[i];
            const char* kind = r.Kind == TUpdateKind::ukModify   ? "modify "
                               : r.Kind == TUpdateKind::ukInsert ? "insert "
                                                                 : "delete ";
            delta.push_back(kind + Show(r.OldValues, f) + " > " + Show(r.NewValues, f));
            results.push_back(refuse.count(i)
                                  ? TApplyResult{false, "refused " + std::to_string(i), conflict.count(i) > 0}
                                  : TApplyResult{true, {}});
        }
        return results;
    }
};

// A row in the provider's column order: NOTE, EXTRA, name, CODE, Born.
inline std::vector<TestValue> R(const char* code, TestValue name, TestValue born = N(),
                                TestValue note = N()) {
    return {std::move(note), T("ignored"), std::move(name), T(code), std::move(born)};
}

class RecordingLink : public TDataLink {
public:
    std::vector<std::string> events;
    std::function<void()> onUpdateData;

    void ActiveChanged() override { events.push_back("active"); }
    void DataSetChanged() override { events.push_back("changed"); }
    void RecordChanged(TField* f) override { events.push_back("record:" + (f ? f->FieldName : "*")); }
    void DataSetScrolled() override { events.push_back("scrolled"); }
    void EditingChanged() override { events.push_back("editing"); }
    void UpdateData() override {
        events.push_back("update");
        if (onUpdateData)
            onUpdateData();
    }
};

using Events = std::vector<std::string>;

template <class F> F* Add(TClientDataSet& cds, const char* fieldName, int size = 0) {
    auto field = std::make_unique<F>();
    field->FieldName = fieldName;
    if constexpr (std::is_same_v<F, TStringField>) {
        field->Size = size;
        field->FixedChar = true;
    }
    return cds.AddField(std::move(field));
}

// Public: the tables of cases below act on it through lambdas.
class CacheTest : public ::testing::Test {
public:
    CacheTest() {
        cds.Name = "WinesCDS";
        code = Add<TStringField>(cds, "CODE", 4);
        name = Add<TStringField>(cds, "NAME", 10);
        born = Add<TDateField>(cds, "BORN");
        note = Add<TMemoField>(cds, "NOTE");
        note->ProviderFlags = pfInUpdate;
        cds.SetProvider(&provider);
        source.SetDataSet(&cds);
        link.SetDataSource(&source);
    }

    void Open(std::vector<std::vector<TestValue>> rows) {
        provider.rows = std::move(rows);
        cds.Open();
        link.events.clear();
    }

    /// The visible rows' codes in order, e.g. "1,3,2".
    std::string Codes() const {
        std::string s;
        for (int i = 0; i < cds.RecordCount(); ++i)
            s += (i ? "," : "") + Trim(cds.TextAt(i, code));
        return s;
    }

    std::string Current() const { return Trim(code->AsString()); }

    void Go(const char* c) { ASSERT_TRUE(cds.Locate("CODE", c, loCaseInsensitive | loPartialKey)) << c; }

    TestProvider provider;
    TClientDataSet cds;
    TDataSource source;
    RecordingLink link;
    TStringField* code;
    TStringField* name;
    TDateField* born;
    TMemoField* note;
};

inline std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    return "(nothing raised)";
}

// Changes the tables of cases below make.

inline void Rename(CacheTest& t, const char* code, const char* name) {
    t.Go(code);
    t.cds.Edit();
    t.name->SetAsString(name);
    t.cds.Post();
}

inline void AppendRow(CacheTest& t, const char* code, const char* name) {
    t.cds.Append();
    t.code->SetAsString(code);
    t.name->SetAsString(name);
    t.cds.Post();
}

inline void Redate(CacheTest& t, const char* code, int days) {
    t.Go(code);
    t.cds.Edit();
    t.born->SetAsDateTime(days);
    t.cds.Post();
}

inline void ApplyRefusing(CacheTest& t, std::set<size_t> refused) {
    const int count = static_cast<int>(refused.size());
    t.provider.refuse = std::move(refused);
    EXPECT_EQ(t.cds.ApplyUpdates(-1), count);
}
