#pragma once

#include "platform/forms/Button.h"

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkClose, bkYes, bkNo };

/// A button with a glyph and a kind: bkOK is the default button with mrOk, bkCancel the cancel
/// button with mrCancel (caption and a standard glyph come with the kind).
class TBitBtn : public TButton {
    Q_OBJECT
public:
    explicit TBitBtn(QWidget* parent);

    TBitBtnKind Kind() const { return m_kind; }
    void SetKind(TBitBtnKind kind);

private:
    TBitBtnKind m_kind = bkCustom;
};
