#pragma once

// What every printed page has: its printable area, its foot, and text broken into lines.

#include <QRect>
#include <Qt>

class QPainter;
class QPrinter;
class QTextLayout;

/// The page's printable area in device pixels, from its top left corner.
QRect PageArea(const QPrinter& printer);

/// The foot of a page: the date on the left, "Page n of m" on the right.
void PaintFoot(QPainter& p, const QRect& area, int page, int pages);

/// Lays `layout` out in lines of `width`: broken at blanks, and inside a word only where the word
/// alone is wider than the line. Returns the height.
int LayOut(QTextLayout& layout, int width, Qt::Alignment align);
