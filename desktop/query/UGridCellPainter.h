// The query grid's common cells painted without the style's general item layout, which
// lays a cell's text out five times to paint it once: the grid's first rows wait on it.
#pragma once
#include <QString>

class QPainter;
class QRect;
class QStyleOptionViewItem;
class QWidget;

namespace GridCellPainter {

// A cell of one line of text that fits, or of no text, painted pixel for pixel as the
// Fusion style paints it (`option` as the delegate's initStyleOption left it). False, and
// nothing painted, for any other cell or style: the caller lets the style paint it.
bool PaintPlainCell(QPainter* painter, const QStyleOptionViewItem& option);

// The style's push button with `text` at `rect`, as the style draws it with the painter's
// font, from a picture kept per size, font, palette and style.
void PaintButton(QPainter* painter, const QRect& rect, const QString& text, const QWidget* view);

}  // namespace GridCellPainter
