// The query grid's common cells measured and painted without the style's general item
// layout, which lays a cell's text out five times to paint it once: the grid's first rows
// wait on it.
#pragma once
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFont;
class QPainter;
class QRect;
class QSize;
class QStyleOptionHeaderV2;
class QStyleOptionViewItem;
class QTextLayout;
class QWidget;

namespace GridCellPainter {

// Texts shaped for cells, kept from their measuring to their painting: shaping a text is
// most of what either costs. Holds a bounded number.
class TShapedTexts {
public:
    TShapedTexts();
    ~TShapedTexts();
    // The text in that font shaped and laid out as one line of unbounded width; nullptr
    // when it takes more lines. Laying it out again would throw the shaping away.
    const QTextLayout* Shaped(const QString& text, const QFont& font, bool wrap);
    void Clear() { FTexts.clear(); }

private:
    QHash<QString, std::shared_ptr<QTextLayout>> FTexts;
};

// The size the style gives a cell of one line of text, or of none (`option` as the
// delegate's initStyleOption left it); nullopt for any other cell or style.
std::optional<QSize> PlainCellSize(const QStyleOptionViewItem& option, TShapedTexts* shaped = nullptr);

// A cell of one line of text that fits, or of no text, painted pixel for pixel as the
// Fusion style paints it (`option` as the delegate's initStyleOption left it). False, and
// nothing painted, for any other cell or style: the caller lets the style paint it.
bool PaintPlainCell(QPainter* painter, const QStyleOptionViewItem& option, TShapedTexts* shaped = nullptr);

// The style's push button with `text` at `rect`, as the style draws it with the painter's
// font, from a picture kept per size, font, palette and style.
void PaintButton(QPainter* painter, const QRect& rect, const QString& text, const QWidget* view);

// A header section as the style draws it (`option` as the header's initStyleOption and
// initStyleOptionForIndex left it, at its place), from a picture kept per text, size,
// state, font, palette and style: a grid's row numbers are the same in every window.
void PaintHeaderSection(QPainter* painter, const QStyleOptionHeaderV2& option, const QWidget* header);

// The size `measure` gives a header section of `text`, kept per text, font and style: a
// header measures its sections each time it is laid out, and every grid numbers its rows
// alike.
QSize KeptSectionSize(const QString& text, const QWidget* header, const std::function<QSize()>& measure);

}  // namespace GridCellPainter
