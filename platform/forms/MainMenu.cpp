#include "platform/forms/MainMenu.h"

#include "platform/forms/Form.h"

#include <QMenuBar>

TMainMenu::TMainMenu(TForm* form) : TMenu(form), m_bar(new QMenuBar(form)) {
    // The bar's height must not wait for its items: the client area is measured below it.
    QMenuBar probe;
    probe.setFont(form->font());
    probe.addAction(QStringLiteral("File"));
    m_bar->setFixedHeight(probe.sizeHint().height());
    AttachTo(m_bar);
    form->SetMenu(this);
}
