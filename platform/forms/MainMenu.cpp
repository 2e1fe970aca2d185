#include "platform/forms/MainMenu.h"

#include "platform/forms/Form.h"

#include <QAction>
#include <QMenuBar>
#include <QShortcut>

TMainMenu::TMainMenu(TForm* form) : TMenu(form), m_bar(new QMenuBar(form)) {
    // The bar's height must not wait for its items: the client area is measured below it.
    QMenuBar probe;
    probe.setFont(form->font());
    probe.addAction(QStringLiteral("File"));
    m_bar->setFixedHeight(probe.sizeHint().height());
    AttachTo(m_bar);
    form->SetMenu(this);
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), form);
    QObject::connect(f10, &QShortcut::activated, m_bar, [bar = m_bar] {
        for (QAction* action : bar->actions())
            if (action->isVisible() && action->isEnabled()) {
                bar->setActiveAction(action);
                return;
            }
    });
}
