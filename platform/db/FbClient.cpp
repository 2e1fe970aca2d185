#include "platform/db/FbClient.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

using namespace Firebird;

namespace {

// Turns the client's exception into ours, keeping the client's own text and error code.
[[noreturn]] void Raise(FbClient& client, const FbException& e) {
    char text[4096];
    client.Util->formatStatus(text, sizeof text, e.getStatus());
    const intptr_t* errors = e.getStatus()->getErrors();
    long code = (errors && errors[0] == isc_arg_gds) ? static_cast<long>(errors[1]) : 0;
    throw EIBError(text, 0, code);
}

// One status object per call sequence, disposed whatever happens.
class Status {
public:
    explicit Status(FbClient& client) : m_client(client), m_raw(client.Master->getStatus()), m_wrapper(m_raw) {}
    ~Status() { m_raw->dispose(); }
    ThrowStatusWrapper* operator&() { return &m_wrapper; }
    template <class F> auto Run(F&& f) {
        try {
            return f(&m_wrapper);
        } catch (const FbException& e) {
            Raise(m_client, e);
        }
    }

private:
    FbClient& m_client;
    IStatus* m_raw;
    ThrowStatusWrapper m_wrapper;
};

template <class F> auto Call(FbClient& client, F&& f) {
    Status status(client);
    return status.Run(std::forward<F>(f));
}

std::vector<unsigned char> Dpb(FbClient& client, const std::string& user, const std::string& password,
                               bool create) {
    return Call(client, [&](ThrowStatusWrapper* st) {
        IXpbBuilder* dpb = client.Util->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
        struct Guard {
            IXpbBuilder* b;
            ~Guard() { b->dispose(); }
        } guard{dpb};
        // No lc_ctype: texts travel as the program's bytes, untouched.
        if (!user.empty())
            dpb->insertString(st, isc_dpb_user_name, user.c_str());
        if (!password.empty())
            dpb->insertString(st, isc_dpb_password, password.c_str());
        if (create) {
            dpb->insertInt(st, isc_dpb_sql_dialect, 3);
            dpb->insertInt(st, isc_dpb_page_size, 8192);
        }
        const unsigned char* buf = dpb->getBuffer(st);
        return std::vector<unsigned char>(buf, buf + dpb->getBufferLength(st));
    });
}

unsigned BaseType(unsigned type) { return type & ~1u; }

} // namespace

// ---------------------------------------------------------------------------------------------------

FbClient& FbClient::Load(const std::string& libraryName) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<FbClient>> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = loaded[libraryName];
    if (!slot) {
        auto client = std::make_unique<FbClient>();
        client->Library = std::make_unique<TDynLib>(libraryName);
        using GetMaster = IMaster* (*)();
        auto getMaster = reinterpret_cast<GetMaster>(client->Library->Symbol("fb_get_master_interface"));
        client->Master = getMaster();
        client->Util = client->Master->getUtilInterface();
        client->Provider = client->Master->getDispatcher();
        slot = std::move(client);
    }
    return *slot;
}

// ---------------------------------------------------------------------------------------------------

std::unique_ptr<FbAttachment> FbAttachment::Attach(FbClient& client, const std::string& path,
                                                   const std::string& user, const std::string& password) {
    auto dpb = Dpb(client, user, password, false);
    IAttachment* att = Call(client, [&](ThrowStatusWrapper* st) {
        return client.Provider->attachDatabase(st, path.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
    });
    return std::unique_ptr<FbAttachment>(new FbAttachment(client, att));
}

std::unique_ptr<FbAttachment> FbAttachment::Create(FbClient& client, const std::string& path,
                                                   const std::string& user, const std::string& password) {
    auto dpb = Dpb(client, user, password, true);
    IAttachment* att = Call(client, [&](ThrowStatusWrapper* st) {
        return client.Provider->createDatabase(st, path.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
    });
    return std::unique_ptr<FbAttachment>(new FbAttachment(client, att));
}

FbAttachment::~FbAttachment() {
    if (!m_att)
        return;
    try {
        Detach();
    } catch (...) {
        if (m_att)
            m_att->release();
    }
}

void FbAttachment::Detach() {
    if (!m_att)
        return;
    Call(m_client, [&](ThrowStatusWrapper* st) { m_att->detach(st); });
    m_att = nullptr;
}

void FbAttachment::Execute(FbTransaction& tra, const std::string& sql) {
    Call(m_client, [&](ThrowStatusWrapper* st) {
        m_att->execute(st, tra.Handle(), 0, sql.c_str(), 3, nullptr, nullptr, nullptr, nullptr);
    });
}

// ---------------------------------------------------------------------------------------------------

FbTransaction::FbTransaction(FbAttachment& att) : m_att(att) {
    m_tra = Call(att.Client(), [&](ThrowStatusWrapper* st) { return att.Handle()->startTransaction(st, 0, nullptr); });
}

FbTransaction::~FbTransaction() {
    if (!m_tra)
        return;
    try {
        Rollback();
    } catch (...) {
        if (m_tra)
            m_tra->release();
    }
}

void FbTransaction::Commit() {
    Call(m_att.Client(), [&](ThrowStatusWrapper* st) { m_tra->commit(st); });
    m_tra = nullptr;
}

void FbTransaction::CommitRetaining() {
    Call(m_att.Client(), [&](ThrowStatusWrapper* st) { m_tra->commitRetaining(st); });
}

void FbTransaction::Rollback() {
    Call(m_att.Client(), [&](ThrowStatusWrapper* st) { m_tra->rollback(st); });
    m_tra = nullptr;
}

// ---------------------------------------------------------------------------------------------------

struct FbStatement::Impl {
    FbAttachment& att;
    IStatement* stmt = nullptr;
    IMessageMetadata* inMeta = nullptr;
    std::vector<unsigned char> inBuffer;
    struct Param {
        unsigned type, length, offset, nullOffset;
    };
    std::vector<Param> params;

    explicit Impl(FbAttachment& a) : att(a) {}
    ~Impl() {
        if (inMeta)
            inMeta->release();
        if (stmt) {
            try {
                Call(att.Client(), [&](ThrowStatusWrapper* st) { stmt->free(st); });
            } catch (...) {
                stmt->release();
            }
        }
    }
    FbClient& client() { return att.Client(); }
    Param& param(int index) {
        if (index < 0 || static_cast<size_t>(index) >= params.size())
            throw EIBError("Parameter index out of range");
        return params[static_cast<size_t>(index)];
    }
    void setNotNull(const Param& p) { std::memset(&inBuffer[p.nullOffset], 0, sizeof(short)); }
};

FbStatement::FbStatement(FbAttachment& att, FbTransaction& tra, const std::string& sql)
    : m_impl(std::make_unique<Impl>(att)) {
    Impl& d = *m_impl;
    Call(d.client(), [&](ThrowStatusWrapper* st) {
        d.stmt = att.Handle()->prepare(st, tra.Handle(), 0, sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* prepared = d.stmt->getInputMetadata(st);
        // Texts are sent as VARCHAR so that they travel unpadded; every parameter may be NULL.
        IMetadataBuilder* builder = prepared->getBuilder(st);
        unsigned count = prepared->getCount(st);
        for (unsigned i = 0; i < count; ++i) {
            unsigned type = BaseType(prepared->getType(st, i));
            if (type == SQL_TEXT) {
                builder->setType(st, i, SQL_VARYING + 1);
                builder->setLength(st, i, prepared->getLength(st, i));
            } else {
                builder->setType(st, i, type + 1);
            }
        }
        d.inMeta = builder->getMetadata(st);
        builder->release();
        prepared->release();
        d.inBuffer.assign(d.inMeta->getMessageLength(st), 0);
        for (unsigned i = 0; i < count; ++i) {
            Impl::Param p{BaseType(d.inMeta->getType(st, i)), d.inMeta->getLength(st, i),
                          d.inMeta->getOffset(st, i), d.inMeta->getNullOffset(st, i)};
            d.params.push_back(p);
            short minusOne = -1;
            std::memcpy(&d.inBuffer[p.nullOffset], &minusOne, sizeof minusOne);
        }
    });
}

FbStatement::~FbStatement() = default;

int FbStatement::ParamCount() const { return static_cast<int>(m_impl->params.size()); }

void FbStatement::SetNull(int index) {
    auto& p = m_impl->param(index);
    short minusOne = -1;
    std::memcpy(&m_impl->inBuffer[p.nullOffset], &minusOne, sizeof minusOne);
}

void FbStatement::SetText(int index, std::string_view text) {
    auto& p = m_impl->param(index);
    if (p.type != SQL_VARYING)
        throw EIBError("Parameter " + std::to_string(index + 1) + " does not take a text");
    if (text.size() > p.length)
        throw EIBError("arithmetic exception, numeric overflow, or string truncation\n-string right truncation",
                       0, 335544321);
    uint16_t len = static_cast<uint16_t>(text.size());
    std::memcpy(&m_impl->inBuffer[p.offset], &len, sizeof len);
    std::memcpy(&m_impl->inBuffer[p.offset + sizeof len], text.data(), text.size());
    m_impl->setNotNull(p);
}

void FbStatement::SetDate(int index, int days) {
    auto& p = m_impl->param(index);
    if (p.type != SQL_TYPE_DATE)
        throw EIBError("Parameter " + std::to_string(index + 1) + " does not take a date");
    ISC_DATE value = days + kIscDateOfDateTimeZero;
    std::memcpy(&m_impl->inBuffer[p.offset], &value, sizeof value);
    m_impl->setNotNull(p);
}

void FbStatement::SetBlob(int index, FbTransaction& tra, std::string_view text) {
    auto& p = m_impl->param(index);
    if (p.type != SQL_BLOB)
        throw EIBError("Parameter " + std::to_string(index + 1) + " does not take a BLOB");
    ISC_QUAD id{};
    Call(m_impl->client(), [&](ThrowStatusWrapper* st) {
        IBlob* blob = m_impl->att.Handle()->createBlob(st, tra.Handle(), &id, 0, nullptr);
        try {
            size_t pos = 0;
            while (pos < text.size()) {
                size_t n = std::min<size_t>(text.size() - pos, 65535);
                blob->putSegment(st, static_cast<unsigned>(n), text.data() + pos);
                pos += n;
            }
            blob->close(st);
        } catch (...) {
            blob->release();
            throw;
        }
    });
    std::memcpy(&m_impl->inBuffer[p.offset], &id, sizeof id);
    m_impl->setNotNull(p);
}

uint64_t FbStatement::Execute(FbTransaction& tra) {
    Impl& d = *m_impl;
    return Call(d.client(), [&](ThrowStatusWrapper* st) {
        d.stmt->execute(st, tra.Handle(), d.inMeta, d.inBuffer.data(), nullptr, nullptr);
        return static_cast<uint64_t>(d.stmt->getAffectedRecords(st));
    });
}

// ---------------------------------------------------------------------------------------------------

struct FbCursor::Impl {
    FbAttachment& att;
    FbTransaction& tra;
    IResultSet* rs = nullptr;
    IMessageMetadata* outMeta = nullptr;
    std::vector<unsigned char> buffer;
    struct Column {
        unsigned type, length, offset, nullOffset;
    };
    std::vector<Column> layout;
    std::vector<TColumnInfo> columns;
    std::vector<TColumnValue> values;
    std::vector<std::vector<char>> blobs; // per column, reused between rows

    Impl(FbAttachment& a, FbTransaction& t) : att(a), tra(t) {}
    ~Impl() {
        if (rs) {
            try {
                Call(att.Client(), [&](ThrowStatusWrapper* st) { rs->close(st); });
            } catch (...) {
                rs->release();
            }
        }
        if (outMeta)
            outMeta->release();
    }

    // Reads a text BLOB into `out` (kept between rows so its room is reused); returns the length.
    size_t readBlob(ThrowStatusWrapper* st, const ISC_QUAD& id, std::vector<char>& out) {
        ISC_QUAD blobId = id;
        IBlob* blob = att.Handle()->openBlob(st, tra.Handle(), &blobId, 0, nullptr);
        size_t used = 0;
        try {
            for (;;) {
                if (out.size() - used < 4096)
                    out.resize(std::max<size_t>(out.size() * 2, used + 65536));
                unsigned got = 0;
                unsigned room = static_cast<unsigned>(std::min<size_t>(out.size() - used, 65535));
                int r = blob->getSegment(st, room, out.data() + used, &got);
                used += got;
                if (r == IStatus::RESULT_NO_DATA)
                    break;
            }
            blob->close(st);
        } catch (...) {
            blob->release();
            throw;
        }
        return used;
    }
};

std::unique_ptr<FbCursor> FbStatement::Open(FbTransaction& tra) {
    Impl& d = *m_impl;
    auto cur = std::make_unique<FbCursor::Impl>(d.att, tra);
    Call(d.client(), [&](ThrowStatusWrapper* st) {
        cur->outMeta = d.stmt->getOutputMetadata(st);
        unsigned count = cur->outMeta->getCount(st);
        cur->buffer.assign(cur->outMeta->getMessageLength(st), 0);
        for (unsigned i = 0; i < count; ++i) {
            FbCursor::Impl::Column c{BaseType(cur->outMeta->getType(st, i)), cur->outMeta->getLength(st, i),
                                     cur->outMeta->getOffset(st, i), cur->outMeta->getNullOffset(st, i)};
            cur->layout.push_back(c);
            TColumnInfo info;
            info.Name = cur->outMeta->getField(st, i);
            info.Length = static_cast<int>(c.length);
            if (c.type == SQL_TEXT || c.type == SQL_VARYING)
                info.Kind = TColumnKind::ckText;
            else if (c.type == SQL_TYPE_DATE)
                info.Kind = TColumnKind::ckDate;
            else if (c.type == SQL_BLOB && cur->outMeta->getSubType(st, i) == isc_blob_text)
                info.Kind = TColumnKind::ckTextBlob;
            else
                info.Kind = TColumnKind::ckOther;
            cur->columns.push_back(info);
        }
        cur->values.resize(count);
        cur->blobs.resize(count);
        cur->rs = d.stmt->openCursor(st, tra.Handle(), d.inMeta, d.inBuffer.data(), cur->outMeta, 0);
    });
    return std::make_unique<FbCursor>(std::move(cur));
}

FbCursor::FbCursor(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
FbCursor::~FbCursor() = default;

const std::vector<TColumnInfo>& FbCursor::Columns() const { return m_impl->columns; }
const std::vector<TColumnValue>& FbCursor::Values() const { return m_impl->values; }

bool FbCursor::Fetch() {
    Impl& d = *m_impl;
    return Call(d.att.Client(), [&](ThrowStatusWrapper* st) {
        if (d.rs->fetchNext(st, d.buffer.data()) != IStatus::RESULT_OK)
            return false;
        const unsigned char* buf = d.buffer.data();
        for (size_t i = 0; i < d.layout.size(); ++i) {
            const auto& c = d.layout[i];
            TColumnValue& v = d.values[i];
            short null;
            std::memcpy(&null, buf + c.nullOffset, sizeof null);
            v.IsNull = null != 0;
            v.Text = {};
            v.Days = 0;
            if (v.IsNull)
                continue;
            switch (c.type) {
            case SQL_TEXT: {
                const char* p = reinterpret_cast<const char*>(buf + c.offset);
                size_t n = c.length;
                // Fixed-width values come padded; the pad is not part of the value.
                while (n > 0 && p[n - 1] == ' ')
                    --n;
                v.Text = std::string_view(p, n);
                break;
            }
            case SQL_VARYING: {
                uint16_t n;
                std::memcpy(&n, buf + c.offset, sizeof n);
                v.Text = std::string_view(reinterpret_cast<const char*>(buf + c.offset + sizeof n), n);
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE date;
                std::memcpy(&date, buf + c.offset, sizeof date);
                v.Days = static_cast<int>(date) - kIscDateOfDateTimeZero;
                break;
            }
            case SQL_BLOB:
                if (d.columns[i].Kind == TColumnKind::ckTextBlob) {
                    ISC_QUAD id;
                    std::memcpy(&id, buf + c.offset, sizeof id);
                    size_t n = d.readBlob(st, id, d.blobs[i]);
                    v.Text = std::string_view(d.blobs[i].data(), n);
                }
                break;
            default:
                break;
            }
        }
        return true;
    });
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
