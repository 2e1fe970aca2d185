#include "platform/forms/Font.h"

#include <QPalette>
#include <QWidget>

int TFont::Size() const {
    return m_owner->font().pointSize();
}

void TFont::SetSize(int points) {
    if (points <= 0)
        return;
    QFont f = m_owner->font();
    f.setPointSize(points);
    m_owner->setFont(f);
}

std::string TFont::Name() const {
    return m_owner->font().family().toLocal8Bit().toStdString();
}

void TFont::SetName(const std::string& name) {
    if (name.empty())
        return;
    QFont f = m_owner->font();
    f.setFamilies({QString::fromLocal8Bit(name)});
    m_owner->setFont(f);
}

TFontStyles TFont::Style() const {
    const QFont f = m_owner->font();
    TFontStyles style = 0;
    if (f.bold())
        style |= fsBold;
    if (f.italic())
        style |= fsItalic;
    if (f.underline())
        style |= fsUnderline;
    if (f.strikeOut())
        style |= fsStrikeOut;
    return style;
}

void TFont::SetStyle(TFontStyles style) {
    QFont f = m_owner->font();
    f.setBold(style & fsBold);
    f.setItalic(style & fsItalic);
    f.setUnderline(style & fsUnderline);
    f.setStrikeOut(style & fsStrikeOut);
    m_owner->setFont(f);
}

QColor TFont::Color() const {
    return m_owner->palette().color(QPalette::WindowText);
}

void TFont::SetColor(const QColor& color) {
    QPalette p = m_owner->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    m_owner->setPalette(p);
}

void TFont::Assign(const TFont& other) {
    m_owner->setFont(other.m_owner->font());
    SetColor(other.Color());
}
