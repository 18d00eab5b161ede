#include "desktop/data/URowValueSource.h"

#include "database/dac/UEditableQuery.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/data/UDatabaseCall.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>

TRowValueSource::TRowValueSource(TEditableQuery& dataSet, int64_t row, int field)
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

TRowValueSource::~TRowValueSource()
{
    *FAlive = false;
    // What the driver kept open for the next range (SQLite holds a read of the file).
    if (FDataSet.Connection)
        FDataSet.Connection->EndValueReads();
}

bool TRowValueSource::Ready(int64_t offset, int64_t count) const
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

IByteSource::TWait TRowValueSource::Waiting(int64_t offset, int64_t count) const
{
    if (FFailed)
        return TWait::Failed;
    for (int64_t index = offset / BlockSize; index * BlockSize < std::min(FSize, offset + count); ++index)
        if (FStopped.count(index))
            return TWait::Stopped;
    return TWait::Reading;
}

int64_t TRowValueSource::Read(int64_t offset, int64_t count, char* out) const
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

void TRowValueSource::Step()
{
    if (FFailed || FReached >= FTarget)
        return;
    if (DatabaseCall::Busy()) {
        // The connection serves a call on another thread: after it.
        DatabaseCall::WhenIdle(&FStepper, [this] { Step(); });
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

void TRowValueSource::Fetch()
{
    // The run lets timers through: a second fetch waits for this one, which takes up
    // what is asked meanwhile.
    if (FFetching)
        return;
    if (DatabaseCall::Busy()) {
        DatabaseCall::WhenIdle(&FFetcher, [this] { Fetch(); });  // after the call under way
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
            DatabaseCall::TCall call;
            call.Cancel = [&dataSet, &stopped] {
                stopped = true;
                dataSet.StopRunning();
            };
            DatabaseCall::Run([&dataSet, &bytes, row, field, index] {
                bytes = dataSet.CellRange(row, field, static_cast<uint64_t>(index * BlockSize), BlockSize);
            }, call);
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

void TRowValueSource::Fail(const char* what) const
{
    FFailed = true;
    ShowMessage(what);
}

void TRowValueSource::ShowMessage(const char* what)
{
    // Not from inside a paint: the message comes once the painting is over.
    QTimer::singleShot(0, [message = QStr(what)] { TGUIAgent::Get()->ShowMessage(message, QMessageBox::Critical); });
}

bool TRowValueSource::Held(int64_t from, int64_t to) const
{
    for (int64_t index = from / BlockSize; index * BlockSize < to; ++index)
        if (!HasBlock(index) && !PieceHeld(index, from, to))
            return false;
    return true;
}

bool TRowValueSource::PieceHeld(int64_t index, int64_t from, int64_t to) const
{
    const int64_t first = std::max(from, index * BlockSize);
    const int64_t last = std::min({to, (index + 1) * BlockSize, FSize});
    return first >= last ||
           FDataSet.CellRangeHeld(FRow, FField, static_cast<uint64_t>(first), static_cast<size_t>(last - first));
}

bool TRowValueSource::HasBlock(int64_t index) const
{
    return std::any_of(FBlocks.begin(), FBlocks.end(), [index](const auto& b) { return b.first == index; });
}

const std::string* TRowValueSource::Keep(int64_t index, std::string bytes) const
{
    FBlocks.emplace_front(index, std::move(bytes));
    if (FBlocks.size() > KeptBlocks)
        FBlocks.pop_back();
    return &FBlocks.front().second;
}

const std::string* TRowValueSource::Block(int64_t index) const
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

TEditedValueSource::TEditedValueSource(const TEditField& field) : FField(field), FSize(field.DataSize()) {}

int64_t TEditedValueSource::Read(int64_t offset, int64_t count, char* out) const
{
    if (offset < 0 || offset >= FSize || count <= 0)
        return 0;
    const std::string part = FField.Range(static_cast<uint64_t>(offset), static_cast<size_t>(count));
    std::memcpy(out, part.data(), part.size());
    return static_cast<int64_t>(part.size());
}
