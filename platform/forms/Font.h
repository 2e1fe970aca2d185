#pragma once

#include "platform/forms/FormTypes.h"

#include <QColor>
#include <string>

class QWidget;

/// The font of one widget (a control, a form, a grid's titles), read and changed in place.
class TFont {
public:
    explicit TFont(QWidget* owner) : m_owner(owner) {}
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    /// Size in points.
    int Size() const;
    void SetSize(int points);
    /// Family name; setting an empty name leaves the font's name unchanged.
    std::string Name() const;
    void SetName(const std::string& name);
    TFontStyles Style() const;
    void SetStyle(TFontStyles style);
    QColor Color() const;
    void SetColor(const QColor& color);
    /// Takes name, size, style and colour of `other`.
    void Assign(const TFont& other);

private:
    QWidget* m_owner;
};
