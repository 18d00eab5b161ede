/*
 * Draws a field's bytes as a picture and moves them between field and file without re-encoding
 * where it can. SetDataLink and LoadFromFile both go through ReadPicture, which names the format,
 * holds an SVG to the self-containment checks and decodes, and then through Show, which sets
 * image, notice and fit. A loaded file waits in FFileBytes with FModified set until ApplyToField
 * hands it to the field. SaveToFile prefers those waiting bytes to the field's own, and compares
 * FFormat with the type the file name asks for to choose between copying and converting.
 */
#include "desktop/fieldeditor/UAlterImageDBViewForm.h"

#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/data/UFieldDataLink.h"
#include "desktop/fieldeditor/widgets/UImageBox.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QXmlStreamReader>

namespace {

// A picture inside a picture inside... : deeper than this is not looked into, and not drawn.
constexpr int MaxDataNesting = 8;

// Declared ahead because the checks recurse: a document leads to its references, a data: reference
// to its payload, and an SVG payload back to this function one level deeper.
bool IsSelfContained(const QByteArray& svg, int nesting);

// Strips blanks and an opening quote, but not the closing one: "#a" in quotes becomes #a followed
// by a quote. That is enough for the callers' tests, which look at how the text begins, and base64
// decoding skips the stray quote.
QStringView Unquoted(QStringView target)
{
    target = target.trimmed();
    if (target.startsWith(u'"') || target.startsWith(u'\''))
        target = target.mid(1).trimmed();
    return target;
}

// The bytes a data: reference may stand for. Qt's SVG renderer decodes whatever follows the
// last "base64," of any reference that starts with "data"; a data: URL as the standard reads
// it is its text after the first comma, base64 or percent-encoded. Each reading is checked.
QList<QByteArray> DataPayloads(QStringView ref)
{
    QList<QByteArray> payloads;
    // The search runs backwards from the end, and 7 is the length of "base64,". For
    // data:image/png;base64,QUJD this reading and the first-comma one below both arrive at QUJD,
    // so the payload ABC is listed once. For data:,a%20b only the second reading applies and gives
    // "a b".
    const qsizetype lastBase64 = ref.lastIndexOf(u"base64,", -1, Qt::CaseInsensitive);
    if (lastBase64 >= 0)
        payloads << QByteArray::fromBase64(ref.mid(lastBase64 + 7).toLatin1());
    const qsizetype comma = ref.indexOf(u',');
    if (comma >= 0) {
        const QByteArray data = ref.mid(comma + 1).toUtf8();
        const QByteArray payload = ref.left(comma).contains(u";base64", Qt::CaseInsensitive)
                                       ? QByteArray::fromBase64(data)
                                       : QByteArray::fromPercentEncoding(data);
        if (!payloads.contains(payload))  // most often both readings agree: one check, not two at each depth
            payloads << payload;
    }
    return payloads;
}

// A picture held in a data: reference is drawn too: an SVG in it is checked as the outer
// one is, a compressed SVG or anything Qt cannot name is not let through.
bool DataIsSelfContained(QStringView ref, int nesting)
{
    const QList<QByteArray> payloads = DataPayloads(ref);
    // The outer document is level 0 and an SVG inside it level 1, so a data: reference met in a
    // document at level 8 is refused unread. This bound is what ends the recursion. A reference
    // with neither "base64," nor a comma has no payload to judge and is refused as well.
    if (nesting >= MaxDataNesting || payloads.isEmpty())
        return false;
    for (QByteArray payload : payloads) {
        // The loop variable is a copy because QBuffer needs a pointer to a non-const array.
        QBuffer buffer(&payload);
        buffer.open(QIODevice::ReadOnly);
        const QByteArray format = QImageReader::imageFormat(&buffer);
        // One refused payload refuses the reference. An SVG is judged by its own content one level
        // down; of the rest, a named format such as png passes, while an empty name or svgz does
        // not.
        if (format == "svg" ? !IsSelfContained(payload, nesting + 1) : format.isEmpty() || format == "svgz")
            return false;
    }
    return true;
}

// Accepts a fragment such as #grad1 and a data: reference whose payloads pass. Everything else is
// refused, including relative file names, full URLs and an empty target.
bool IsOwnReference(QStringView target, int nesting)
{
    target = Unquoted(target);
    if (target.startsWith(u"data", Qt::CaseInsensitive))
        return DataIsSelfContained(target, nesting);
    return target.startsWith(u'#');
}

// Every url( in a style text points into the document.
bool StyleIsSelfContained(QStringView style, int nesting)
{
    if (style.contains(u"@import", Qt::CaseInsensitive))
        return false;
    // In "fill:url(#g)" the match is at 5 and the bracket at 11, so the target is the 2 characters
    // from 9, "#g". Without a closing bracket the length becomes -1, which takes the rest of the
    // text, so an unfinished url( is still judged.
    for (qsizetype at = style.indexOf(u"url(", 0, Qt::CaseInsensitive); at >= 0;
         at = style.indexOf(u"url(", at + 4, Qt::CaseInsensitive)) {
        const qsizetype close = style.indexOf(u')', at + 4);
        if (!IsOwnReference(style.mid(at + 4, close < 0 ? -1 : close - at - 4), nesting))
            return false;
    }
    return true;
}

// Walks the document token by token and stops at the first reference that leads outside.
// Attributes and text are checked on whichever element they stand, so even a title containing
// "@import" makes the answer false.
bool IsSelfContained(const QByteArray& svg, int nesting)
{
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        // A style sheet can be attached this way. The leading xml declaration is not affected,
        // since the reader reports it as the start of the document.
        case QXmlStreamReader::ProcessingInstruction:
            return false;
        case QXmlStreamReader::StartElement:
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                // name() is the local name without its prefix, so both href and xlink:href are
                // caught.
                if (a.name().compare(u"href", Qt::CaseInsensitive) == 0) {
                    if (!IsOwnReference(a.value(), nesting))
                        return false;
                    // Qt reads a picture's "#name" as the file of that name, not as a part.
                    if (xml.name().compare(u"image", Qt::CaseInsensitive) == 0 && Unquoted(a.value()).startsWith(u'#'))
                        return false;
                }
                // A url( can stand in a style attribute or in a presentation attribute such as
                // fill or filter, so the values are checked whatever the attribute is called.
                if (!StyleIsSelfContained(a.value(), nesting))
                    return false;
            }
            break;
        // CDATA sections arrive as characters too, so a style sheet wrapped in one is checked the
        // same way.
        case QXmlStreamReader::Characters:
            if (!StyleIsSelfContained(xml.text(), nesting))
                return false;
            break;
        default:
            break;
        }
    }
    // The loop also ends on a parse error. A document cut short or malformed therefore counts as
    // not self-contained, even if nothing before the error was refused.
    return !xml.hasError();
}

}  // namespace

bool SvgIsSelfContained(const QByteArray& svg) { return IsSelfContained(svg, 0); }

// Recognises the format without decoding, so a true answer does not promise that the whole picture
// can be read.
bool LooksLikePicture(std::string_view head)
{
    // The array borrows the caller's memory instead of copying it, which is enough because the
    // probe ends before the function returns.
    QByteArray bytes = QByteArray::fromRawData(head.data(), static_cast<qsizetype>(head.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return !QImageReader::imageFormat(&buffer).isEmpty();
}

QByteArray PictureTypeOfFileName(const QString& path)
{
    // The suffix is what follows the last dot, in lower case: "scan.old.JPG" gives "jpg", which is
    // looked up among the writable formats and then returned as "jpeg".
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (suffix.isEmpty() || !QImageWriter::supportedImageFormats().contains(suffix))
        return {};
    return suffix == "jpg" ? QByteArray("jpeg") : suffix == "tif" ? QByteArray("tiff") : suffix;
}

bool SamePictureType(const QByteArray& a, const QByteArray& b)
{
    auto canonical = [](QByteArray t) {
        t = t.toLower();
        return t == "jpg" ? QByteArray("jpeg") : t == "tif" ? QByteArray("tiff") : t;
    };
    return canonical(a) == canonical(b);
}

// Builds the tool bar above a panel in which the notice sits over the image box. The box has the
// stretch, so it takes the room the notice leaves and all of it while the notice is hidden.
TAlterImageDBViewForm::TAlterImageDBViewForm(QWidget* parent) : TDBViewForm(parent)
{
    setObjectName("TAlterImageDBViewForm");
    FToolBar = new QToolBar(this);
    FToolBar->setObjectName("tlbImage");
    FToolBar->setAccessibleName(QStringLiteral("Picture size"));
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [this](const char* name, const QString& text, const QString& hint) {
        QAction* a = FToolBar->addAction(text);
        a->setObjectName(name);
        a->setToolTip(hint);
        return a;
    };
    QAction* zoomIn = add("btnZoomIn", "Zoom &In", "Zoom In");
    QAction* zoomOut = add("btnZoomOut", "Zoom &Out", "Zoom Out");
    QAction* fitHeight = add("btnFitHeight", "Fit &Height", "Fit Height");
    QAction* fitWidth = add("btnFitWidth", "Fit &Width", "Fit Width");
    QAction* normal = add("btnNormalSize", "&Normal Size", "Normal Size");
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    FBox = new TImageBox(panel);
    FBox->setAccessibleName("Image");
    FNotice = new QLabel(panel);
    FNotice->setObjectName("lblPictureNotice");
    FNotice->setWordWrap(true);
    FNotice->setTextFormat(Qt::PlainText);
    FNotice->setContentsMargins(6, 4, 6, 4);
    FNotice->hide();
    auto* pl = new QVBoxLayout(panel);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(0);
    pl->addWidget(FNotice);
    pl->addWidget(FBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FToolBar);
    layout->addWidget(panel, 1);

    // Each size command starts from ResetFit, so a fit chosen earlier does not stay on beside the
    // new one.
    connect(fitHeight, &QAction::triggered, this, [this] { ResetFit(); FBox->SetFitHeight(true); });
    connect(fitWidth, &QAction::triggered, this, [this] { ResetFit(); FBox->SetFitWidth(true); });
    connect(normal, &QAction::triggered, this, [this] { ResetFit(); FBox->SetFitToWindow(false); });
    // A step is 100, the same as the scale Show starts with, so the first Zoom In on a new picture
    // asks for 200.
    connect(zoomIn, &QAction::triggered, this, [this] { FBox->SetScale(FBox->Scale() + 100); });
    connect(zoomOut, &QAction::triggered, this, [this] { FBox->SetScale(FBox->Scale() - 100); });
}

// Brings the three fit flags to the one known state that the size commands and AutoFit build on.
void TAlterImageDBViewForm::ResetFit()
{
    FBox->SetFitToWindow(true);
    FBox->SetFitWidth(false);
    FBox->SetFitHeight(false);
}

// Chooses the fit by the side that overflows more. An 800 by 300 image in a 400 by 300 box has wr
// 2 and hr 1, so it is fitted to the width; a tie also goes to the width. An image smaller than
// the box both ways keeps its own size. With no image or an empty box the flags stay as they are,
// which also keeps the divisions from having a zero divisor.
void TAlterImageDBViewForm::AutoFit()
{
    const QImage& img = FBox->Image();
    const QSize box = FBox->viewport()->size();
    if (img.isNull() || box.isEmpty())
        return;
    const double hr = static_cast<double>(img.height()) / box.height();
    const double wr = static_cast<double>(img.width()) / box.width();
    if (hr < 1 && wr < 1)
        FBox->SetFitToWindow(false);
    else if (hr <= wr)
        FBox->SetFitWidth(true);
    else
        FBox->SetFitHeight(true);
}

TAlterImageDBViewForm::TPicture TAlterImageDBViewForm::ReadPicture(const QByteArray& bytes)
{
    // The cast is needed because QBuffer takes a non-const pointer; opened read-only, it does not
    // change the caller's array.
    QBuffer buffer(const_cast<QByteArray*>(&bytes));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file's metadata, so a photograph taken sideways is
    // shown upright.
    reader.setAutoTransform(true);
    TPicture p;
    // Asked before read(): Qt 6.4 forgets the format once it has read the picture.
    p.Format = reader.format();
    // Compressed SVG is not unpacked to be checked, so it is not drawn.
    const bool sealed = p.Format == "svgz" ? false : p.Format == "svg" ? SvgIsSelfContained(bytes) : true;
    if (sealed)
        p.Image = reader.read();
    // The reasons are tried from the most basic on: no known format, then a refused SVG, then a
    // failed decode. Only the last one has an error text from the reader to add.
    if (p.Image.isNull())
        p.Why = p.Format.isEmpty() ? QStringLiteral("the value is not a picture in a format this view reads")
                : !sealed ? "the " + QString::fromLatin1(p.Format.toUpper()) +
                                " picture is not drawn, since it refers to files outside itself"
                          : "the " + QString::fromLatin1(p.Format.toUpper()) +
                                " picture cannot be decoded: " + reader.errorString();
    return p;
}

// FFormat is kept even when the image is null, because SaveToFile decides by it. The empty flag
// keeps the notice away from a value without bytes, where there is nothing to explain. AutoFit
// comes last, since it relies on the new image and on the flags ResetFit has just set.
void TAlterImageDBViewForm::Show(const TPicture& picture, bool empty)
{
    FFormat = picture.Format;
    FBox->SetImage(picture.Image);
    FBox->SetScale(100);
    FImageLoaded = !picture.Image.isNull();
    if (FImageLoaded || empty) {
        FNotice->hide();
    } else {
        FNotice->setText("No picture to show: " + picture.Why + ". Save writes the value's bytes as they are stored.");
        FNotice->show();
    }
    ResetFit();
    AutoFit();
}

bool TAlterImageDBViewForm::ShowPicture(const QByteArray& bytes)
{
    Show(ReadPicture(bytes), bytes.isEmpty());
    return FImageLoaded;
}

// A file loaded but not applied is dropped when the link changes. The bytes are held in a named
// string because fromRawData only points into it, and it must outlive the call to ShowPicture.
void TAlterImageDBViewForm::SetDataLink(TFieldDataLink* link)
{
    TDBViewForm::SetDataLink(link);
    FFileBytes.clear();
    const std::string bytes = FieldBytes();
    ShowPicture(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    FModified = false;
}

void TAlterImageDBViewForm::ClearView()
{
    FBox->SetImage(QImage());
    FNotice->hide();
    FFileBytes.clear();
    FFormat.clear();
    FImageLoaded = false;
    FModified = false;
    FDataLink = nullptr;
}

// Writes only when a loaded file is waiting, since this view has no other way to change the value.
// The file's bytes are released after SetAsBytes, so if that raises they are still held and the
// view stays modified.
void TAlterImageDBViewForm::ApplyToField()
{
    TEditField* f = Field();
    if (!f || FFileBytes.isEmpty())
        return;
    FDataLink->Edit();
    f->SetAsBytes(std::string(FFileBytes.constData(), static_cast<size_t>(FFileBytes.size())));
    FFileBytes.clear();
    FModified = false;
}

void TAlterImageDBViewForm::LoadFromFile()
{
    if (!FDataLink || ReadOnlyView())
        return;
    const QString path = ChooseOpen();
    if (path.isEmpty())
        return;
    const QByteArray bytes = ReadFileOrRaise(path);
    // Tried before it is shown: a file refused leaves the value's own picture in the view.
    const TPicture picture = ReadPicture(bytes);
    if (picture.Image.isNull())
        throw std::runtime_error("\"" + StdStr(path) + "\" is not a picture");
    Show(picture, false);
    FFileBytes = bytes;  // the field takes it when the view is applied
    FModified = true;
}

void TAlterImageDBViewForm::SaveToFile()
{
    // A waiting file can be saved even while the field is still NULL; without one, a NULL field
    // leaves nothing to write.
    if (!Field() || (FFileBytes.isEmpty() && FieldIsNull()))
        return;
    const QString path = ChooseSave();
    if (path.isEmpty())
        return;
    // The stored bytes, whatever the view shows; a picture is converted only into the
    // other type that the file name asks for.
    const QByteArray wanted = PictureTypeOfFileName(path);
    // Bytes are copied unchanged when the extension names no writable type, when the value's
    // format is unknown, or when both are one type. A PNG value goes unchanged into x.dat and
    // x.png, but is converted for x.jpg.
    if (wanted.isEmpty() || FFormat.isEmpty() || SamePictureType(wanted, FFormat)) {
        QByteArray bytes = FFileBytes;
        if (bytes.isEmpty()) {
            const std::string value = FieldBytes();
            // A real copy, because the string it comes from ends with this block while the bytes
            // are written after it.
            bytes = QByteArray(value.data(), static_cast<qsizetype>(value.size()));
        }
        WriteFileOrRaise(path, bytes);
        ShowSaved(path);
        return;
    }
    const QString from = QString::fromLatin1(FFormat.toUpper());
    const QString to = QString::fromLatin1(wanted.toUpper());
    if (!FImageLoaded) {
        TGUIAgent::Get()->ShowMessage("The " + from + " picture cannot be decoded, so it cannot be saved as " + to +
                                          ". Save it under a name of its own type to keep its bytes.",
                                      QMessageBox::Warning, QString(), window());
        return;
    }
    // The type is passed explicitly, so it is the one compared above. What is written is the
    // decoded image, with its orientation already applied.
    if (!FBox->Image().save(path, wanted.constData()))
        throw std::runtime_error("Unable to write file \"" + StdStr(path) + "\"");
    TGUIAgent::Get()->ShowMessage("File " + QDir::toNativeSeparators(path) + " saved as " + to +
                                      ", converted from the stored " + from + " picture.",
                                  QMessageBox::Information, QString(), window());
}
