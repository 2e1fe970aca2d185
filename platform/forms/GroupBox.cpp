#include "platform/forms/GroupBox.h"

#include <QFontMetrics>

TGroupBox::TGroupBox(QWidget* parent) : QGroupBox(parent), TControl(this) {}

std::string TGroupBox::Caption() const {
    return title().toLocal8Bit().toStdString();
}

void TGroupBox::SetCaption(const std::string& caption) {
    setTitle(QString::fromLocal8Bit(caption));
}

QRect TGroupBox::AlignRect() const {
    return rect().adjusted(2, fontMetrics().height() + 2, -2, -2);
}
