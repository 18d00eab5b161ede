#include "core/UFileReadAhead.h"

#include <algorithm>
#include <utility>

#include "core/UFileUtils.h"

TFileReadAhead::TFileReadAhead(const std::vector<std::string>& files, size_t count, int64_t maxSize,
                               std::string limitName, int64_t budget, size_t maxFiles)
    : Files(files), Count(std::min(count, files.size())), MaxSize(maxSize), LimitName(std::move(limitName)),
      Budget(budget), MaxFiles(maxFiles < 1 ? 1 : maxFiles) {
  Reader = std::thread([this] { ReadLoop(); });
}

TFileReadAhead::~TFileReadAhead() {
  {
    std::lock_guard<std::mutex> hold(Lock);
    Stopping = true;
  }
  ForReader.notify_all();
  Reader.join();
}

void TFileReadAhead::Recycle(std::string&& data) {
  // Storage is kept up to the budget, so a run of files allocates nothing. It keeps its
  // size too: growing a string writes zeros over all it adds, which for a large file costs
  // a pass over its bytes.
  if (Spare.size() < MaxFiles && SpareBytes + static_cast<int64_t>(data.capacity()) <= Budget) {
    SpareBytes += static_cast<int64_t>(data.capacity());
    Spare.push_back(std::move(data));
  }
}

void TFileReadAhead::ReadLoop() {
  for (size_t i = 0; i < Count; ++i) {
    TSlot slot;
    slot.Index = i;
    {
      std::unique_lock<std::mutex> hold(Lock);
      if (Ready.size() >= MaxFiles) {
        ReaderWants = -1;
        ReaderWaiting = true;
        ForReader.wait(hold, [&] { return ReaderMayGo(); });
        ReaderWaiting = false;
      }
      if (Stopping) return;
      if (!Spare.empty()) {
        slot.Data = std::move(Spare.back());
        Spare.pop_back();
        SpareBytes -= static_cast<int64_t>(slot.Data.capacity());
      }
    }
    // Waits, with the file open, until its bytes fit beside those not yet taken.
    auto admit = [&](int64_t size) {
      if (size >= Budget) return false;
      std::unique_lock<std::mutex> hold(Lock);
      ReaderWants = size;
      if (!ReaderMayGo()) {
        ReaderWaiting = true;
        ForReader.wait(hold, [&] { return ReaderMayGo(); });
        ReaderWaiting = false;
      }
      return !Stopping;
    };
    try {
      slot.Read = ReadRegularFileBytesIf(Files[i], slot.Data, MaxSize, LimitName, admit);
    } catch (...) {
      slot.Error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> hold(Lock);
      if (Stopping) return;
      if (slot.Read) Held += static_cast<int64_t>(slot.Data.size());
      Ready.push_back(std::move(slot));
      if (!TakerWaiting) continue;
    }
    ForTaker.notify_one();
  }
  {
    std::lock_guard<std::mutex> hold(Lock);
    Finished = true;
  }
  ForTaker.notify_one();
}

bool TFileReadAhead::Take(size_t index, std::string& data) {
  if (index >= Count) return false;
  TSlot slot;
  {
    std::unique_lock<std::mutex> hold(Lock);
    for (;;) {
      if (Ready.empty() && !Finished) {
        TakerWaiting = true;
        ForTaker.wait(hold, [&] { return !Ready.empty() || Finished; });
        TakerWaiting = false;
      }
      if (Ready.empty()) return false;
      slot = std::move(Ready.front());
      Ready.pop_front();
      if (slot.Read) Held -= static_cast<int64_t>(slot.Data.size());
      if (ReaderWaiting && ReaderMayGo()) ForReader.notify_one();
      if (slot.Index >= index) break;
      Recycle(std::move(slot.Data));  // a file the caller passed over
    }
    if (slot.Index > index) {
      // Never read ahead: the caller reads it. Put back what is ahead of it.
      if (slot.Read) Held += static_cast<int64_t>(slot.Data.size());
      Ready.push_front(std::move(slot));
      return false;
    }
    if (slot.Read) {
      data.swap(slot.Data);
      Recycle(std::move(slot.Data));
    }
  }
  if (slot.Error) std::rethrow_exception(slot.Error);
  return slot.Read;
}
