#include "bench/PlainFirebird.h"

#include "bench/PlainCall.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <firebird/Interface.h>
#include <stdexcept>

using namespace Firebird;

namespace plain {

IMaster* Master() {
    static IMaster* master = [] {
        // The library the program loads: the process then has one engine, shared by both sides.
        void* lib = dlopen("libfbclient.so.2", RTLD_NOW);
        if (!lib)
            throw std::runtime_error(dlerror());
        using TGetMaster = IMaster* (*)();
        auto getMaster = reinterpret_cast<TGetMaster>(dlsym(lib, "fb_get_master_interface"));
        if (!getMaster)
            throw std::runtime_error("libfbclient.so.2 has no fb_get_master_interface");
        return getMaster();
    }();
    return master;
}

namespace {

struct TClient {
    IMaster* Master = nullptr;
    IUtil* Util = nullptr;
    IProvider* Provider = nullptr;
};

TClient& Client() {
    static TClient client = [] {
        TClient c;
        c.Master = Master();
        c.Util = c.Master->getUtilInterface();
        c.Provider = c.Master->getDispatcher();
        return c;
    }();
    return client;
}

unsigned Base(unsigned type) {
    return type & ~1u;
}

// The statement's input message with texts sent as VARYING (no padding to fill on our side).
IMessageMetadata* InputMetadata(ThrowStatusWrapper* st, IStatement* stmt) {
    IMessageMetadata* prepared = stmt->getInputMetadata(st);
    IMetadataBuilder* builder = prepared->getBuilder(st);
    const unsigned count = prepared->getCount(st);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned type = Base(prepared->getType(st, i));
        if (type == SQL_TEXT) {
            builder->setType(st, i, SQL_VARYING + 1);
            builder->setLength(st, i, prepared->getLength(st, i));
        } else {
            builder->setType(st, i, type + 1);
        }
    }
    IMessageMetadata* meta = builder->getMetadata(st);
    builder->release();
    prepared->release();
    return meta;
}

void Bind(ThrowStatusWrapper* st, IAttachment* att, ITransaction* tra, IMessageMetadata* meta,
          std::vector<unsigned char>& buffer, const std::vector<TParam>& params) {
    const unsigned count = meta->getCount(st);
    if (params.size() != count)
        throw std::runtime_error("the statement takes " + std::to_string(count) + " values, not " +
                                 std::to_string(params.size()));
    buffer.assign(meta->getMessageLength(st), 0);
    for (unsigned i = 0; i < count; ++i) {
        const TParam& p = params[i];
        const short null = p.IsNull ? -1 : 0;
        std::memcpy(buffer.data() + meta->getNullOffset(st, i), &null, sizeof null);
        if (p.IsNull)
            continue;
        unsigned char* at = buffer.data() + meta->getOffset(st, i);
        switch (Base(meta->getType(st, i))) {
        case SQL_VARYING: {
            const uint16_t n = static_cast<uint16_t>(std::min<size_t>(p.Text.size(), meta->getLength(st, i)));
            std::memcpy(at, &n, sizeof n);
            std::memcpy(at + sizeof n, p.Text.data(), n);
            break;
        }
        case SQL_TYPE_DATE: {
            const ISC_DATE date = p.IscDate;
            std::memcpy(at, &date, sizeof date);
            break;
        }
        case SQL_SHORT: {
            const int16_t n = static_cast<int16_t>(p.Int);
            std::memcpy(at, &n, sizeof n);
            break;
        }
        case SQL_LONG: {
            const int32_t n = static_cast<int32_t>(p.Int);
            std::memcpy(at, &n, sizeof n);
            break;
        }
        case SQL_INT64: {
            const int64_t n = p.Int;
            std::memcpy(at, &n, sizeof n);
            break;
        }
        case SQL_BLOB: {
            ISC_QUAD id{};
            IBlob* blob = att->createBlob(st, tra, &id, 0, nullptr);
            for (size_t pos = 0; pos < p.Text.size(); pos += 65535) {
                const size_t n = std::min<size_t>(65535, p.Text.size() - pos);
                blob->putSegment(st, static_cast<unsigned>(n), p.Text.data() + pos);
            }
            blob->close(st);
            std::memcpy(at, &id, sizeof id);
            break;
        }
        default:
            throw std::runtime_error("a parameter of a type the floors do not send");
        }
    }
}
} // namespace

TAttachment::TAttachment(const std::string& path, const std::string& user, const std::string& password) {
    m_att = Call([&](ThrowStatusWrapper* st) {
        IXpbBuilder* dpb = Client().Util->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(st, isc_dpb_user_name, user.c_str());
        if (!password.empty())
            dpb->insertString(st, isc_dpb_password, password.c_str());
        IAttachment* att =
            Client().Provider->attachDatabase(st, path.c_str(), dpb->getBufferLength(st), dpb->getBuffer(st));
        dpb->dispose();
        return att;
    });
}

TAttachment::~TAttachment() {
    try {
        Call([&](ThrowStatusWrapper* st) { m_att->detach(st); });
    } catch (...) {
        m_att->release();
    }
}

uint64_t TAttachment::Execute(TTransaction& tra, const std::string& sql, const std::vector<TParam>& params) {
    TCommand command(*this, tra, sql);
    return command.Run(tra, params);
}

uint64_t TAttachment::Select(TTransaction& tra, const std::string& sql, const std::vector<TParam>& params,
                             const std::function<void(const std::vector<TValue>&)>& row) {
    TQuery query(*this, tra, sql);
    return query.Select(tra, params, row);
}

TQuery::TQuery(TAttachment& att, TTransaction& tra, const std::string& sql) : m_att(att) {
    Call([&](ThrowStatusWrapper* st) {
        m_stmt =
            att.Handle()->prepare(st, tra.Handle(), 0, sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        m_in = InputMetadata(st, m_stmt);
        m_out = m_stmt->getOutputMetadata(st);
        m_outBuffer.resize(m_out->getMessageLength(st));
        m_columns.resize(m_out->getCount(st));
        for (unsigned i = 0; i < m_columns.size(); ++i)
            m_columns[i] = {Base(m_out->getType(st, i)), static_cast<unsigned>(m_out->getSubType(st, i)),
                            m_out->getLength(st, i), m_out->getOffset(st, i), m_out->getNullOffset(st, i)};
        m_blobs.resize(m_columns.size());
        m_values.resize(m_columns.size());
    });
}

TQuery::~TQuery() {
    if (m_in)
        m_in->release();
    if (m_out)
        m_out->release();
    try {
        Call([&](ThrowStatusWrapper* st) { m_stmt->free(st); });
    } catch (...) {
        m_stmt->release();
    }
}

uint64_t TQuery::Select(TTransaction& tra, const std::vector<TParam>& params,
                        const std::function<void(const std::vector<TValue>&)>& row) {
    return Call([&](ThrowStatusWrapper* st) {
        IAttachment* att = m_att.Handle();
        IMessageMetadata* out = m_out;
        Bind(st, att, tra.Handle(), m_in, m_inBuffer, params);
        std::vector<unsigned char>& buffer = m_outBuffer;
        std::vector<TValue>& values = m_values;
        IResultSet* rs = m_stmt->openCursor(st, tra.Handle(), m_in, m_inBuffer.data(), out, 0);
        uint64_t rows = 0;
        while (rs->fetchNext(st, buffer.data()) == IStatus::RESULT_OK) {
            ++rows;
            for (size_t i = 0; i < m_columns.size(); ++i) {
                const TColumn& c = m_columns[i];
                TValue& v = values[i];
                short null;
                std::memcpy(&null, buffer.data() + c.NullOffset, sizeof null);
                v = TValue{};
                v.IsNull = null != 0;
                if (v.IsNull)
                    continue;
                const char* at = reinterpret_cast<const char*>(buffer.data() + c.Offset);
                switch (c.Type) {
                case SQL_TEXT: {
                    size_t n = c.Length;
                    while (n > 0 && at[n - 1] == ' ')
                        --n;
                    v.Text = {at, n};
                    break;
                }
                case SQL_VARYING: {
                    uint16_t n;
                    std::memcpy(&n, at, sizeof n);
                    v.Text = {at + sizeof n, n};
                    break;
                }
                case SQL_TYPE_DATE:
                    v.IsDate = true;
                    std::memcpy(&v.IscDate, at, sizeof(ISC_DATE));
                    break;
                case SQL_SHORT: {
                    int16_t n;
                    std::memcpy(&n, at, sizeof n);
                    v.IntBytes = sizeof n;
                    v.Int = n;
                    break;
                }
                case SQL_LONG: {
                    int32_t n;
                    std::memcpy(&n, at, sizeof n);
                    v.IntBytes = sizeof n;
                    v.Int = n;
                    break;
                }
                case SQL_INT64:
                    v.IntBytes = sizeof(int64_t);
                    std::memcpy(&v.Int, at, sizeof(int64_t));
                    break;
                case SQL_BLOB: {
                    if (c.SubType != isc_blob_text)
                        break;
                    ISC_QUAD id;
                    std::memcpy(&id, at, sizeof id);
                    IBlob* blob = att->openBlob(st, tra.Handle(), &id, 0, nullptr);
                    std::vector<char>& bytes = m_blobs[i];
                    size_t used = 0;
                    for (;;) {
                        if (bytes.size() - used < 4096)
                            bytes.resize(std::max<size_t>(bytes.size() * 2, used + 65536));
                        unsigned got = 0;
                        const unsigned room =
                            static_cast<unsigned>(std::min<size_t>(bytes.size() - used, 65535));
                        const int r = blob->getSegment(st, room, bytes.data() + used, &got);
                        used += got;
                        if (r == IStatus::RESULT_NO_DATA)
                            break;
                    }
                    blob->close(st);
                    v.Text = {bytes.data(), used};
                    break;
                }
                default:
                    break;
                }
            }
            row(values);
        }
        rs->close(st);
        return rows;
    });
}

TTransaction::TTransaction(TAttachment& att, TIsolation isolation, int lockTimeout) {
    m_tra = Call([&](ThrowStatusWrapper* st) {
        if (isolation == TIsolation::Snapshot)
            return att.Handle()->startTransaction(st, 0, nullptr);
        IXpbBuilder* tpb = Client().Util->getXpbBuilder(st, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(st, isc_tpb_read_committed);
        tpb->insertTag(st, isc_tpb_rec_version);
        tpb->insertTag(st, isc_tpb_write);
        tpb->insertTag(st, isc_tpb_wait);
        tpb->insertInt(st, isc_tpb_lock_timeout, lockTimeout);
        ITransaction* tra = att.Handle()->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st));
        tpb->dispose();
        return tra;
    });
}

TTransaction::~TTransaction() {
    if (!m_tra)
        return;
    try {
        Call([&](ThrowStatusWrapper* st) { m_tra->rollback(st); });
    } catch (...) {
        m_tra->release();
    }
}

void TTransaction::Commit() {
    Call([&](ThrowStatusWrapper* st) { m_tra->commit(st); });
    m_tra = nullptr;
}

void TTransaction::CommitRetaining() {
    Call([&](ThrowStatusWrapper* st) { m_tra->commitRetaining(st); });
}

TCommand::TCommand(TAttachment& att, TTransaction& tra, const std::string& sql) : m_att(att) {
    Call([&](ThrowStatusWrapper* st) {
        m_stmt =
            att.Handle()->prepare(st, tra.Handle(), 0, sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        m_in = InputMetadata(st, m_stmt);
    });
}

TCommand::~TCommand() {
    if (m_in)
        m_in->release();
    try {
        Call([&](ThrowStatusWrapper* st) { m_stmt->free(st); });
    } catch (...) {
        m_stmt->release();
    }
}

uint64_t TCommand::Run(TTransaction& tra, const std::vector<TParam>& params) {
    return Call([&](ThrowStatusWrapper* st) {
        Bind(st, m_att.Handle(), tra.Handle(), m_in, m_buffer, params);
        m_stmt->execute(st, tra.Handle(), m_in, m_buffer.data(), nullptr, nullptr);
        return static_cast<uint64_t>(m_stmt->getAffectedRecords(st));
    });
}

bool HasIdIndex(TAttachment& att) {
    TTransaction tra(att);
    bool found = false;
    att.Select(tra,
               "SELECT FIRST 1 I.RDB$INDEX_NAME FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S "
               "ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME = ? AND "
               "S.RDB$FIELD_NAME = ? AND S.RDB$FIELD_POSITION = 0 AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0",
               {TParam{false, "WINES"}, TParam{false, "ID"}},
               [&](const std::vector<TValue>&) { found = true; });
    return found;
}

bool EnsureIdIndex(const std::string& path) {
    TAttachment att(path);
    if (HasIdIndex(att))
        return false;
    TTransaction tra(att);
    att.Execute(tra, "CREATE INDEX KJ_BENCH_WINES_ID ON WINES (ID)");
    tra.Commit();
    return true;
}

} // namespace plain
