#include "platform/db/FbStatement.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/db/FbAttachment.h"
#include "platform/db/FbBlob.h"
#include "platform/db/FbCursor.h"
#include "platform/db/FbStatus.h"

#include <cstring>
#include <vector>

using namespace Firebird;

struct FbStatement::Impl {
    FbAttachment& att;
    FbOwner<IStatement, FbFree> stmt;
    FbRef<IMessageMetadata> inMeta;
    std::vector<unsigned char> inBuffer;
    struct Param {
        unsigned type, length, offset, nullOffset;
    };
    std::vector<Param> params;
    bool mayWrite = true; ///< anything but a plain SELECT

    explicit Impl(FbAttachment& a) : att(a), stmt(a.Client()) {}
    FbClient& client() { return att.Client(); }
    Param& param(int index) {
        if (index < 0 || static_cast<size_t>(index) >= params.size())
            throw EIBError("Parameter index out of range");
        return params[static_cast<size_t>(index)];
    }
    void setNull(const Param& p, bool null) {
        const short indicator = null ? -1 : 0;
        std::memcpy(&inBuffer[p.nullOffset], &indicator, sizeof indicator);
    }
};

FbStatement::FbStatement(FbAttachment& att, FbTransaction& tra, const std::string& sql)
    : m_impl(std::make_unique<Impl>(att)) {
    Impl& d = *m_impl;
    FbCall(d.client(), [&](ThrowStatusWrapper* st) {
        d.stmt.reset(att.Handle()->prepare(st, tra.Handle(), 0, sql.c_str(), 3,
                                           IStatement::PREPARE_PREFETCH_METADATA));
        d.mayWrite = d.stmt->getType(st) != isc_info_sql_stmt_select;
        FbRef<IMessageMetadata> prepared(d.stmt->getInputMetadata(st));
        // Texts are sent as VARCHAR so that they travel unpadded; every parameter may be NULL.
        FbRef<IMetadataBuilder> builder(prepared->getBuilder(st));
        const unsigned count = prepared->getCount(st);
        for (unsigned i = 0; i < count; ++i) {
            const unsigned type = prepared->getType(st, i) & ~1u;
            if (type == SQL_TEXT) {
                builder->setType(st, i, SQL_VARYING + 1);
                builder->setLength(st, i, prepared->getLength(st, i));
            } else {
                builder->setType(st, i, type + 1);
            }
        }
        d.inMeta.reset(builder->getMetadata(st));
        d.inBuffer.assign(d.inMeta->getMessageLength(st), 0);
        for (unsigned i = 0; i < count; ++i) {
            Impl::Param p{d.inMeta->getType(st, i) & ~1u, d.inMeta->getLength(st, i),
                          d.inMeta->getOffset(st, i), d.inMeta->getNullOffset(st, i)};
            d.params.push_back(p);
            d.setNull(p, true);
        }
    });
}

FbStatement::~FbStatement() = default;

int FbStatement::ParamCount() const {
    return static_cast<int>(m_impl->params.size());
}

void FbStatement::SetNull(int index) {
    m_impl->setNull(m_impl->param(index), true);
}

void FbStatement::SetText(int index, std::string_view text) {
    auto& p = m_impl->param(index);
    if (p.type != SQL_VARYING)
        throw EIBError("Parameter " + std::to_string(index + 1) + " does not take a text");
    if (text.size() > p.length)
        throw EIBError(
            "arithmetic exception, numeric overflow, or string truncation\n-string right truncation", 0,
            335544321);
    const uint16_t len = static_cast<uint16_t>(text.size());
    std::memcpy(&m_impl->inBuffer[p.offset], &len, sizeof len);
    std::memcpy(&m_impl->inBuffer[p.offset + sizeof len], text.data(), text.size());
    m_impl->setNull(p, false);
}

void FbStatement::SetDate(int index, int days) {
    auto& p = m_impl->param(index);
    if (p.type != SQL_TYPE_DATE)
        throw EIBError("Parameter " + std::to_string(index + 1) + " does not take a date");
    const ISC_DATE value = days + kIscDateOfDateTimeZero;
    std::memcpy(&m_impl->inBuffer[p.offset], &value, sizeof value);
    m_impl->setNull(p, false);
}

void FbStatement::SetBlob(int index, FbTransaction& tra, std::string_view text) {
    auto& p = m_impl->param(index);
    if (p.type != SQL_BLOB)
        throw EIBError("Parameter " + std::to_string(index + 1) + " does not take a BLOB");
    const ISC_QUAD id = FbCall(m_impl->client(), [&](ThrowStatusWrapper* st) {
        return FbWriteTextBlob(st, m_impl->att, tra, text);
    });
    std::memcpy(&m_impl->inBuffer[p.offset], &id, sizeof id);
    m_impl->setNull(p, false);
}

uint64_t FbStatement::Execute(FbTransaction& tra) {
    Impl& d = *m_impl;
    // Noted before it runs: a statement that fails may still have written part of its work.
    if (d.mayWrite)
        tra.NoteWrite();
    return FbCall(d.client(), [&](ThrowStatusWrapper* st) {
        d.stmt->execute(st, tra.Handle(), d.inMeta.get(), d.inBuffer.data(), nullptr, nullptr);
        return static_cast<uint64_t>(d.stmt->getAffectedRecords(st));
    });
}

std::unique_ptr<FbCursor> FbStatement::Open(FbTransaction& tra) {
    Impl& d = *m_impl;
    if (d.mayWrite)
        tra.NoteWrite();
    return std::unique_ptr<FbCursor>(
        new FbCursor(d.att, tra, d.stmt.get(), d.inMeta.get(), d.inBuffer.data()));
}

std::string QuoteIdentifier(std::string_view name) {
    std::string r = "\"";
    for (char c : name) {
        if (c == '"')
            r += '"';
        r += c;
    }
    r += '"';
    return r;
}
