#pragma once

#include <QTabBar>

/// The editor's page tabs: where the room is too small for every caption, the longest captions are
/// shortened first, down to the width of the others, instead of shortening every one alike.
class TPageTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TPageTabBar(QWidget* parent);

    /// The width the tabs may take together.
    void SetRoom(int width);
    int Room() const { return m_room; }

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;

private:
    /// The widest a tab may be so that all fit into the room; INT_MAX when they fit as they are.
    int Cap() const;

    int m_room = 0;
};
