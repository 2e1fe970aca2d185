#pragma once

#include "platform/forms/Control.h"

#include <QFrame>
#include <string>

/// A container with a bevel and an optional centred caption.
class TPanel : public QFrame, public TControl {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent);

    std::string Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut bevel);

    /// Inside the bevel.
    QRect AlignRect() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_caption;
    TBevelCut m_bevelOuter = bvRaised;
};
