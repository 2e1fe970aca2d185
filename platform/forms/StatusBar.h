#pragma once

#include "platform/forms/Control.h"
#include "platform/forms/TextCodec.h"

#include <QStatusBar>
#include <string>

/// A status line, aligned to the bottom by default.
class TStatusBar : public QStatusBar, public TControl {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent);

    std::string SimpleText() const;
    void SetSimpleText(const std::string& text);

private:
    TShownText m_text;
};
