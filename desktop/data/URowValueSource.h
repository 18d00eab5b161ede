#pragma once
#include <QTimer>

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "desktop/data/UByteSource.h"

class TEditableQuery;
class TEditField;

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
    TRowValueSource(TEditableQuery& dataSet, int64_t row, int field);
    ~TRowValueSource() override;
    int64_t Size() const override { return FSize; }
    bool Ready(int64_t offset, int64_t count) const override;
    TWait Waiting(int64_t offset, int64_t count) const override;
    void Resume() const override { FStopped.clear(); }
    int64_t Read(int64_t offset, int64_t count, char* out) const override;

private:
    static constexpr int64_t BlockSize = 64 * 1024;
    static constexpr size_t KeptBlocks = 8;  // a screen or two either way
    static constexpr int64_t StepMs = 15;
    static constexpr int WalkAfterOpenMs = 100;

    void Step();
    void Fetch();
    void Fail(const char* what) const;
    static void ShowMessage(const char* what);

    // Whether every block of [from, to) is at hand without a database read.
    bool Held(int64_t from, int64_t to) const;

    // Whether the part of [from, to) in the block is in the dataset's memory.
    bool PieceHeld(int64_t index, int64_t from, int64_t to) const;
    bool HasBlock(int64_t index) const;
    const std::string* Keep(int64_t index, std::string bytes) const;
    const std::string* Block(int64_t index) const;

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

// The value of the field being edited, read from the edit a part at a time: the view
// keeps no copy of its own of a value loaded from a file.
class TEditedValueSource : public IByteSource {
public:
    explicit TEditedValueSource(const TEditField& field);
    int64_t Size() const override { return FSize; }
    int64_t Read(int64_t offset, int64_t count, char* out) const override;

private:
    const TEditField& FField;
    int64_t FSize;
};
