#pragma once

#include <QRect>
#include <QSize>
#include <vector>

/// One screen: its whole rectangle and the part windows may use (without panels and docks).
struct TScreenArea {
    QRect Geometry;
    QRect WorkArea;
};

/// A window's outer frame fitted onto `screens` (the primary one first): onto the screen whose
/// rectangle it overlaps most, the first one when it overlaps none. A width or height under
/// kMinFrameSize takes `designSize`'s, a frame larger than the work area is shrunk to it, and the
/// frame is then moved inside the work area. With no screens the frame stays as it is.
QRect FitFrameOntoScreens(const QRect& frame, const std::vector<TScreenArea>& screens,
                          const QSize& designSize);

/// Smallest outer size FitFrameOntoScreens keeps: enough to see the window and take hold of it.
inline constexpr QSize kMinFrameSize(120, 60);
