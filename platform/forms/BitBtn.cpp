#include "platform/forms/BitBtn.h"

#include "platform/forms/Form.h"

#include <QStyle>

TBitBtn::TBitBtn(QWidget* parent) : TButton(parent) {}

void TBitBtn::SetKind(TBitBtnKind kind) {
    m_kind = kind;
    struct KindInfo {
        const char* caption;
        QStyle::StandardPixmap glyph;
        int modalResult;
        bool isDefault;
        bool isCancel;
    };
    KindInfo info{};
    switch (kind) {
    case bkOK:
        info = {"OK", QStyle::SP_DialogOkButton, mrOk, true, false};
        break;
    case bkCancel:
        info = {"Cancel", QStyle::SP_DialogCancelButton, mrCancel, false, true};
        break;
    case bkClose:
        info = {"Close", QStyle::SP_DialogCloseButton, mrNone, false, false};
        break;
    case bkYes:
        info = {"Yes", QStyle::SP_DialogYesButton, mrYes, true, false};
        break;
    case bkNo:
        info = {"No", QStyle::SP_DialogNoButton, mrNo, false, true};
        break;
    case bkCustom:
        return;
    }
    SetCaption(info.caption);
    setIcon(style()->standardIcon(info.glyph));
    SetModalResult(info.modalResult);
    SetDefault(info.isDefault);
    SetCancel(info.isCancel);
    if (kind == bkClose && !OnClick) {
        OnClick = [this](TObject*) {
            if (auto* form = dynamic_cast<TForm*>(window()))
                form->Close();
        };
    }
}
