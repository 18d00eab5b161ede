#include "desktop/query/UGridCellPainter.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QWidget>

#include <cmath>
#include <cstring>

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

}  // namespace

bool PaintPlainCell(QPainter* painter, const QStyleOptionViewItem& option)
{
    using TOption = QStyleOptionViewItem;
    const QWidget* view = option.widget;
    QStyle* style = StyleOf(view);
    // The layout below is the Fusion style's own; another style (or a style sheet's) may
    // lay cells out its way.
    if (std::strcmp(style->metaObject()->className(), "QFusionStyle") != 0)
        return false;
    if (option.features & (TOption::HasCheckIndicator | TOption::HasDecoration) ||
        option.state & (QStyle::State_HasFocus | QStyle::State_Editing) || option.direction != Qt::LeftToRight ||
        (option.decorationPosition != TOption::Left && option.decorationPosition != TOption::Right))
        return false;

    const QString& text = option.text;
    QTextLayout layout(text, option.font);
    QRect textRect;  // where the style draws the text, its margins left out
    qreal lineHeight = 0;
    if (!text.isEmpty()) {
        QTextOption textOption;
        textOption.setWrapMode(option.features & TOption::WrapText ? QTextOption::WordWrap : QTextOption::ManualWrap);
        textOption.setTextDirection(option.direction);
        textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
        layout.setTextOption(textOption);
        // The text's natural width sizes its rectangle; it is shaped once, laid out twice.
        if (!LayOutOneLine(layout, UnboundedWidth))
            return false;
        const qreal natural = layout.lineAt(0).naturalTextWidth();
        lineHeight = layout.lineAt(0).height();
        const int sizeMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, view) + 1;
        textRect = option.rect;
        if (!option.showDecorationSelected) {
            const QSize size(static_cast<int>(std::ceil(natural)) + 2 * sizeMargin, static_cast<int>(std::ceil(lineHeight)));
            textRect = QStyle::alignedRect(option.direction, option.displayAlignment, size.boundedTo(option.rect.size()),
                                           option.rect);
        }
        const int drawMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        textRect.adjust(drawMargin, 0, -drawMargin, 0);
        // An elided text, and a line the cell does not reach, are the style's to paint.
        if (natural > textRect.width() || !LayOutOneLine(layout, textRect.width()))
            return false;
    }
    const QRect lineRect = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                               QSize(textRect.width(), static_cast<int>(std::ceil(lineHeight))), textRect);
    if (!text.isEmpty() && lineHeight + lineRect.top() <= textRect.top())
        return false;

    painter->save();
    painter->setClipRegion(painter->hasClipping() ? painter->clipRegion() & option.rect : QRegion(option.rect));
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, view);
    if (!text.isEmpty()) {
        QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(option.palette.color(group, option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                         : QPalette::Text));
        layout.draw(painter, QPointF(textRect.x(), lineRect.top()));
    }
    painter->restore();
    return true;
}

void PaintButton(QPainter* painter, const QRect& rect, const QString& text, const QWidget* view)
{
    QStyle* style = StyleOf(view);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QStyleOptionButton button;
    const QString key = QStringLiteral("vk-cell-button:%1:%2x%3:%4:%5:%6:%7")
                            .arg(quintptr(style))
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(ratio)
                            .arg(button.palette.cacheKey())
                            .arg(painter->font().key(), text);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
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
        QPixmapCache::insert(key, picture);
    }
    painter->drawPixmap(rect.topLeft(), picture);
}

}  // namespace GridCellPainter
