#include "desktop/query/UGridCellPainter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace GridCellPainter {

namespace {

// The widest line a text layout takes (its fixed-point maximum).
constexpr int UnboundedWidth = INT_MAX / 256;

QStyle* StyleOf(const QWidget* view) { return view ? view->style() : QApplication::style(); }

// Lays the text out as one line of that width; false when it takes more lines.
bool LayOutOneLine(QTextLayout& layout, int width)
{
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
    }
    const bool one = line.isValid() && !layout.createLine().isValid();
    layout.endLayout();
    return one;
}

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

QTextLayout* TShapedTexts::Shaped(const QString& text, const QFont& font, bool wrap)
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
    const bool one = LayOutOneLine(*layout, UnboundedWidth);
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
    QTextLayout* layout = nullptr;
    QRect textRect;  // where the style draws the text, its margins left out
    qreal lineHeight = 0;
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
        // An elided text is the style's to paint.
        if (natural > textRect.width())
            return false;
        QTextOption textOption = layout->textOption();
        textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
        layout->setTextOption(textOption);
        // Laid out again at the width the style lays it out at, which places it; its
        // shaping, natural width and height stay.
        if (!LayOutOneLine(*layout, textRect.width()))
            return false;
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
            layout->draw(painter, QPointF(textRect.x(), lineRect.top()));
        }
        painter->restore();
    }
    return !unseen;
}

void PaintButton(QPainter* painter, const QRect& rect, const QString& text, const QWidget* view)
{
    // The pictures are few (one per size, font, palette and style in use) and found by
    // their parts: building a text key for each cell cost more than drawing its picture.
    struct TPicture {
        const QStyle* Style;
        QSize Size;
        qreal Ratio;
        qint64 Palette;
        QFont Font;
        QString Text;
        QPixmapCache::Key Key;  // the cache owns the picture, and frees it with the application
    };
    static std::vector<TPicture> pictures;
    static const bool freed = [] {
        qAddPostRoutine([] { pictures.clear(); });  // their fonts go before the application
        return true;
    }();
    Q_UNUSED(freed);
    QStyle* style = StyleOf(view);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QStyleOptionButton button;
    const qint64 palette = button.palette.cacheKey();
    auto same = [&](const TPicture& p) {
        return p.Style == style && p.Size == rect.size() && p.Ratio == ratio && p.Palette == palette &&
               p.Text == text && p.Font == painter->font();
    };
    auto found = std::find_if(pictures.begin(), pictures.end(), same);
    QPixmap picture;
    if (found == pictures.end() || !QPixmapCache::find(found->Key, &picture)) {
        picture = QPixmap(rect.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter onPicture(&picture);
        onPicture.setFont(painter->font());
        button.rect = QRect(QPoint(0, 0), rect.size());
        button.text = text;
        button.state = QStyle::State_Enabled;
        style->drawControl(QStyle::CE_PushButton, &button, &onPicture, const_cast<QWidget*>(view));
        onPicture.end();
        if (found != pictures.end())
            pictures.erase(found);
        if (pictures.size() >= 16)
            pictures.erase(pictures.begin());
        pictures.push_back({style, rect.size(), ratio, palette, painter->font(), text, QPixmapCache::insert(picture)});
    }
    painter->drawPixmap(rect.topLeft(), picture);
}

namespace {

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
               Selected == o.Selected && Sort == o.Sort && Align == o.Align && Orientation == o.Orientation && Elide == o.Elide &&
               Palette == o.Palette && Style == o.Style && Ratio == o.Ratio && Font == o.Font;
    }
};

size_t qHash(const TSectionKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.Text, key.Size.width(), key.Size.height(), key.State, key.Position, key.Selected);
}

}  // namespace

void PaintHeaderSection(QPainter* painter, const QStyleOptionHeaderV2& option, const QWidget* header)
{
    QStyle* style = StyleOf(header);
    if (!option.icon.isNull() || option.isSectionDragTarget || !option.rect.isValid()) {
        style->drawControl(QStyle::CE_Header, &option, painter, header);
        return;
    }
    static QHash<TSectionKey, QPixmapCache::Key> pictures;
    static const bool freed = [] {
        qAddPostRoutine([] { pictures.clear(); });  // their fonts go before the application
        return true;
    }();
    Q_UNUSED(freed);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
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
                          ratio};
    QPixmap picture;
    const auto found = pictures.constFind(key);
    if (found == pictures.cend() || !QPixmapCache::find(*found, &picture)) {
        picture = QPixmap(option.rect.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter onPicture(&picture);
        onPicture.setFont(painter->font());
        QStyleOptionHeaderV2 at = option;
        at.rect.moveTo(0, 0);
        style->drawControl(QStyle::CE_Header, &at, &onPicture, header);
        onPicture.end();
        if (pictures.size() >= 400)
            pictures.clear();  // the numbers of a scroll through a long table
        pictures.insert(key, QPixmapCache::insert(picture));
    }
    painter->drawPixmap(option.rect.topLeft(), picture);
}

}  // namespace GridCellPainter
