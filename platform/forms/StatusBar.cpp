#include "platform/forms/StatusBar.h"

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent), TControl(this) {
    SetHeight(19);
    SetAlign(alBottom);
}

std::string TStatusBar::SimpleText() const {
    return m_text.Value(currentMessage());
}

void TStatusBar::SetSimpleText(const std::string& text) {
    showMessage(m_text.Show(text));
}
