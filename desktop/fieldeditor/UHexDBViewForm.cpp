#include "desktop/fieldeditor/UHexDBViewForm.h"

#include "desktop/data/UFieldDataLink.h"
#include "desktop/data/URowValueSource.h"
#include "desktop/fieldeditor/widgets/UHexView.h"

#include "database/dac/UEditableQuery.h"

#include <QVBoxLayout>

#include <memory>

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
    TEditField* f = Field();
    if (!f)
        return;
    TEditableQuery* ds = FDataLink->DataSet();
    // An edited value is in memory already; a stored one is read as the user reaches it.
    if (!FDataLink->Editing() && ds->CurrentRow() >= 0 && !FieldIsNull())
        FHex->Open(std::make_unique<TRowValueSource>(*ds, ds->CurrentRow(), f->Index()));
    else
        FHex->Open(std::make_unique<TEditedValueSource>(*f));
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
    // The view lets go of the value only once the file is in the field: a file that cannot be
    // read leaves the value shown and the record as it was.
    LoadFieldOrRaise(path);
    FHex->Close();
    ShowBytes();
}

TAlterBlobHexDBViewForm::TAlterBlobHexDBViewForm(QWidget* parent) : TAlterBinaryHexDBViewForm(parent)
{
    setObjectName("TAlterBlobHexDBViewForm");
}
