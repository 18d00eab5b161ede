#include "desktop/query/UGridCellPainter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

#include <cmath>
#include <cstring>

namespace GridCellPainter {

namespace {

// The widest line a text layout takes (its fixed-point maximum).
constexpr int UnboundedWidth = INT_MAX / 256;

QStyle* StyleOf(const QWidget* view) { return view ? view->style() : QApplication::style(); }

// The cells this module measures and paints itself: the Fusion style's plain text cells.
bool IsPlain(const QStyleOptionViewItem& option, const QStyle* style)
{
    using TOption = QStyleOptionViewItem;
    // The layout below is the Fusion style's own; another style (or a style sheet's) may
    // lay cells out its way.
    return std::strcmp(style->metaObject()->className(), "QFusionStyle") == 0 &&
           !(option.features & (TOption::HasCheckIndicator | TOption::HasDecoration)) &&
           option.direction == Qt::LeftToRight &&
           (option.decorationPosition == TOption::Left || option.decorationPosition == TOption::Right);
}

}  // namespace

TShapedTexts::TShapedTexts() = default;
TShapedTexts::~TShapedTexts() = default;

const QTextLayout* TShapedTexts::Shaped(const QString& text, const QFont& font, bool wrap)
{
    auto found = FTexts.find(text);
    if (found != FTexts.end() && (*found)->font() == font &&
        ((*found)->textOption().wrapMode() == QTextOption::WordWrap) == wrap)
        return (*found)->lineCount() == 1 ? found->get() : nullptr;
    if (FTexts.size() >= 2000)
        FTexts.clear();  // the texts of a scroll through a long table
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(UnboundedWidth);
        line.setPosition(QPointF(0, 0));
    }
    const bool one = line.isValid() && !layout->createLine().isValid();
    layout->endLayout();
    FTexts.insert(text, layout);
    return one ? layout.get() : nullptr;
}

std::optional<QSize> PlainCellSize(const QStyleOptionViewItem& option, TShapedTexts* shaped)
{
    const QWidget* view = option.widget;
    QStyle* style = StyleOf(view);
    if (!IsPlain(option, style) || option.text.isEmpty())
        return std::nullopt;
    TShapedTexts own;
    const bool wrap = option.features & QStyleOptionViewItem::WrapText;
    const QTextLayout* layout = (shaped ? shaped : &own)->Shaped(option.text, option.font, wrap);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, view) + 1;
    // A wrapped text is measured at the width it may take.
    if (!layout || (wrap && option.rect.isValid() && layout->lineAt(0).naturalTextWidth() > option.rect.width() - 2 * margin))
        return std::nullopt;
    return QSize(static_cast<int>(std::ceil(layout->lineAt(0).naturalTextWidth())) + 2 * margin,
                 static_cast<int>(std::ceil(layout->lineAt(0).height())));
}

bool PaintPlainCell(QPainter* painter, const QStyleOptionViewItem& option, TShapedTexts* shaped)
{
    const QWidget* view = option.widget;
    QStyle* style = StyleOf(view);
    if (!IsPlain(option, style) || option.state & (QStyle::State_HasFocus | QStyle::State_Editing))
        return false;

    const QString& text = option.text;
    TShapedTexts own;
    const QTextLayout* layout = nullptr;
    QRect textRect;  // where the style draws the text, its margins left out
    qreal lineHeight = 0;
    qreal alignOffset = 0;
    if (!text.isEmpty()) {
        layout = (shaped ? shaped : &own)->Shaped(text, option.font, option.features & QStyleOptionViewItem::WrapText);
        if (!layout)
            return false;
        const qreal natural = layout->lineAt(0).naturalTextWidth();
        lineHeight = layout->lineAt(0).height();
        const int sizeMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, view) + 1;
        textRect = option.rect;
        if (!option.showDecorationSelected) {
            const QSize size(static_cast<int>(std::ceil(natural)) + 2 * sizeMargin, static_cast<int>(std::ceil(lineHeight)));
            textRect = QStyle::alignedRect(option.direction, option.displayAlignment, size.boundedTo(option.rect.size()),
                                           option.rect);
        }
        const int drawMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        textRect.adjust(drawMargin, 0, -drawMargin, 0);
        // An elided text is the style's to paint, and so is a justified one.
        if (natural > textRect.width() || option.displayAlignment & Qt::AlignJustify)
            return false;
        // The line is placed where a layout at the style's width would align it, in the
        // layout's 1/64 pixel steps; laying it out again would shape it again.
        const int spare = textRect.width() * 64 - static_cast<int>(std::lround(layout->lineAt(0).horizontalAdvance() * 64));
        const Qt::Alignment horizontal = QStyle::visualAlignment(option.direction, option.displayAlignment);
        if (horizontal & Qt::AlignRight)
            alignOffset = spare / 64.0;
        else if (horizontal & Qt::AlignHCenter)
            alignOffset = (spare / 2) / 64.0;
    }
    const QRect lineRect = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                               QSize(textRect.width(), static_cast<int>(std::ceil(lineHeight))), textRect);
    // A line the cell does not reach is the style's to leave out.
    const bool unseen = layout && lineHeight + lineRect.top() <= textRect.top();
    if (!unseen) {
        painter->save();
        painter->setClipRegion(painter->hasClipping() ? painter->clipRegion() & option.rect : QRegion(option.rect));
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, view);
        if (layout) {
            QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
            if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
                group = QPalette::Inactive;
            painter->setPen(option.palette.color(
                group, option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
            layout->draw(painter, QPointF(textRect.x() + alignOffset, lineRect.top()));
        }
        painter->restore();
    }
    return !unseen;
}

namespace {

qreal RatioOf(const QPainter* painter) { return painter->device() ? painter->device()->devicePixelRatioF() : 1.0; }

// What is kept of one kind, under keys holding all it depends on. The keys go before the
// application does, and the fonts in them with them.
template <class TKey, class TValue>
QHash<TKey, TValue>& Kept()
{
    static QHash<TKey, TValue> kept;
    static const bool freed = [] {
        qAddPostRoutine([] { Kept<TKey, TValue>().clear(); });
        return true;
    }();
    Q_UNUSED(freed);
    return kept;
}

// Paints at `rect` what `draw(painter, rect)` paints with the painter's font, from the
// picture kept under `key` (which holds all the drawing depends on, the pixel ratio
// too); at most `most` pictures of the kind are kept.
template <class TKey, class TDraw>
void PaintKept(QPainter* painter, const QRect& rect, const TKey& key, qsizetype most, const TDraw& draw)
{
    // The pixel cache owns the pictures.
    QHash<TKey, QPixmapCache::Key>& keys = Kept<TKey, QPixmapCache::Key>();
    QPixmap picture;
    const auto found = keys.constFind(key);
    if (found == keys.cend() || !QPixmapCache::find(*found, &picture)) {
        const qreal ratio = RatioOf(painter);
        picture = QPixmap(rect.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter onPicture(&picture);
        onPicture.setFont(painter->font());
        draw(&onPicture, QRect(QPoint(0, 0), rect.size()));
        onPicture.end();
        if (keys.size() >= most)
            keys.clear();  // the pictures of a scroll through a long table, or of old fonts
        keys.insert(key, QPixmapCache::insert(picture));
    }
    painter->drawPixmap(rect.topLeft(), picture);
}

struct TButtonKey {
    QString Text;
    QSize Size;
    qint64 Palette;
    QFont Font;
    const QStyle* Style;
    qreal Ratio;
    bool operator==(const TButtonKey& o) const
    {
        return Text == o.Text && Size == o.Size && Palette == o.Palette && Style == o.Style && Ratio == o.Ratio &&
               Font == o.Font;
    }
};

size_t qHash(const TButtonKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.Text, key.Size.width(), key.Size.height());
}

struct TSectionKey {
    QString Text;
    QSize Size;
    int State, Position, Selected, Sort, Align, Orientation, Elide;
    qint64 Palette;
    QFont Font;
    const QStyle* Style;
    qreal Ratio;
    bool operator==(const TSectionKey& o) const
    {
        return Text == o.Text && Size == o.Size && State == o.State && Position == o.Position &&
               Selected == o.Selected && Sort == o.Sort && Align == o.Align && Orientation == o.Orientation &&
               Elide == o.Elide && Palette == o.Palette && Style == o.Style && Ratio == o.Ratio && Font == o.Font;
    }
};

size_t qHash(const TSectionKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.Text, key.Size.width(), key.Size.height(), key.State, key.Position, key.Selected);
}

struct TSectionSizeKey {
    QString Text;
    QFont Font;
    const QStyle* Style;
    bool operator==(const TSectionSizeKey& o) const { return Text == o.Text && Style == o.Style && Font == o.Font; }
};

size_t qHash(const TSectionSizeKey& key, size_t seed = 0) { return qHashMulti(seed, key.Text, key.Style); }

}  // namespace

void PaintButton(QPainter* painter, const QRect& rect, const QString& text, const QWidget* view)
{
    QStyle* style = StyleOf(view);
    // A button option's palette is the application's.
    const TButtonKey key{text, rect.size(), QGuiApplication::palette().cacheKey(), painter->font(), style,
                         RatioOf(painter)};
    PaintKept(painter, rect, key, 16, [&](QPainter* onPicture, const QRect& at) {
        QStyleOptionButton button;
        button.rect = at;
        button.text = text;
        button.state = QStyle::State_Enabled;
        style->drawControl(QStyle::CE_PushButton, &button, onPicture, const_cast<QWidget*>(view));
    });
}

void PaintHeaderSection(QPainter* painter, const QStyleOptionHeaderV2& option, const QWidget* header)
{
    QStyle* style = StyleOf(header);
    if (!option.icon.isNull() || option.isSectionDragTarget || !option.rect.isValid()) {
        style->drawControl(QStyle::CE_Header, &option, painter, header);
        return;
    }
    const TSectionKey key{option.text,
                          option.rect.size(),
                          int(option.state),
                          option.position,
                          option.selectedPosition,
                          option.sortIndicator,
                          int(option.textAlignment),
                          option.orientation,
                          option.textElideMode,
                          option.palette.cacheKey(),
                          painter->font(),
                          style,
                          RatioOf(painter)};
    PaintKept(painter, option.rect, key, 400, [&](QPainter* onPicture, const QRect& at) {
        QStyleOptionHeaderV2 section = option;
        section.rect = at;
        style->drawControl(QStyle::CE_Header, &section, onPicture, header);
    });
}

QSize KeptSectionSize(const QString& text, const QWidget* header, const std::function<QSize()>& measure)
{
    QHash<TSectionSizeKey, QSize>& sizes = Kept<TSectionSizeKey, QSize>();
    TSectionSizeKey key{text, header->font(), header->style()};
    const auto known = sizes.constFind(key);
    if (known != sizes.cend())
        return *known;
    const QSize size = measure();
    if (sizes.size() >= 1000)
        sizes.clear();  // the numbers of a scroll through a long table
    sizes.insert(std::move(key), size);
    return size;
}

}  // namespace GridCellPainter
