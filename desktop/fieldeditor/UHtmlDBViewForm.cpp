#include "desktop/fieldeditor/UHtmlDBViewForm.h"

#include "desktop/app/UQtText.h"
#include "desktop/data/UFieldDataLink.h"
#include "desktop/fieldeditor/UViewSelection.h"

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

// A grey frame where a picture would be.
QImage PicturePlaceholder()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(0, 0, 15, 15);
    return image;
}

}  // namespace

TSealedDocument::TSealedDocument(QObject* parent) : QTextDocument(parent) {}

QVariant TSealedDocument::loadResource(int type, const QUrl&)
{
    ++FRequests;
    // Never null nor an empty picture: either makes Qt read the name as a file.
    if (type == QTextDocument::ImageResource) {
        static const QImage placeholder = PicturePlaceholder();
        return placeholder;
    }
    if (type == QTextDocument::StyleSheetResource)
        return QString();
    return QByteArray();
}

TSealedTextBrowser::TSealedTextBrowser(QWidget* parent)
    : QTextBrowser(parent), FDocument(new TSealedDocument(this))
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setDocument(FDocument);
}

QVariant TSealedTextBrowser::loadResource(int type, const QUrl& name)
{
    // Reached only through a document other than ours; it gets the same answers.
    return FDocument->loadResource(type, name);
}

void TSealedTextBrowser::ShowDocument(TSealedDocument* document)
{
    document->setParent(this);
    setDocument(document);
    delete std::exchange(FDocument, document);
}

THtmlDBViewForm::THtmlDBViewForm(QWidget* parent) : TDBViewForm(parent)
{
    setObjectName("THtmlDBViewForm");
    FBrowser = new TSealedTextBrowser(this);
    FBrowser->setObjectName("HtmlPanel");
    FBrowser->setAccessibleName("Html");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FBrowser);
}

void THtmlDBViewForm::ShowHtml()
{
    // Read apart from the browser, which would lay it out at once: tables nested deeper than
    // the layout takes in time are found in what Qt built, not shown.
    const QString html = QStr(FieldBytes());
    auto document = std::make_unique<TSealedDocument>();
    document->setHtml(html);
    const std::string why = WhatLayoutCannotHold(*document);
    if (!why.empty())
        document->setPlainText("Not shown: the Html view cannot lay out " + QStr(why) + " in time.");
    FBrowser->ShowDocument(document.release());
}

void THtmlDBViewForm::SetDataLink(TFieldDataLink* link)
{
    TDBViewForm::SetDataLink(link);
    ShowHtml();
    FModified = false;
}

void THtmlDBViewForm::ApplyToField()
{
    // The field already holds the loaded file.
    if (FDataLink)
        FDataLink->Edit();
    FModified = false;
}

void THtmlDBViewForm::ClearView()
{
    FBrowser->clear();
    FModified = false;
    FDataLink = nullptr;
}

void THtmlDBViewForm::LoadFromFile()
{
    if (!LoadBlobFromFile() || !LoadedValueFits())
        return;
    ShowHtml();
    FModified = true;
}
