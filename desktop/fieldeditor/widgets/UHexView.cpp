/*
 * Shows a byte source as rows of 16 bytes and asks it only for the rows being painted. Open takes
 * the source over and sizes the layout from it; THexLayout then turns row numbers into texts and
 * columns, and paintEvent draws them from FTop down. FTop is the exact first row, while the scroll
 * bar holds that row divided by FBarScale, so the two must be kept in step. Keys go through
 * SetTopRow, and moves of the bar arrive in scrollContentsBy. A row whose bytes are not there yet
 * is painted as a short notice, and the source's ready callback brings a repaint.
 */
#include "desktop/fieldeditor/widgets/UHexView.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

int64_t TStringByteSource::Read(int64_t offset, int64_t count, char* out) const
{
    const int64_t size = Size();
    if (offset < 0 || offset >= size || count <= 0)
        return 0;
    // Subtracting from the size, rather than adding count to offset, cannot overflow. With 20
    // bytes held, a read of 16 at offset 16 yields 4.
    const int64_t n = std::min(count, size - offset);
    std::memcpy(out, FBytes.data() + offset, static_cast<size_t>(n));
    return n;
}

int THexLayout::OffsetDigits() const
{
    // Counts the hex digits of the last byte's offset, not of the size: 0x100000000 bytes end at
    // FFFFFFFF and keep 8 digits, one byte more needs 9. An empty value is treated as if its last
    // offset were 0.
    int digits = 8;
    for (uint64_t last = FSize > 0 ? static_cast<uint64_t>(FSize - 1) : 0; (last >> (4 * digits)) != 0 && digits < 16;)
        ++digits;
    return digits;
}

int64_t THexLayout::TopToShow(int64_t top, int64_t row, int64_t visibleRows)
{
    if (row < top)
        return row;
    if (visibleRows < 1)
        visibleRows = 1;
    // With top 10 and 5 visible rows, rows 10 to 14 leave the top alone, and row 20 moves it to
    // 16, so that row 20 becomes the last one shown.
    if (row >= top + visibleRows)
        return row - visibleRows + 1;
    return top;
}

QString THexLayout::OffsetText(int64_t row) const
{
    return QString::number(row * BytesPerRow, 16).toUpper().rightJustified(OffsetDigits(), '0');
}

QString THexLayout::RowText(const IByteSource& source, int64_t row) const
{
    static const char Digits[] = "0123456789ABCDEF";
    if (row < 0 || row >= RowCount())
        return {};
    char bytes[BytesPerRow];
    const int64_t n = source.Read(row * BytesPerRow, BytesPerRow, bytes);
    QString line(LineChars(), QLatin1Char(' '));
    const QString offset = OffsetText(row);
    line.replace(0, offset.size(), offset);
    for (int i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // With an 8-digit gutter the hex column starts at 10: byte 7 goes to column 31, byte 8 to
        // 35 because of the extra blank, and byte 15 to 56 and 57. That leaves 58 and 59 blank
        // before the text column at 60.
        const int at = HexColumn() + i * 3 + (i >= BytesPerRow / 2 ? 1 : 0);
        line[at] = QLatin1Char(Digits[b >> 4]);
        line[at + 1] = QLatin1Char(Digits[b & 15]);
        line[TextColumn() + i] = b >= 0x20 && b < 0x7F ? QLatin1Char(static_cast<char>(b)) : QLatin1Char('.');
    }
    // A short last row ends after its own characters; its missing hex pairs stay blank, so the
    // text column keeps its place.
    line.truncate(TextColumn() + static_cast<int>(n));
    return line;
}

THexView::THexView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName("HexEditor");
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(f);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

void THexView::Open(std::unique_ptr<IByteSource> source)
{
    FSource = std::move(source);
    if (FSource)
        FSource->OnReady([this] { viewport()->update(); });
    // The size is taken once, here; rows and scroll ranges follow it until the next Open.
    FLayout = THexLayout(FSource ? FSource->Size() : 0);
    FTop = 0;
    UpdateScrollBars();
    // Setting the new range may clamp the old bar value, and scrollContentsBy then copies that
    // into FTop. Moving the bar to 0 afterwards brings both back to the first row.
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

int THexView::VisibleRows() const
{
    const int h = fontMetrics().height();
    // Counts whole rows only, and at least one, so paging always moves. paintEvent adds one for a
    // row cut off at the bottom.
    return std::max(1, viewport()->height() / std::max(1, h));
}

QString THexView::RowText(int64_t row) const
{
    return FSource ? FLayout.RowText(*FSource, row) : QString();
}

// These two are not exact inverses when FBarScale exceeds 1: at scale 3, row 7 gives bar value 2,
// which gives row 6.
int64_t THexView::RowOfBar(int value) const { return static_cast<int64_t>(value) * FBarScale; }
int THexView::BarOfRow(int64_t row) const { return static_cast<int>(row / FBarScale); }

void THexView::UpdateScrollBars()
{
    const int64_t maxTop = std::max<int64_t>(0, FLayout.RowCount() - VisibleRows());
    // Keeps the bar's range within an int: a last top row of 5,000,000,000 gives scale 3 and a
    // range up to 1,666,666,666.
    FBarScale = static_cast<int>(std::max<int64_t>(1, maxTop / INT_MAX + 1));
    verticalScrollBar()->setRange(0, BarOfRow(maxTop));
    verticalScrollBar()->setPageStep(std::max(1, VisibleRows() / FBarScale));
    verticalScrollBar()->setSingleStep(1);
    const int width = static_cast<int>(std::ceil(CharsWidth(FLayout.LineChars() + 2)));
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    // A taller window lowers the last possible top row, so FTop may have to move back with it.
    FTop = std::min(FTop, maxTop);
}

void THexView::SetTopRow(int64_t row)
{
    const int64_t maxTop = std::max<int64_t>(0, FLayout.RowCount() - VisibleRows());
    FTop = std::clamp<int64_t>(row, 0, maxTop);
    // A source that stopped reading is asked to go on, which is what the notice for stopped rows
    // promises on a move.
    if (FSource)
        FSource->Resume();
    // FTop already holds the exact row and the repaint is asked for below, so the bar need not
    // report this change back.
    const QSignalBlocker block(verticalScrollBar());
    verticalScrollBar()->setValue(BarOfRow(FTop));
    viewport()->update();
}

void THexView::scrollContentsBy(int, int)
{
    const int64_t fromBar = RowOfBar(verticalScrollBar()->value());
    // Sideways scrolling arrives here as well. FTop is replaced only when the bar stands at
    // another step; otherwise, at scale 3, a sideways move would pull row 7 back to row 6.
    if (BarOfRow(FTop) != verticalScrollBar()->value()) {
        FTop = fromBar;
        if (FSource)
            FSource->Resume();
    }
    viewport()->update();
}

void THexView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void THexView::keyPressEvent(QKeyEvent* event)
{
    // The targets below may lie outside the value, even RowCount itself, because SetTopRow clamps
    // them.
    const int64_t page = VisibleRows();
    QScrollBar* across = horizontalScrollBar();
    if (event->matches(QKeySequence::MoveToNextLine))
        SetTopRow(FTop + 1);
    else if (event->matches(QKeySequence::MoveToPreviousLine))
        SetTopRow(FTop - 1);
    else if (event->matches(QKeySequence::MoveToNextPage))
        SetTopRow(FTop + page);
    else if (event->matches(QKeySequence::MoveToPreviousPage))
        SetTopRow(FTop - page);
    else if (event->matches(QKeySequence::MoveToStartOfDocument))
        SetTopRow(0);
    else if (event->matches(QKeySequence::MoveToEndOfDocument))
        SetTopRow(FLayout.RowCount());
    else if (event->matches(QKeySequence::MoveToStartOfLine))
        across->setValue(0);
    else if (event->matches(QKeySequence::MoveToEndOfLine))
        across->setValue(across->maximum());
    else {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void THexView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QFontMetrics fm = fontMetrics();
    const int lineH = fm.height();
    const qreal x0 = 4 - horizontalScrollBar()->value();
    const qreal hexX = x0 + CharsWidth(FLayout.HexColumn());
    const int h = viewport()->height();
    const qreal gutterRule = x0 + CharsWidth(FLayout.OffsetDigits() + 1) + 4;
    p.fillRect(QRectF(0, 0, gutterRule, h), palette().alternateBase());
    // Rules after the gutter and between the hex and the text columns.
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(QLineF(gutterRule, 0, gutterRule, h));
    const qreal textRule = TextRuleX();
    p.drawLine(QLineF(textRule, 0, textRule, h));
    if (!FSource)
        return;
    // One row more than fits whole, for the partly visible one at the bottom.
    const int rows = VisibleRows() + 1;
    // Set apart from the bytes by tone, yet as easy to read.
    const QColor text = palette().color(QPalette::Text);
    const QColor base = palette().color(QPalette::Base);
    const QColor offsetColour((text.red() * 2 + base.red()) / 3, (text.green() * 2 + base.green()) / 3,
                              (text.blue() * 2 + base.blue()) / 3);
    for (int i = 0; i < rows; ++i) {
        const int64_t row = FTop + i;
        if (row >= FLayout.RowCount())
            break;
        const qreal y = i * lineH + fm.ascent();
        // Readiness is asked for a full 16 bytes, even for a shorter last row, and before RowText
        // reads the source.
        if (!FSource->Ready(row * THexLayout::BytesPerRow, THexLayout::BytesPerRow)) {
            // The row's bytes come a moment later, or not at all: blank rows would read as
            // a value without bytes there. The offset shows where the view stands.
            p.setPen(offsetColour);
            p.drawText(QPointF(x0, y), FLayout.OffsetText(row));
            p.setPen(palette().color(QPalette::Mid));
            p.drawText(QPointF(hexX, y), WaitText(FSource->Waiting(row * THexLayout::BytesPerRow, THexLayout::BytesPerRow)));
            continue;
        }
        const QString line = FLayout.RowText(*FSource, row);
        p.setPen(offsetColour);
        p.drawText(QPointF(x0, y), line.left(FLayout.OffsetDigits()));
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QPointF(hexX, y), line.mid(FLayout.HexColumn()));
    }
}

QString THexView::WaitText(IByteSource::TWait wait)
{
    switch (wait) {
    case IByteSource::TWait::Stopped:
        return tr("not read (stopped); move to read again");
    case IByteSource::TWait::Failed:
        return tr("could not be read");
    case IByteSource::TWait::Reading:
        break;
    }
    return tr("reading...");
}

qreal THexView::CharsWidth(int chars) const
{
    // A fixed font's advance is rarely a whole pixel: rounding it once and multiplying put
    // the rules a character or more away from the text drawn as one run.
    return QFontMetricsF(font()).horizontalAdvance(QString(chars, QLatin1Char('0')));
}

qreal THexView::TextRuleX() const
{
    // Midway in the two blanks between the last hex digit and the text column; the hex
    // and text columns are drawn as one run from the hex column.
    const int toMiddle = FLayout.TextColumn() - FLayout.HexColumn() - 1;
    // With an 8-digit gutter, toMiddle is 60 - 10 - 1 = 49, which puts the rule at column 59,
    // between the blanks 58 and 59.
    return 4 - horizontalScrollBar()->value() + CharsWidth(FLayout.HexColumn()) + CharsWidth(toMiddle);
}
