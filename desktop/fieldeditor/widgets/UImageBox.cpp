/*
 * Draws one image into a scrollable viewport. Each setter stores its value and calls Relayout,
 * which derives the scroll ranges from ShownSize; painting calls ShownSize again, so ranges and
 * picture follow the same rules.
 */
#include "desktop/fieldeditor/widgets/UImageBox.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>

TImageBox::TImageBox(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName("ImageBox");
    setFrameShape(QFrame::NoFrame);
    // The box's colour 10789024 of the class library (BGR): R A0, G A0, B A4.
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, QColor(0xA0, 0xA0, 0xA4));
    viewport()->setPalette(p);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
}

void TImageBox::SetImage(const QImage& image)
{
    FImage = image;
    Relayout();
}

void TImageBox::SetFitToWindow(bool on) { FFit = on; Relayout(); }
void TImageBox::SetFitWidth(bool on) { FFitWidth = on; Relayout(); }
void TImageBox::SetFitHeight(bool on) { FFitHeight = on; Relayout(); }
void TImageBox::SetScale(int percent) { FScale = percent; Relayout(); }

QSize TImageBox::ShownSize() const
{
    if (FImage.isNull())
        return {};
    const QSize box = viewport()->size();
    const QSize pic = FImage.size();
    // Fit to width wins over fit to height, which wins over fit to window; the scale counts only
    // when all three are off. A 400x200 picture in a box 100 wide becomes 100x50, and the computed
    // side is kept at 1 or more.
    if (FFitWidth)
        return {box.width(), std::max(1, pic.height() * box.width() / std::max(1, pic.width()))};
    if (FFitHeight)
        return {std::max(1, pic.width() * box.height() / std::max(1, pic.height())), box.height()};
    if (FFit)
        return pic.scaled(box, Qt::KeepAspectRatio);
    if (FScale <= 0)
        return {};
    // The product is formed in 64 bits before the division. A side that rounds down to 0 makes the
    // size empty, and nothing is painted.
    return {static_cast<int>(static_cast<qint64>(pic.width()) * FScale / 100),
            static_cast<int>(static_cast<qint64>(pic.height()) * FScale / 100)};
}

void TImageBox::Relayout()
{
    const QSize shown = ShownSize();
    const QSize box = viewport()->size();
    // The range is just the part that does not fit, so a picture smaller than the box gets 0 and
    // cannot be scrolled.
    horizontalScrollBar()->setRange(0, std::max(0, shown.width() - box.width()));
    horizontalScrollBar()->setPageStep(box.width());
    verticalScrollBar()->setRange(0, std::max(0, shown.height() - box.height()));
    verticalScrollBar()->setPageStep(box.height());
    viewport()->update();
}

void TImageBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
}

void TImageBox::scrollContentsBy(int, int) { viewport()->update(); }

void TImageBox::paintEvent(QPaintEvent*)
{
    const QSize shown = ShownSize();
    if (shown.isEmpty())
        return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize box = viewport()->size();
    // Each axis is decided alone: a 60-wide picture in a 100-wide box starts at 20, while a taller
    // one is shifted up by its bar.
    const int x = shown.width() < box.width() ? (box.width() - shown.width()) / 2 : -horizontalScrollBar()->value();
    const int y = shown.height() < box.height() ? (box.height() - shown.height()) / 2 : -verticalScrollBar()->value();
    p.drawImage(QRect(QPoint(x, y), shown), FImage);
}
