#include "platform/forms/AccessibleName.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

void TAccessibleName::Update(QWidget* control, const QEvent* event, const std::string& hint) {
    if (event->type() != QEvent::Polish && event->type() != QEvent::Show)
        return;
    if (!control->accessibleName().isEmpty() && control->accessibleName() != m_derived)
        return; // given by the program
    QString name = QString::fromLocal8Bit(hint);
    const QWidget* parent = control->parentWidget();
    const QRect own = control->geometry();
    if (name.isEmpty() && parent) {
        const QLabel* nearest = nullptr;
        for (const QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            const QRect r = label->geometry();
            const bool sameRow = r.bottom() >= own.top() && r.top() <= own.bottom();
            if (label->isVisibleTo(parent) && sameRow && r.right() <= own.left() &&
                (!nearest || r.right() > nearest->geometry().right()))
                nearest = label;
        }
        if (nearest)
            name = nearest->text();
    }
    if (name.isEmpty())
        if (const auto* group = qobject_cast<const QGroupBox*>(parent))
            name = group->title();
    name.remove(QLatin1Char('&'));
    m_derived = name.trimmed();
    control->setAccessibleName(m_derived);
}
