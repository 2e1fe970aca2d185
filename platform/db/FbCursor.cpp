#include "platform/db/FbCursor.h"

#include "platform/core/DateTime.h"
#include "platform/db/FbAttachment.h"
#include "platform/db/FbBlob.h"
#include "platform/db/FbStatus.h"

#include <cstring>

using namespace Firebird;

namespace {
constexpr unsigned kOctets = 1; // the character set of binary strings
} // namespace

struct FbCursor::Impl {
    FbAttachment& att;
    FbTransaction& tra;
    FbRef<IMessageMetadata> outMeta;
    FbOwner<IResultSet, FbClose> rs; // after outMeta: closed before the metadata goes
    std::vector<unsigned char> buffer;
    struct Column {
        unsigned type, length, offset, nullOffset;
        bool padded; ///< fixed-width text padded with blanks
    };
    std::vector<Column> layout;
    std::vector<TColumnInfo> columns;
    std::vector<TColumnValue> values;
    std::vector<std::vector<char>> blobs; // per column, reused between rows
    // One status for every fetch: getting a new one per row costs the client an allocation.
    FbStatus status;

    Impl(FbAttachment& a, FbTransaction& t) : att(a), tra(t), rs(a.Client()), status(a.Client()) {}
};

FbCursor::FbCursor(FbAttachment& att, FbTransaction& tra, IStatement* statement, IMessageMetadata* inMeta,
                   unsigned char* inBuffer)
    : m_impl(std::make_unique<Impl>(att, tra)) {
    Impl& d = *m_impl;
    FbCall(att.Client(), [&](ThrowStatusWrapper* st) {
        d.outMeta.reset(statement->getOutputMetadata(st));
        const unsigned count = d.outMeta->getCount(st);
        d.buffer.assign(d.outMeta->getMessageLength(st), 0);
        for (unsigned i = 0; i < count; ++i) {
            const unsigned type = d.outMeta->getType(st, i) & ~1u;
            // Binary values (a row key) are padded with zeros, never blanks: every byte counts.
            const bool padded = type == SQL_TEXT && d.outMeta->getCharSet(st, i) != kOctets;
            Impl::Column c{type, d.outMeta->getLength(st, i), d.outMeta->getOffset(st, i),
                           d.outMeta->getNullOffset(st, i), padded};
            d.layout.push_back(c);
            TColumnInfo info;
            // The name the query gives the column: its own, or the alias of an expression.
            info.Name = d.outMeta->getAlias(st, i);
            info.Length = static_cast<int>(c.length);
            if (c.type == SQL_TEXT || c.type == SQL_VARYING)
                info.Kind = TColumnKind::ckText;
            else if (c.type == SQL_TYPE_DATE)
                info.Kind = TColumnKind::ckDate;
            else if (c.type == SQL_BLOB && d.outMeta->getSubType(st, i) == isc_blob_text)
                info.Kind = TColumnKind::ckTextBlob;
            else
                info.Kind = TColumnKind::ckOther;
            d.columns.push_back(info);
        }
        d.values.resize(count);
        d.blobs.resize(count);
        d.rs.reset(statement->openCursor(st, tra.Handle(), inMeta, inBuffer, d.outMeta.get(), 0));
    });
}

FbCursor::~FbCursor() = default;

const std::vector<TColumnInfo>& FbCursor::Columns() const {
    return m_impl->columns;
}
const std::vector<TColumnValue>& FbCursor::Values() const {
    return m_impl->values;
}

bool FbCursor::Fetch() {
    Impl& d = *m_impl;
    return d.status.Run([&](ThrowStatusWrapper* st) {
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
                // Fixed-width texts come padded; the pad is not part of the value.
                while (c.padded && n > 0 && p[n - 1] == ' ')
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
            case SQL_BLOB: {
                // Text or binary, a BLOB is read whole: its bytes are the value.
                ISC_QUAD id;
                std::memcpy(&id, buf + c.offset, sizeof id);
                const size_t n = FbReadTextBlob(st, d.att, d.tra, id, d.blobs[i]);
                v.Text = std::string_view(d.blobs[i].data(), n);
                break;
            }
            default:
                break;
            }
        }
        return true;
    });
}
