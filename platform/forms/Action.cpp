#include "platform/forms/Action.h"

#include "platform/forms/ActionList.h"

TAction::TAction(TActionList* list) : QObject(list), m_list(list) {
    if (list)
        list->AddAction(this);
}

void TAction::SetCaption(const std::string& caption) {
    m_caption = caption;
    emit Changed();
}

void TAction::SetHint(const std::string& hint) {
    m_hint = hint;
    emit Changed();
}

void TAction::SetImageIndex(int index) {
    m_imageIndex = index;
    emit Changed();
}

void TAction::SetEnabled(bool enabled) {
    m_enabled = enabled;
    emit Changed();
}

bool TAction::Execute() {
    if (!OnExecute || !m_enabled)
        return false;
    OnExecute(this);
    return true;
}
