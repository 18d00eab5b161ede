// The "Image" view: the value as a picture in any format Qt reads, fitted or zoomed. A file
// loaded into it goes into the field byte for byte, not re-encoded, and Save writes the
// value's own bytes unless the user names a file of another picture type.
#pragma once
#include "desktop/fieldeditor/UDBViewForm.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <string_view>

class TImageBox;
class QLabel;
class QToolBar;

// Whether the first bytes of a value are those of a picture format Qt reads.
bool LooksLikePicture(std::string_view head);
// Whether an SVG document refers to nothing outside itself (no href but to its own parts or
// a data: URL, no url() but to its own parts, no style sheet instruction or @import): Qt's
// SVG renderer reads a referred local file itself. A picture in a data: URL is held to the
// same, an SVG in it checked as deeply. A document that does not parse is not.
bool SvgIsSelfContained(const QByteArray& svg);
// The picture type a file name asks for ("jpeg" for x.JPG, "tiff" for x.tif), or empty when
// its extension names no type Qt writes.
QByteArray PictureTypeOfFileName(const QString& path);
// Whether two picture type names are one type ("jpg" and "jpeg", "tif" and "tiff").
bool SamePictureType(const QByteArray& a, const QByteArray& b);

class TAlterImageDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit TAlterImageDBViewForm(QWidget* parent = nullptr);
    QString Caption() const override { return QStringLiteral("Image"); }
    TViewKind Kind() const override { return TViewKind::Image; }
    void ApplyToField() override;
    void SetDataLink(TFieldDataLink* link) override;
    void ClearView() override;
    void SaveToFile() override;
    void LoadFromFile() override;

    bool ImageLoaded() const { return FImageLoaded; }
    TImageBox* ImageBox() const { return FBox; }
    // Why a value that is there shows no picture; hidden otherwise.
    QLabel* Notice() const { return FNotice; }
    void ResetFit();
    void AutoFit();

private:
    struct TPicture {
        QImage Image;        // null when there is none to draw
        QByteArray Format;   // known also when it cannot be decoded
        QString Why;         // why there is no picture; empty when there is one
    };
    static TPicture ReadPicture(const QByteArray& bytes);
    bool ShowPicture(const QByteArray& bytes);
    void Show(const TPicture& picture, bool empty);
    TImageBox* FBox;
    QToolBar* FToolBar;
    QLabel* FNotice;
    bool FImageLoaded = false;
    QByteArray FFileBytes;   // the loaded file, as it is, until applied
    QByteArray FFormat;      // the value's own picture type, known also when it cannot be decoded
};
