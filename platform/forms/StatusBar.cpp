#include "platform/forms/StatusBar.h"

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent), TControl(this) {
    SetHeight(19);
    SetAlign(alBottom);
}

std::string TStatusBar::SimpleText() const {
    return currentMessage().toLocal8Bit().toStdString();
}

void TStatusBar::SetSimpleText(const std::string& text) {
    showMessage(QString::fromLocal8Bit(text));
}
