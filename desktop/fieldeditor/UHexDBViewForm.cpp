#include "desktop/fieldeditor/UHexDBViewForm.h"

#include "desktop/data/UFieldDataLink.h"
#include "desktop/fieldeditor/widgets/UHexView.h"

#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "database/dac/UEditableQuery.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <list>
#include <utility>

namespace {

// The value of a stored row, read a block at a time as the view reaches it: the first
// bytes come from the dataset's memory, any other block from the database by the row's key
// (only that range of the value), so a value of hundreds of megabytes opens and jumps to
// its end at once and is never held whole.
//
// Reaching far into a value may still take long once: SQLite finds an offset by walking
// the value's chain of pages (about 100 ms to the end of 200 MB), and remembers the walk
// while the driver keeps the value open. So a range beyond what has been reached is made
// ready in steps of about 15 ms between events, each reading one byte further on; the
// window answers and Escape works meanwhile, and the rows show as being read. There the
// walk to the end also starts by itself a moment after the view opens, so that a jump
// made once the view is open is painted at once.
class TRowValueSource : public IByteSource {
public:
    TRowValueSource(TEditableQuery& dataSet, int64_t row, int field)
        : FDataSet(dataSet), FRow(row), FField(field), FSize(dataSet.CellSize(row, field))
    {
        FStepper.setSingleShot(true);
        QObject::connect(&FStepper, &QTimer::timeout, [this] { Step(); });
        if (dataSet.FarRangesWalkTheValue() && FSize > FReached) {
            FTarget = FSize;
            FStepper.start(WalkAfterOpenMs);  // the first rows are painted first
        }
    }
    ~TRowValueSource() override
    {
        // What the driver kept open for the next range (SQLite holds a read of the file).
        if (FDataSet.Connection)
            FDataSet.Connection->EndValueReads();
    }
    int64_t Size() const override { return FSize; }
    bool Ready(int64_t offset, int64_t count) const override
    {
        const int64_t end = std::min(FSize, offset + count);
        if (FFailed || end <= FReached)
            return true;
        FWanted = std::max(FWanted, end);
        FTarget = std::max(FTarget, end);
        if (!FStepper.isActive() || FStepper.interval() > 0)
            FStepper.start(0);
        return false;
    }
    int64_t Read(int64_t offset, int64_t count, char* out) const override
    {
        if (offset < 0 || offset >= FSize || count <= 0)
            return 0;
        count = std::min(count, FSize - offset);
        int64_t done = 0;
        while (done < count) {
            const std::string* block = Block((offset + done) / BlockSize);
            if (!block)
                break;
            const int64_t at = (offset + done) % BlockSize;
            const int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(block->size()) - at);
            if (n <= 0)
                break;
            std::memcpy(out + done, block->data() + at, static_cast<size_t>(n));
            done += n;
        }
        return done;
    }

private:
    static constexpr int64_t BlockSize = 64 * 1024;
    static constexpr size_t KeptBlocks = 8;  // a screen or two either way
    static constexpr int64_t StepMs = 15;
    static constexpr int WalkAfterOpenMs = 100;

    void Step()
    {
        if (FFailed || FReached >= FTarget)
            return;
        const int64_t to = std::min(FTarget, FReached + FStride);
        QElapsedTimer clock;
        clock.start();
        try {
            FDataSet.CellRange(FRow, FField, static_cast<uint64_t>(to - 1), 1);
        } catch (const std::exception& e) {
            Fail(e.what());
        }
        // The next step is sized by this one's pace.
        const int64_t ms = std::max<int64_t>(1, clock.elapsed());
        FStride = std::clamp<int64_t>(FStride * StepMs / ms, 1 << 20, int64_t(1) << 30);
        FReached = to;
        if (FReached < FTarget && !FFailed)
            FStepper.start(0);
        // The rows the view waits for are painted as soon as they are reached, not once the
        // walk has gone on to the end.
        if (FWanted > 0 && (FReached >= FWanted || FFailed)) {
            FWanted = 0;
            if (FOnReady)
                FOnReady();
        }
    }

    void Fail(const char* what) const
    {
        // Not from inside a paint: the message comes once the painting is over.
        FFailed = true;
        QTimer::singleShot(0, [message = QStr(what)] { TGUIAgent::Get()->ShowMessage(message, QMessageBox::Critical); });
    }

    const std::string* Block(int64_t index) const
    {
        for (auto it = FBlocks.begin(); it != FBlocks.end(); ++it)
            if (it->first == index) {
                FBlocks.splice(FBlocks.begin(), FBlocks, it);  // most recent first
                return &FBlocks.front().second;
            }
        if (FFailed)
            return nullptr;
        std::string bytes;
        try {
            bytes = FDataSet.CellRange(FRow, FField, static_cast<uint64_t>(index * BlockSize), BlockSize);
        } catch (const std::exception& e) {
            Fail(e.what());
            return nullptr;
        }
        FBlocks.emplace_front(index, std::move(bytes));
        if (FBlocks.size() > KeptBlocks)
            FBlocks.pop_back();
        return &FBlocks.front().second;
    }

    TEditableQuery& FDataSet;
    int64_t FRow;
    int FField;
    int64_t FSize;
    mutable std::list<std::pair<int64_t, std::string>> FBlocks;
    mutable bool FFailed = false;
    int64_t FStride = 4 << 20;   // bytes one step goes further
    int64_t FReached = FStride;  // the first bytes come at once
    mutable int64_t FTarget = 0;  // where the steps go
    mutable int64_t FWanted = 0;  // what the view waits for, 0 when nothing
    mutable QTimer FStepper;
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
