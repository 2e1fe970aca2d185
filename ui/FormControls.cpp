#include "ui/FormControls.h"

#include "platform/forms/Action.h"
#include "platform/forms/ActionList.h"
#include "platform/forms/Edit.h"
#include "platform/forms/GroupBox.h"
#include "platform/forms/Label.h"
#include "platform/forms/MenuItem.h"
#include "platform/forms/Panel.h"

#include <QEvent>
#include <QWidget>
#include <utility>

namespace {} // namespace

TEdit* MakeEdit(QWidget* parent, const char* name, int left, int top, int width, TAnchors anchors,
                const std::string& text) {
    auto* edit = Named(new TEdit(parent), name);
    edit->SetBounds(left, top, width, kEditHeight);
    edit->SetAnchors(anchors);
    edit->SetText(text);
    return edit;
}

TLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int left, int top,
                  TAnchors anchors) {
    auto* label = Named(new TLabel(parent), name);
    label->SetCaption(caption);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetAnchors(anchors);
    return label;
}

TPanel* MakePanel(QWidget* parent, const char* name, TAlign align, int height) {
    auto* panel = Named(new TPanel(parent), name);
    panel->SetCaption("");
    panel->SetAlign(align);
    if (align != alClient)
        panel->SetHeight(height);
    return panel;
}

TGroupBox* MakeGroupBox(QWidget* parent, const char* name, const char* caption, int left, int top, int width,
                        int height) {
    auto* box = Named(new TGroupBox(parent), name);
    box->SetCaption(caption);
    box->SetBounds(left, top, width, height);
    return box;
}

void ChainTabOrder(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

namespace {
class TPaletteWatcher : public QObject {
public:
    TPaletteWatcher(QWidget* widget, std::function<void()> then) : QObject(widget), m_then(std::move(then)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange)
            m_then();
        return false;
    }

private:
    std::function<void()> m_then;
};
} // namespace

void OnPaletteChange(QWidget* widget, std::function<void()> then) {
    new TPaletteWatcher(widget, std::move(then));
}

std::pair<TAction*, TMenuItem*> MakeMenuCommand(TActionList* actions, QObject* owner, const char* name,
                                                const char* caption, std::function<void(TObject*)> execute) {
    auto* action = new TAction(actions);
    action->Name = name;
    action->SetCaption(caption);
    action->OnExecute = std::move(execute);
    auto* item = new TMenuItem(owner);
    item->Name = std::string(name, std::string_view(name).find("Action")) + "1";
    item->SetAction(action);
    return {action, item};
}
