#pragma once

#include "platform/forms/Menu.h"

class QMenuBar;
class TForm;

/// A form's menu bar, placed above its client area. Alt and an item's accelerator letter open that
/// menu; F10 opens the first one.
class TMainMenu : public TMenu {
    Q_OBJECT
public:
    explicit TMainMenu(TForm* form);

    QMenuBar* MenuBar() const { return m_bar; }

private:
    QMenuBar* m_bar;
};
