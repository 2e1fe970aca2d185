#include "platform/forms/ActionList.h"

TActionList::TActionList(QObject* owner) : QObject(owner) {}
