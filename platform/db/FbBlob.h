#pragma once

// Text BLOBs written and read whole. Internal to the client layer: statements bind and cursors
// read BLOB values through it, inside their own sequence of calls.

#include "platform/db/FbStatus.h"

#include <string_view>
#include <vector>

class FbAttachment;
class FbTransaction;

/// Writes `text` into a new BLOB of `tra` and returns its id. A BLOB left unfinished by a failure
/// is cancelled.
ISC_QUAD FbWriteTextBlob(Firebird::ThrowStatusWrapper* st, FbAttachment& att, FbTransaction& tra,
                         std::string_view text);

/// Reads the BLOB `id` whole into `out`, whose room is kept for the next call; returns the length.
size_t FbReadTextBlob(Firebird::ThrowStatusWrapper* st, FbAttachment& att, FbTransaction& tra,
                      const ISC_QUAD& id, std::vector<char>& out);
