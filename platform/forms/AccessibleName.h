#pragma once

// A screen reader needs a name for a control that a sighted user names by what stands next to it.

#include <QString>
#include <string>

class QEvent;
class QWidget;

/// The accessible name a control takes from its surroundings when it is polished or shown, unless
/// the program gave it one: its hint, else the caption of the label just left of it, else the
/// caption of the group box it sits in. Every control with no caption of its own keeps one and
/// passes it its events.
class TAccessibleName {
public:
    /// Names `control` when `event` is its polish or its showing.
    void Update(QWidget* control, const QEvent* event, const std::string& hint);

private:
    QString m_derived;
};
