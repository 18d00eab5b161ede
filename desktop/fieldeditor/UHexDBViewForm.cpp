#include "desktop/fieldeditor/UHexDBViewForm.h"

#include "desktop/data/UFieldDataLink.h"
#include "desktop/fieldeditor/widgets/UHexView.h"

#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/data/UStatementRun.h"
#include "database/dac/UEditableQuery.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <list>
#include <set>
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
//
// A server answers a range with a query, which may take long on a large value (MariaDB
// reads the whole value for it): a block the view reaches there is read off the GUI
// thread, its rows shown as being read meanwhile, and Escape stops the read.
class TRowValueSource : public IByteSource {
public:
    TRowValueSource(TEditableQuery& dataSet, int64_t row, int field)
        : FDataSet(dataSet), FRow(row), FField(field), FSize(dataSet.CellSize(row, field)),
          FWalks(dataSet.FarRangesWalkTheValue()), FReached(FWalks ? FStride : FSize)
    {
        FStepper.setSingleShot(true);
        QObject::connect(&FStepper, &QTimer::timeout, [this] { Step(); });
        FFetcher.setSingleShot(true);
        QObject::connect(&FFetcher, &QTimer::timeout, [this] { Fetch(); });
        if (FSize > FReached) {
            FTarget = FSize;
            FStepper.start(WalkAfterOpenMs);  // the first rows are painted first
        }
    }
    ~TRowValueSource() override
    {
        *FAlive = false;
        // What the driver kept open for the next range (SQLite holds a read of the file).
        if (FDataSet.Connection)
            FDataSet.Connection->EndValueReads();
    }
    int64_t Size() const override { return FSize; }
    bool Ready(int64_t offset, int64_t count) const override
    {
        const int64_t end = std::min(FSize, offset + count);
        if (FFailed)
            return Held(offset, end);  // nothing more is read
        if (end > FReached) {
            FWanted = std::max(FWanted, end);
            FTarget = std::max(FTarget, end);
            if (!FStepper.isActive() || FStepper.interval() > 0)
                FStepper.start(0);
            return false;
        }
        if (FWalks)
            return true;  // once walked to, a block is a quick read
        bool ready = true;
        for (int64_t index = offset / BlockSize; index * BlockSize < end; ++index)
            if (!HasBlock(index) && !PieceHeld(index, offset, end)) {
                ready = false;
                if (FStopped.count(index))
                    continue;  // until the view moves
                if (std::find(FPending.begin(), FPending.end(), index) == FPending.end())
                    FPending.push_back(index);
            }
        // Only the blocks of the rows painted last are still wanted.
        while (FPending.size() > KeptBlocks)
            FPending.pop_front();
        if (!FPending.empty() && !FFetcher.isActive())
            FFetcher.start(0);
        return ready;
    }
    TWait Waiting(int64_t offset, int64_t count) const override
    {
        if (FFailed)
            return TWait::Failed;
        for (int64_t index = offset / BlockSize; index * BlockSize < std::min(FSize, offset + count); ++index)
            if (FStopped.count(index))
                return TWait::Stopped;
        return TWait::Reading;
    }
    void Resume() const override { FStopped.clear(); }
    int64_t Read(int64_t offset, int64_t count, char* out) const override
    {
        if (offset < 0 || offset >= FSize || count <= 0)
            return 0;
        count = std::min(count, FSize - offset);
        int64_t done = 0;
        while (done < count) {
            const int64_t index = (offset + done) / BlockSize;
            const int64_t at = (offset + done) % BlockSize;
            const int64_t want = std::min(count - done, BlockSize - at);
            if (!HasBlock(index) && PieceHeld(index, offset + done, offset + done + want)) {
                // The first bytes are in memory: no block is read for them.
                const std::string held = FDataSet.CellRange(FRow, FField, static_cast<uint64_t>(offset + done), static_cast<size_t>(want));
                if (static_cast<int64_t>(held.size()) < want)
                    break;
                std::memcpy(out + done, held.data(), static_cast<size_t>(want));
                done += want;
                continue;
            }
            const std::string* block = Block(index);
            if (!block)
                break;
            const int64_t n = std::min<int64_t>(want, static_cast<int64_t>(block->size()) - at);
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
    static constexpr int BusyRetryMs = 50;

    void Step()
    {
        if (FFailed || FReached >= FTarget)
            return;
        if (StatementRun::Running()) {
            FStepper.start(BusyRetryMs);  // the connection serves a call on another thread
            return;
        }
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

    void Fetch()
    {
        // The run lets timers through: a second fetch waits for this one, which takes up
        // what is asked meanwhile.
        if (FFetching)
            return;
        if (StatementRun::Running()) {
            FFetcher.start(BusyRetryMs);  // the connection serves a call on another thread
            return;
        }
        FFetching = true;
        const std::shared_ptr<bool> alive = FAlive;
        while (!FPending.empty() && !FFailed) {
            const int64_t index = FPending.back();  // the rows painted last first
            FPending.pop_back();
            if (HasBlock(index))
                continue;
            std::string bytes;
            bool stopped = false;
            try {
                TEditableQuery& dataSet = FDataSet;
                const int64_t row = FRow;
                const int field = FField;
                StatementRun::Run([&dataSet, &bytes, row, field, index] {
                    bytes = dataSet.CellRange(row, field, static_cast<uint64_t>(index * BlockSize), BlockSize);
                }, [&dataSet, &stopped] {
                    stopped = true;
                    dataSet.StopRunning();
                }, nullptr);
            } catch (const std::exception& e) {
                if (!*alive)
                    return;  // the view closed while the block was read
                if (stopped) {
                    // The user stopped this read, not the view: what was waiting is left
                    // unread until the view moves, so a lock that holds it does not catch
                    // the window again at the next paint.
                    FStopped.insert(index);
                    FStopped.insert(FPending.begin(), FPending.end());
                    FPending.clear();
                    ShowMessage(e.what());
                    break;
                }
                Fail(e.what());
            }
            if (!*alive)
                return;  // the view closed while the block was read
            if (!FFailed)
                Keep(index, std::move(bytes));
        }
        FFetching = false;
        if (FOnReady)
            FOnReady();
    }

    void Fail(const char* what) const
    {
        FFailed = true;
        ShowMessage(what);
    }

    static void ShowMessage(const char* what)
    {
        // Not from inside a paint: the message comes once the painting is over.
        QTimer::singleShot(0, [message = QStr(what)] { TGUIAgent::Get()->ShowMessage(message, QMessageBox::Critical); });
    }

    // Whether every block of [from, to) is at hand without a database read.
    bool Held(int64_t from, int64_t to) const
    {
        for (int64_t index = from / BlockSize; index * BlockSize < to; ++index)
            if (!HasBlock(index) && !PieceHeld(index, from, to))
                return false;
        return true;
    }

    // Whether the part of [from, to) in the block is in the dataset's memory.
    bool PieceHeld(int64_t index, int64_t from, int64_t to) const
    {
        const int64_t first = std::max(from, index * BlockSize);
        const int64_t last = std::min({to, (index + 1) * BlockSize, FSize});
        return first >= last ||
               FDataSet.CellRangeHeld(FRow, FField, static_cast<uint64_t>(first), static_cast<size_t>(last - first));
    }

    bool HasBlock(int64_t index) const
    {
        return std::any_of(FBlocks.begin(), FBlocks.end(), [index](const auto& b) { return b.first == index; });
    }

    const std::string* Keep(int64_t index, std::string bytes) const
    {
        FBlocks.emplace_front(index, std::move(bytes));
        if (FBlocks.size() > KeptBlocks)
            FBlocks.pop_back();
        return &FBlocks.front().second;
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
        return Keep(index, std::move(bytes));
    }

    TEditableQuery& FDataSet;
    int64_t FRow;
    int FField;
    int64_t FSize;
    bool FWalks;  // far ranges are reached by a walk (SQLite), not read off the GUI thread
    mutable std::list<std::pair<int64_t, std::string>> FBlocks;
    mutable bool FFailed = false;
    int64_t FStride = 4 << 20;  // bytes one step goes further
    int64_t FReached;           // the first bytes come at once
    mutable int64_t FTarget = 0;  // where the steps go
    mutable int64_t FWanted = 0;  // what the view waits for, 0 when nothing
    mutable QTimer FStepper;
    mutable std::deque<int64_t> FPending;  // blocks to read off the GUI thread
    mutable std::set<int64_t> FStopped;    // blocks whose read the user stopped
    mutable QTimer FFetcher;
    bool FFetching = false;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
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
