#include "platform/db/FbStatus.h"

#include "platform/core/Exceptions.h"

#include <vector>

void RaiseFbError(FbClient& client, Firebird::IStatus* status) {
    char text[4096];
    client.Util->formatStatus(text, sizeof text, status);
    std::vector<long> codes;
    // Kind and value pairs up to isc_arg_end; only a counted string has two values.
    for (const intptr_t* arg = status->getErrors(); arg && *arg != isc_arg_end;) {
        const intptr_t kind = *arg;
        if (kind == isc_arg_gds)
            codes.push_back(static_cast<long>(arg[1]));
        arg += kind == isc_arg_cstring ? 3 : 2;
    }
    throw EIBError::FromEngine(text, std::move(codes));
}
