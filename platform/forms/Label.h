#pragma once

#include "platform/forms/Control.h"
#include "platform/forms/TextCodec.h"

#include <QLabel>
#include <string>

/// A line of text; with AutoSize (the default) it sizes itself to its caption and font.
class TLabel : public QLabel, public TControl {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize);
    /// Sizes the label to its caption when AutoSize is on (after a font change, for instance).
    void AdjustBounds();

    TNotifyEvent OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_autoSize = true;
    TShownText m_caption;
};
