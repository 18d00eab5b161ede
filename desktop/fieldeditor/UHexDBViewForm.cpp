#include "desktop/fieldeditor/UHexDBViewForm.h"

#include "desktop/data/UFieldDataLink.h"
#include "desktop/fieldeditor/widgets/UHexView.h"

#include <QVBoxLayout>

TAlterBinaryHexDBViewForm::TAlterBinaryHexDBViewForm(QWidget* parent) : TDBViewForm(parent)
{
    setObjectName("TAlterBinaryHexDBViewForm");
    FHex = new THexView(this);
    FHex->setAccessibleName("Hex");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FHex);
}

void TAlterBinaryHexDBViewForm::ShowBytes()
{
    FHex->Close();  // the old value goes before the new one is read
    FHex->Open(std::make_unique<TStringByteSource>(FieldBytes()));
}

void TAlterBinaryHexDBViewForm::SetDataLink(TFieldDataLink* link)
{
    TDBViewForm::SetDataLink(link);
    ShowBytes();
}

void TAlterBinaryHexDBViewForm::ClearView()
{
    FHex->Close();
    FDataLink = nullptr;
}

void TAlterBinaryHexDBViewForm::LoadFromFile()
{
    TEditField* f = Field();
    if (!f)
        return;
    const QString path = ChooseOpen();
    if (path.isEmpty())
        return;
    FHex->Close();
    FDataLink->Edit();
    f->LoadFromFile(path.toStdString());
    ShowBytes();
}

TAlterBlobHexDBViewForm::TAlterBlobHexDBViewForm(QWidget* parent) : TAlterBinaryHexDBViewForm(parent)
{
    setObjectName("TAlterBlobHexDBViewForm");
}
