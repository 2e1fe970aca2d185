#pragma once

// The result set of an open statement, read forward.

#include "platform/db/Packet.h"

#include <memory>
#include <vector>

namespace Firebird {
class IStatement;
class IMessageMetadata;
} // namespace Firebird

class FbAttachment;
class FbTransaction;

/// A forward-only result set, closed when it goes. FbStatement::Open makes it.
class FbCursor {
public:
    ~FbCursor();
    FbCursor(const FbCursor&) = delete;
    FbCursor& operator=(const FbCursor&) = delete;

    const std::vector<TColumnInfo>& Columns() const;
    /// Next row; false at the end.
    bool Fetch();
    /// The current row's values; text and BLOB values stay valid until the next Fetch.
    const std::vector<TColumnValue>& Values() const;

private:
    friend class FbStatement;
    /// Opens `statement` in `tra` with the parameters of `inBuffer`, laid out as `inMeta` says.
    FbCursor(FbAttachment& att, FbTransaction& tra, Firebird::IStatement* statement,
             Firebird::IMessageMetadata* inMeta, unsigned char* inBuffer);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
