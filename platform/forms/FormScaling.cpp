// A form designed for one font grown for the font that stands in for it.

#include "platform/forms/Control.h"
#include "platform/forms/Form.h"
#include "platform/forms/Label.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {
// The design's fonts as they measure at 96 dots per inch: a line's height and the width of
// kTextSample.
struct TDesignFont {
    const char* Family;
    int Points;
    double LineHeight;
    double SampleWidth;
};
constexpr TDesignFont kDesignFonts[] = {{"Tahoma", 8, 11, 317.8}, {"MS Sans Serif", 8, 13, 312}};
const char* const kTextSample = "Colour (Type) Purchased Vineyard Region Supplier Vintage Rating";
// Smaller differences are the rounding of one font's hinting, not a font that would clip.
constexpr double kGrowthNoticed = 1.03;

// The controls under `container` that its layout places, parents before their children.
void CollectControls(QWidget* container, std::vector<std::pair<TControl*, QRect>>& controls) {
    for (QObject* child : container->children()) {
        if (!child->isWidgetType() || static_cast<QWidget*>(child)->isWindow())
            continue;
        auto* widget = static_cast<QWidget*>(child);
        TControl* control = TControl::FromWidget(widget);
        // A page of a page control is placed by the page control itself.
        if (control && (dynamic_cast<TForm*>(container) || TControl::FromWidget(container)))
            controls.push_back(
                {control, QRect(control->Left(), control->Top(), control->Width(), control->Height())});
        CollectControls(widget, controls);
    }
}
} // namespace

double TForm::TextGrowth() const {
    const QFont f = font();
    for (const TDesignFont& design : kDesignFonts) {
        if (f.family().compare(QLatin1String(design.Family), Qt::CaseInsensitive) != 0 ||
            f.pointSize() != design.Points)
            continue;
        // Measured at the size the design had: a scaled display scales the pixels, not the text.
        const QFontMetricsF metrics(f);
        const double growth =
            std::max(metrics.height() / design.LineHeight,
                     metrics.horizontalAdvance(QLatin1String(kTextSample)) / design.SampleWidth);
        return growth >= kGrowthNoticed ? growth : 1.0;
    }
    return 1.0;
}

void TForm::ScaleBy(double factor) {
    if (factor <= 0 || factor == 1.0)
        return;
    std::vector<std::pair<TControl*, QRect>> controls;
    CollectControls(this, controls);
    const auto scaled = [factor](int v) { return static_cast<int>(std::lround(v * factor)); };
    SetClientSize(scaled(ClientWidth()), scaled(ClientHeight()));
    for (const auto& [control, bounds] : controls) {
        control->SetBounds(scaled(bounds.x()), scaled(bounds.y()), scaled(bounds.width()),
                           scaled(bounds.height()));
        // A label that sizes itself keeps the size of its caption, not a grown one.
        if (auto* label = dynamic_cast<TLabel*>(control))
            label->AdjustBounds();
    }
}
