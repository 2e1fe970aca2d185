#pragma once

#include "platform/forms/Font.h"
#include "platform/forms/FormTypes.h"

#include <QRect>
#include <memory>
#include <string>

class QWidget;
class TPopupMenu;

/// What every control adds to its Qt widget: a Name, geometry relative to the parent's client
/// area, and the VCL's align/anchor layout.
///
/// Layout: whenever a container's size changes, its aligned children are placed in creation
/// order: alTop ones stack from the top, alBottom ones from the bottom, then alLeft, alRight, and
/// alClient fills what is left. An alNone child keeps its distance to the edges it is anchored to,
/// measured when its bounds or anchors were last set; a child anchored to neither of two opposite
/// edges keeps its relative centre. An alTop/alBottom child anchored top and bottom also takes its
/// height from those anchors (likewise alLeft/alRight for the width). So build containers first
/// (size them) and place their children afterwards, as a form designer does.
class TControl {
public:
    explicit TControl(QWidget* self);
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    std::string Name;

    QWidget* Widget() const { return m_self; }
    /// The control behind `widget`, or nullptr when it is a plain Qt widget.
    static TControl* FromWidget(const QWidget* widget);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    void SetBounds(int left, int top, int width, int height);

    TAlign Align() const { return m_align; }
    void SetAlign(TAlign align);
    TAnchors Anchors() const { return m_anchors; }
    void SetAnchors(TAnchors anchors);

    bool Visible() const;
    void SetVisible(bool visible);
    bool Enabled() const;
    void SetEnabled(bool enabled);

    /// The hint is shown as a tooltip only while ShowHint is on (off by default, as in a form).
    const std::string& Hint() const { return m_hint; }
    void SetHint(const std::string& hint);
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool show);

    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor cursor);

    /// Shown at the mouse on a right click in the control.
    TPopupMenu* PopupMenu() const;
    void SetPopupMenu(TPopupMenu* menu);

    TFont& Font() { return m_font; }

    /// Area of this control's aligned children, in its widget's coordinates.
    virtual QRect AlignRect() const;
    /// Places this control's children (called whenever its size changes).
    virtual void AlignChildren();

    /// Places the children of any container: a control, a form or a plain Qt widget.
    static void Realign(QWidget* container);
    /// The client area of `container` in its widget's coordinates; children's Left/Top count from
    /// its top-left corner and anchors measure against its size.
    static QRect ClientRectOf(const QWidget* container);
    /// Places the aligned and anchored TControl children of `container` inside `alignRect`.
    static void AlignControls(QWidget* container, const QRect& alignRect);

    /// Bounds in the parent's client coordinates without touching the anchor distances (for
    /// layouts that place their children themselves).
    void PlaceAt(const QRect& bounds);

private:
    class Hook;
    void RecordAnchorRules();
    void ApplyToolTip();
    void RealignParent();

    QWidget* m_self;
    TFont m_font;
    TAlign m_align = alNone;
    TAnchors m_anchors = akLeft | akTop;
    long long m_creationOrder;
    QRect m_anchorBounds; // client coordinates when the anchor distances were taken
    QSize m_anchorParentSize;
    bool m_anchorRulesValid = false;
    std::string m_hint;
    bool m_showHint = false;
    TCursor m_cursor = crDefault;
    std::unique_ptr<Hook> m_hook;
};
