#include "desktop/fieldeditor/USimpleRichDBViewForm.h"

#include "desktop/data/UFieldDataLink.h"
#include "desktop/fieldeditor/widgets/URtf.h"

#include <QTextEdit>
#include <QVBoxLayout>

TSimpleRichDBViewForm::TSimpleRichDBViewForm(QWidget* parent) : TDBViewForm(parent)
{
    setObjectName("TSimpleRichDBViewForm");
    FRich = new QTextEdit(this);
    FRich->setObjectName("TheRichMemo");
    FRich->setAccessibleName("Rich");
    FRich->setAcceptRichText(false);  // pasting brings text, not another program's markup
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FRich);
}

bool TSimpleRichDBViewForm::IsModified() const { return FModified || FRich->document()->isModified(); }

void TSimpleRichDBViewForm::LoadRichText()
{
    const std::string bytes = FieldBytes();
    ReadRtf(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), *FRich->document());
    FRich->document()->setModified(false);
}

void TSimpleRichDBViewForm::SetDataLink(TFieldDataLink* link)
{
    TDBViewForm::SetDataLink(link);
    LoadRichText();
    FRich->setReadOnly(ReadOnlyView());
    FModified = false;
}

void TSimpleRichDBViewForm::ApplyToField()
{
    TEditField* f = Field();
    if (!f)
        return;
    FDataLink->Edit();
    const QByteArray rtf = WriteRtf(*FRich->document());
    f->SetAsBytes(std::string(rtf.constData(), static_cast<size_t>(rtf.size())));
    FRich->document()->setModified(false);
    FModified = false;
}

void TSimpleRichDBViewForm::ClearView()
{
    FRich->clear();
    FRich->document()->setModified(false);
    FModified = false;
    FDataLink = nullptr;
}

void TSimpleRichDBViewForm::LoadFromFile()
{
    if (!LoadBlobFromFile())
        return;
    // The field holds the file as it is; only an edit of the document writes it again.
    LoadRichText();
}
