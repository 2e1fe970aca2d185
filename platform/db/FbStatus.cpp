#include "platform/db/FbStatus.h"

#include "platform/core/Exceptions.h"

void RaiseFbError(FbClient& client, Firebird::IStatus* status) {
    char text[4096];
    client.Util->formatStatus(text, sizeof text, status);
    const intptr_t* errors = status->getErrors();
    const long code = (errors && errors[0] == isc_arg_gds) ? static_cast<long>(errors[1]) : 0;
    throw EIBError::FromEngine(text, code);
}
