// A hexadecimal view of our own: an offset gutter, a hex column and a text column, painting
// only the rows that are visible, over a byte source, so that a value of hundreds of
// megabytes opens at once and scrolls without reading more than the rows on screen.
#pragma once
#include <QAbstractScrollArea>
#include <QString>

#include "desktop/data/UByteSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Bytes held in memory; the string is taken over, not copied.
class TStringByteSource : public IByteSource {
public:
    explicit TStringByteSource(std::string bytes) : FBytes(std::move(bytes)) {}
    int64_t Size() const override { return static_cast<int64_t>(FBytes.size()); }
    int64_t Read(int64_t offset, int64_t count, char* out) const override;
    const std::string& Bytes() const { return FBytes; }

private:
    std::string FBytes;
};

// The layout math of the view, without a window: rows, their texts and the columns.
class THexLayout {
public:
    static constexpr int BytesPerRow = 16;
    explicit THexLayout(int64_t size = 0) : FSize(size) {}
    int64_t Size() const { return FSize; }
    int64_t RowCount() const { return (FSize + BytesPerRow - 1) / BytesPerRow; }
    // Digits of the offset gutter: 8, more when the offsets need them.
    int OffsetDigits() const;
    // Character columns where the hex and the text columns start, and the line's width.
    int HexColumn() const { return OffsetDigits() + 2; }
    int TextColumn() const { return HexColumn() + BytesPerRow * 3 + 2; }
    int LineChars() const { return TextColumn() + BytesPerRow; }
    // The first row to show so that `row` is visible among `visibleRows` rows from `top`.
    static int64_t TopToShow(int64_t top, int64_t row, int64_t visibleRows);
    // The gutter's text of a row: its first byte's offset.
    QString OffsetText(int64_t row) const;
    // "0000000A  41 42 ...  AB.." of one row; an extra blank splits the hex column in halves.
    QString RowText(const IByteSource& source, int64_t row) const;

private:
    int64_t FSize;
};

class THexView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit THexView(QWidget* parent = nullptr);
    // Taken over; nullptr closes the view.
    void Open(std::unique_ptr<IByteSource> source);
    void Close() { Open(nullptr); }
    const IByteSource* Source() const { return FSource.get(); }
    const THexLayout& Layout() const { return FLayout; }
    int64_t TopRow() const { return FTop; }
    void SetTopRow(int64_t row);
    int VisibleRows() const;
    // The text of a row as painted (the view's model of rows).
    QString RowText(int64_t row) const;
    // What a row that is not ready shows in place of its bytes.
    static QString WaitText(IByteSource::TWait wait);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateScrollBars();
    int64_t RowOfBar(int value) const;
    int BarOfRow(int64_t row) const;
    qreal CharsWidth(int chars) const;
    // Where the rule between the hex and the text columns is drawn, in viewport pixels.
    qreal TextRuleX() const;
    std::unique_ptr<IByteSource> FSource;
    THexLayout FLayout;
    int64_t FTop = 0;
    int FBarScale = 1;  // rows per scroll-bar step when the rows outnumber an int
};
