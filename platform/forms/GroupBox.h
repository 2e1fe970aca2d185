#pragma once

#include "platform/forms/Control.h"

#include <QGroupBox>
#include <string>

/// A framed container with a caption.
class TGroupBox : public QGroupBox, public TControl {
    Q_OBJECT
public:
    explicit TGroupBox(QWidget* parent);

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    /// Inside the frame, below the caption.
    QRect AlignRect() const override;
};
