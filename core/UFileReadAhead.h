#pragma once
// Reads regular files whole, in the order of a list, on a thread of its own a few files
// ahead of their use, so the reading overlaps what the caller does with each file. What is
// held ahead stays within a byte budget; a file of the budget's size or more is left to
// the caller, who reads it as it would without this (in pieces, for one).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TFileReadAhead {
public:
  // Reads files[0, count) as ReadRegularFileBytes would, with its checks and messages.
  // `files` is borrowed and must not change while this lives.
  TFileReadAhead(const std::vector<std::string>& files, size_t count, int64_t maxSize, std::string limitName,
                 int64_t budget, size_t maxFiles = 64);
  ~TFileReadAhead();
  TFileReadAhead(const TFileReadAhead&) = delete;
  TFileReadAhead& operator=(const TFileReadAhead&) = delete;

  // The bytes of files[index] into `data`, whose former storage is kept for a later file;
  // raises what reading it raised. False when the file is left to the caller. Each call
  // names a later file than the call before; files passed over are let go.
  bool Take(size_t index, std::string& data);

private:
  struct TSlot {
    size_t Index = 0;
    bool Read = false;
    std::string Data;
    std::exception_ptr Error;
  };
  void ReadLoop();
  // Under the lock: whether the reader, waiting, may go on. It waits for room until half
  // the slots are free again, so that each file taken does not wake it for one more.
  bool ReaderMayGo() const {
    return Stopping || (ReaderWants < 0 ? Ready.size() <= MaxFiles / 2 : Ready.empty() || Held + ReaderWants <= Budget);
  }
  // Under the lock: the slot's storage goes back for later files, unless it is large.
  void Recycle(std::string&& data);

  const std::vector<std::string>& Files;
  const size_t Count;
  const int64_t MaxSize;
  const std::string LimitName;
  const int64_t Budget;
  const size_t MaxFiles;

  std::mutex Lock;
  std::condition_variable ForReader, ForTaker;
  std::deque<TSlot> Ready;
  std::vector<std::string> Spare;
  int64_t Held = 0;  // bytes in Ready
  int64_t SpareBytes = 0;
  bool Stopping = false;
  bool ReaderWaiting = false, TakerWaiting = false;
  int64_t ReaderWants = -1;  // -1: a slot; else the bytes of the file it holds open
  bool Finished = false;  // the reader has passed the last file
  std::thread Reader;
};
