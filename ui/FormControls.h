#pragma once

// Building a form's controls in code the way a form designer would: each component gets its design
// name (tests and the window system find components by it), its place and its anchors.

#include "platform/forms/FormTypes.h"

#include <QLatin1String>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

class QWidget;
class TAction;
class TActionList;
class TEdit;
class TMenuItem;
class TGroupBox;
class TLabel;
class TPanel;

/// Gives `component` its design name, as Name and as the Qt object name.
template <class T> T* Named(T* component, const char* name) {
    component->Name = name;
    component->setObjectName(QLatin1String(name));
    return component;
}

/// The designed height of a one-line edit, combo box or date picker.
inline constexpr int kEditHeight = 21;

/// A one-line edit holding `text`, kEditHeight pixels high.
TEdit* MakeEdit(QWidget* parent, const char* name, int left, int top, int width, TAnchors anchors,
                const std::string& text);
TLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int left, int top,
                  TAnchors anchors);
/// `height` counts for top and bottom panels only; a client-aligned one takes what is left.
TPanel* MakePanel(QWidget* parent, const char* name, TAlign align, int height);
TGroupBox* MakeGroupBox(QWidget* parent, const char* name, const char* caption, int left, int top, int width,
                        int height);

/// Tab moves through `widgets` in the order given (the designed order, where it differs from the screen's).
void ChainTabOrder(std::initializer_list<QWidget*> widgets);

/// Runs `then` whenever `widget`'s palette changes (a dark theme switched on while the program runs),
/// for what is drawn from the palette once rather than at every paint.
void OnPaletteChange(QWidget* widget, std::function<void()> then);

/// A command of a menu: an action of `actions` named `name` ("ImportWinesAction") with `caption`
/// that runs `execute`, and the menu item owned by `owner` that shows it, named after the action
/// without "Action" ("ImportWines1"). The caller adds the item to its menu.
std::pair<TAction*, TMenuItem*> MakeMenuCommand(TActionList* actions, QObject* owner, const char* name,
                                                const char* caption, std::function<void(TObject*)> execute);
