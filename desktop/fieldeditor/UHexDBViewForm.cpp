#include "desktop/fieldeditor/UHexDBViewForm.h"

#include "desktop/data/UFieldDataLink.h"
#include "desktop/fieldeditor/widgets/UHexView.h"

#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "database/dac/UEditableQuery.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// The value of a stored row as the dataset keeps it: the first bytes from memory, the whole
// value read (once, by key) only when a row beyond them is shown, so that a large value
// opens at once and is read when the user scrolls into it.
class TRowValueSource : public IByteSource {
public:
    TRowValueSource(TEditableQuery& dataSet, int64_t row, int field)
        : FDataSet(dataSet), FRow(row), FField(field), FSize(dataSet.CellSize(row, field)),
          FHead(dataSet.CellBytes(row, field, TEditableQuery::KeptPrefix))
    {
    }
    int64_t Size() const override { return FSize; }
    int64_t Read(int64_t offset, int64_t count, char* out) const override
    {
        if (offset < 0 || offset >= FSize || count <= 0)
            return 0;
        count = std::min(count, FSize - offset);
        if (offset + count <= static_cast<int64_t>(FHead.size())) {
            std::memcpy(out, FHead.data() + offset, static_cast<size_t>(count));
            return count;
        }
        if (!FLoaded && !FFailed)
            Load();
        if (FFailed)
            return 0;
        const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(FWhole.size()) - offset);
        if (n <= 0)
            return 0;
        std::memcpy(out, FWhole.data() + offset, static_cast<size_t>(n));
        return n;
    }

private:
    void Load() const
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            FWhole = FDataSet.CellBytes(FRow, FField);
            FHead = std::string();
            FHead.shrink_to_fit();
            FLoaded = true;
        } catch (const std::exception& e) {
            // Not from inside a paint: the message comes once the painting is over.
            FFailed = true;
            QTimer::singleShot(0, [message = QStr(e.what())] {
                TGUIAgent::Get()->ShowMessage(message, QMessageBox::Critical);
            });
        }
        QApplication::restoreOverrideCursor();
    }
    TEditableQuery& FDataSet;
    int64_t FRow;
    int FField;
    int64_t FSize;
    mutable std::string FHead;
    mutable std::string FWhole;
    mutable bool FLoaded = false;
    mutable bool FFailed = false;
};

}  // namespace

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
