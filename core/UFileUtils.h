#pragma once
// Whole-file reads and writes shared by every layer.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/UTypes.h"

// Owns a file descriptor: closed on every path, unless Fd was taken (set to -1) first.
struct TFdCloser {
  int Fd;
  ~TFdCloser();
};

// "<what> "<file>": <reason of errno err>", the message of a failed file operation.
std::string FileErrorText(const char* what, const std::string& file, int err);

// Writes all of `bytes` to `fd`, again after an interrupted write; 0, or the errno of the
// write that failed (EIO for one that wrote nothing).
int WriteAllBytes(int fd, std::string_view bytes);

// Permission bits that keep an existing file's mode (a new file gets 0666 less the umask).
constexpr int kKeepFileMode = -1;

// Replaces the file with the bytes: they go to a uniquely named temporary file in the same
// folder (created 0600, never an existing file), are flushed to the disk, and the
// temporary file is renamed over the target, so a reader never sees a half-written file
// and a crash leaves the old or the new content, never an empty file. A link at the name
// is written through (the file it points to is replaced) or, with TLinkAtName::Replace,
// replaced itself by the new file, its target left alone. Missing folders are created
// (mode 0700). mode: permission bits for the file, or kKeepFileMode. Raises on failure and
// then leaves no temporary file behind.
enum class TLinkAtName { WriteThrough, Replace };
void WriteFileAtomically(const std::string& fileName, const std::string& bytes, int mode,
                         TLinkAtName link = TLinkAtName::WriteThrough);

// The whole file's bytes; raises with the file name and reason when it cannot be read.
std::string ReadFileBytes(const std::string& file);
// The same into `data`, whose storage is reused: a loop over many files allocates once.
void ReadFileBytes(const std::string& file, std::string& data);
// The same for a regular file (or a link to one) only: anything else raises at once, and
// so does, before a byte is read, a file larger than maxSize (0: no limit), with a message
// that names the limit (limitName).
void ReadRegularFileBytes(const std::string& file, std::string& data, int64_t maxSize,
                          const std::string& limitName);
// The same, but once the file is open and checked, `admit` is given its size and decides
// whether it is read: false leaves `data` as it was and returns false.
bool ReadRegularFileBytesIf(const std::string& file, std::string& data, int64_t maxSize,
                            const std::string& limitName, const std::function<bool(int64_t size)>& admit);
// The checks of ReadRegularFileBytes alone, for a reader of its own.
void CheckRegularFile(const std::string& file, int64_t maxSize, const std::string& limitName);

// A regular file read in pieces, so that a large one never has to be held whole. Open
// makes the checks of ReadRegularFileBytes; the size is the one it has then, and a file
// that turns out shorter or longer while it is read raises rather than being taken cut
// or padded.
class TRegularFileReader {
public:
  TRegularFileReader(const std::string& file, int64_t maxSize, const std::string& limitName);
  ~TRegularFileReader();
  TRegularFileReader(const TRegularFileReader&) = delete;
  TRegularFileReader& operator=(const TRegularFileReader&) = delete;
  int64_t Size() const { return size_; }
  int64_t Position() const { return position_; }
  // The next `count` bytes; raises when the file ends before them.
  void Read(char* out, size_t count);
  // Raises when bytes follow the ones read.
  void CheckAtEnd();

private:
  std::string file_;
  int fd_ = -1;
  int64_t size_ = 0;
  int64_t position_ = 0;
};

// The lines of a list file (one file path or condition per line), split at CR LF, LF or
// CR, each taken unchanged; empty lines are left out. Only a regular file (or a link to
// one) is read: a device, FIFO, socket or folder raises at once instead of blocking the
// run or reading without end. what names the file in messages ("list file").
TStringList ReadListFileLines(const std::string& file, const std::string& what);
