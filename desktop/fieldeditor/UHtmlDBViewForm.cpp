#include "desktop/fieldeditor/UHtmlDBViewForm.h"

#include "desktop/app/UQtText.h"
#include "desktop/data/UFieldDataLink.h"

#include <QVBoxLayout>

TSealedTextBrowser::TSealedTextBrowser(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant TSealedTextBrowser::loadResource(int, const QUrl&)
{
    ++FRequests;
    // Empty, not null: on a null answer the document reads a local file itself.
    return QVariant(QByteArray());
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

void THtmlDBViewForm::ShowHtml() { FBrowser->setHtml(QStr(FieldBytes())); }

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
    if (!LoadBlobFromFile())
        return;
    ShowHtml();
    FModified = true;
}
