#pragma once

#include "platform/forms/Control.h"

#include <QCheckBox>
#include <string>

/// A check box. As in the VCL, a programmatic change of Checked runs OnClick too. Where the style's
/// box and the font need more width for the caption than the program gave, it widens to the right
/// (its place stays), so the caption is never cut.
class TCheckBox : public QCheckBox, public TControl {
    Q_OBJECT
public:
    explicit TCheckBox(QWidget* parent);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    bool Checked() const { return isChecked(); }
    /// A different state runs OnClick (not guarded: a failure reaches the caller).
    void SetChecked(bool checked);

    TNotifyEvent OnClick;

protected:
    bool event(QEvent* event) override;

private:
    void WidenToCaption();
};
