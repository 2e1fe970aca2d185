#include "platform/db/FbBlob.h"

#include "platform/db/FbAttachment.h"

#include <algorithm>

using namespace Firebird;

namespace {
// The client takes and gives at most this many bytes per segment.
constexpr size_t kMaxSegment = 65535;

void Close(IBlob* blob, ThrowStatusWrapper* st) {
    blob->close(st);
}
} // namespace

ISC_QUAD FbWriteTextBlob(ThrowStatusWrapper* st, FbAttachment& att, FbTransaction& tra,
                         std::string_view text) {
    ISC_QUAD id{};
    FbOwner<IBlob, FbCancel> blob(att.Client(), att.Handle()->createBlob(st, tra.Handle(), &id, 0, nullptr));
    for (size_t pos = 0; pos < text.size();) {
        const size_t n = std::min(text.size() - pos, kMaxSegment);
        blob->putSegment(st, static_cast<unsigned>(n), text.data() + pos);
        pos += n;
    }
    blob.End(st, Close);
    return id;
}

size_t FbReadTextBlob(ThrowStatusWrapper* st, FbAttachment& att, FbTransaction& tra, const ISC_QUAD& id,
                      std::vector<char>& out) {
    ISC_QUAD blobId = id;
    FbOwner<IBlob, FbClose> blob(att.Client(), att.Handle()->openBlob(st, tra.Handle(), &blobId, 0, nullptr));
    size_t used = 0;
    for (;;) {
        if (out.size() - used < 4096)
            out.resize(std::max<size_t>(out.size() * 2, used + 65536));
        unsigned got = 0;
        const unsigned room = static_cast<unsigned>(std::min(out.size() - used, kMaxSegment));
        const int result = blob->getSegment(st, room, out.data() + used, &got);
        used += got;
        if (result == IStatus::RESULT_NO_DATA)
            break;
    }
    blob.End(st, Close);
    return used;
}
