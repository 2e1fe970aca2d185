#include "platform/forms/Menu.h"

#include "platform/forms/MenuItem.h"

TMenu::TMenu(QObject* owner) : QObject(owner), m_items(new TMenuItem(this)) {}

TMenu::~TMenu() = default;

void TMenu::AttachTo(QWidget* container) {
    m_items->MakeRoot(this, container);
}

void TMenu::Add(TMenuItem* item) {
    m_items->Add(item);
}

void TMenu::SetImages(TImageList* images) {
    m_images = images;
    m_items->RefreshImage();
}
