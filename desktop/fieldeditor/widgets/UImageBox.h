// A picture in a scrollable box: fitted to the window, to its width or its height, or shown
// at a scale in percent, centred.
#pragma once
#include <QAbstractScrollArea>
#include <QImage>

class TImageBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TImageBox(QWidget* parent = nullptr);
    void SetImage(const QImage& image);
    const QImage& Image() const { return FImage; }

    bool FitToWindow() const { return FFit; }
    void SetFitToWindow(bool on);
    void SetFitWidth(bool on);
    void SetFitHeight(bool on);
    // Used when no fit is on; 0 or less shows nothing.
    int Scale() const { return FScale; }
    void SetScale(int percent);
    // The size the picture is drawn at now.
    QSize ShownSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void Relayout();
    QImage FImage;
    bool FFit = true, FFitWidth = false, FFitHeight = false;
    int FScale = 100;
};
