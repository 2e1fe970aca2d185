#include "platform/forms/ScreenFit.h"

#include <algorithm>

QRect FitFrameOntoScreens(const QRect& frame, const std::vector<TScreenArea>& screens,
                          const QSize& designSize) {
    if (screens.empty())
        return frame;
    const TScreenArea* best = &screens.front();
    long long bestOverlap = 0;
    for (const TScreenArea& screen : screens) {
        const QRect common = frame.intersected(screen.Geometry);
        const long long overlap = common.isEmpty() ? 0 : 1LL * common.width() * common.height();
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = &screen;
        }
    }
    const QRect work = best->WorkArea.isValid() ? best->WorkArea : best->Geometry;
    const auto extent = [](int stored, int designed, int minimum, int available) {
        int value = stored >= minimum ? stored : designed >= minimum ? designed : minimum;
        return std::max(1, std::min(value, available));
    };
    const int width = extent(frame.width(), designSize.width(), kMinFrameSize.width(), work.width());
    const int height = extent(frame.height(), designSize.height(), kMinFrameSize.height(), work.height());
    const int left = std::clamp(frame.left(), work.left(), work.left() + work.width() - width);
    const int top = std::clamp(frame.top(), work.top(), work.top() + work.height() - height);
    return QRect(left, top, width, height);
}
