#pragma once

// The Firebird client layer: thin RAII owners over the client's C++ interface, one file per
// concept (FbStatus: calls and their errors; FbAttachment: attachment and transaction;
// FbStatement; FbCursor; FbBlob; FbIndex: an index that finds rows by a column). Every call is
// checked; a failure raises EIBError carrying the client's own text. Only the platform's database
// components, the database tool and tests use it directly; including this header gives the
// attachment, the statement and the cursor.

#include "platform/core/DynLib.h"

#include <memory>
#include <string>

namespace Firebird {
class IMaster;
class IUtil;
class IProvider;
} // namespace Firebird

/// The loaded client library (one per library name for the process).
struct FbClient {
    /// Loads `libraryName` once; raises ELibraryError with the loader's message.
    static FbClient& Load(const std::string& libraryName);

    std::unique_ptr<TDynLib> Library;
    Firebird::IMaster* Master = nullptr;
    Firebird::IUtil* Util = nullptr;
    Firebird::IProvider* Provider = nullptr;
};

#include "platform/db/FbAttachment.h"
#include "platform/db/FbCursor.h"
#include "platform/db/FbStatement.h"
