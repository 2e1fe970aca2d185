#include "platform/db/Fields.h"

#include "platform/core/Exceptions.h"
#include "platform/db/ClientDataSet.h"

namespace {
TClientDataSet& Owner(const TField& field) {
    if (!field.DataSet())
        throw EDatabaseError("Field '" + field.FieldName + "' has no dataset");
    return *field.DataSet();
}
} // namespace

bool TField::IsNull() const {
    return Owner(*this).FieldIsNull(this);
}

std::string TField::AsString() const {
    return Owner(*this).FieldText(this);
}

void TField::SetAsString(const std::string& value) {
    Owner(*this).SetFieldText(this, value);
}

TDateTime TField::AsDateTime() const {
    return Owner(*this).FieldDate(this);
}

void TField::SetAsDateTime(TDateTime value) {
    Owner(*this).SetFieldDate(this, value);
}

void TField::Clear() {
    Owner(*this).ClearField(this);
}
