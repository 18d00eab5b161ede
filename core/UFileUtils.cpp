/*
 * Reads files whole, in pieces or as lists of lines, and replaces them by way of a temporary file.
 * The whole-file readers open a descriptor, ask fstat about it and hand both to one read loop,
 * which sizes its buffer from that answer. Where only a regular file will do, the check sits
 * between those two steps and uses the same descriptor, so the file checked is the file read.
 * TRegularFileReader keeps its descriptor open instead: its owner takes the pieces in order and
 * makes the end check last.
 */
#include "core/UFileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "core/UException.h"
#include "core/USysUtils.h"

TFdCloser::~TFdCloser() {
  if (Fd >= 0) ::close(Fd);
}

std::string FileErrorText(const char* what, const std::string& file, int err) {
  return fmt::format("{} \"{}\": {}", what, file, std::strerror(err));
}

namespace {

// Reads fd to its end into data. A regular file is read in place at the size it has now;
// anything else (a pipe, a file whose size the system does not know) in blocks to its end.
void ReadAll(int fd, const struct stat& st, const std::string& file, std::string& data) {
  bool sized = S_ISREG(st.st_mode) && st.st_size > 0;
  // The block case starts with the storage data already has, at least 65536 bytes, and doubles it
  // when full. A pipe of 100000 bytes read into a new string fills 65536, grows to 131072 and is
  // cut to 100000 at the end.
  data.resize(sized ? static_cast<size_t>(st.st_size) : std::max(data.capacity(), size_t{1} << 16));
  size_t used = 0;
  for (;;) {
    if (used == data.size()) {
      // A full buffer ends a sized read without one more call, so bytes appended after fstat are
      // not taken.
      if (sized) break;
      data.resize(data.size() * 2);
    }
    ssize_t n = ::read(fd, data.data() + used, data.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      data.clear();
      throw Exception(FileErrorText("Unable to read file", file, errno));
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  // A file that shrank after fstat ends early; the zero bytes resize put in the rest must not pass
  // for content.
  data.resize(used);
}

}  // namespace

// write may take only part of what it is offered, so each round goes on from done.
int WriteAllBytes(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of nothing sets no errno, and trying it again could go on without end, so it counts
    // as EIO.
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

void WriteFileAtomically(const std::string& fileNameIn, const std::string& bytes, int mode, TLinkAtName link) {
  std::string fileName = fileNameIn;
  struct stat lst;
  const bool isLink = ::lstat(fileName.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
  if (isLink && link == TLinkAtName::WriteThrough) {
    // realpath allocates its result when given a null buffer, which is why it is freed here.
    if (char* real = ::realpath(fileName.c_str(), nullptr)) {
      fileName = real;
      ::free(real);
    }
  }
  // The folder is taken after the link is resolved, so the temporary file lies beside the real
  // target and the rename stays within one folder.
  std::string folder = ExtractFilePath(fileName);
  if (!folder.empty()) ForceDirectories(folder);
  int targetMode = mode;
  if (targetMode == kKeepFileMode) {
    struct stat st;
    // stat follows links. When the link itself is to be replaced, that would give the mode of a
    // file that is left alone, so the new file gets the default mode instead.
    if (!(isLink && link == TLinkAtName::Replace) && ::stat(fileName.c_str(), &st) == 0) {
      targetMode = st.st_mode & 07777;
    } else {
      // The umask can only be read by setting it, so it is set to 0 and put back at once. With a
      // umask of 022 the mode becomes 0666 & ~022 = 0644.
      mode_t um = ::umask(0);
      ::umask(um);
      targetMode = 0666 & ~um;
    }
  }
  std::string tmp = fileName + ".tmp-XXXXXX";
  int fd = ::mkstemp(tmp.data());  // created 0600, so a secret is never readable on the way
  if (fd < 0) throw Exception("Cannot write file \"" + fileName + "\": " + std::strerror(errno));
  auto fail = [&](const char* what) {
    // errno is saved first because close and unlink may overwrite it before the message is built.
    int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    throw Exception("Cannot " + std::string(what) + " file \"" + fileName + "\": " + std::strerror(err));
  };
  if (int err = WriteAllBytes(fd, bytes); err != 0) {
    // WriteAllBytes returns its error, while fail takes it from errno.
    errno = err;
    fail("write");
  }
  // fchmod is not subject to the umask, so the file gets exactly targetMode. It comes after the
  // write, so the content is complete before the mode can let others read it.
  if (::fchmod(fd, static_cast<mode_t>(targetMode)) != 0) fail("set the mode of");
  // The data reaches the disk before the name does: without it a crash soon after the
  // rename can leave an empty file where the old one was.
  if (::fsync(fd) != 0) fail("write");
  if (::close(fd) != 0) {
    // fail is not used from here on, since it would close the descriptor a second time.
    int err = errno;
    ::unlink(tmp.c_str());
    throw Exception("Cannot write file \"" + fileName + "\": " + std::strerror(err));
  }
  if (::rename(tmp.c_str(), fileName.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    throw Exception("Cannot replace file \"" + fileName + "\": " + std::strerror(err));
  }
}

void ReadFileBytes(const std::string& file, std::string& data) {
  TFdCloser f{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.Fd < 0) throw Exception(FileErrorText("Unable to open file", file, errno));
  struct stat st{};
  // Without fstat's answer the mode is set to 0, which is no regular file, so ReadAll goes by
  // blocks and needs no size.
  if (::fstat(f.Fd, &st) != 0) st.st_mode = 0;
  ReadAll(f.Fd, st, file, data);
}

namespace {
// A maxSize of 0 or less sets no limit, and a file of exactly maxSize bytes passes.
void CheckRegular(const std::string& file, const struct stat& st, int64_t maxSize, const std::string& limitName) {
  if (!S_ISREG(st.st_mode)) throw Exception(fmt::format("\"{}\" is not a regular file.", file));
  if (maxSize > 0 && st.st_size > maxSize)
    throw Exception(fmt::format("The file has {} bytes, more than {} allows ({} bytes); it was not read.",
                                static_cast<int64_t>(st.st_size), limitName, maxSize));
}
}  // namespace

// This looks the file up by name, so the answer holds only for that moment; a reader that opens
// the file later has to check its own descriptor.
void CheckRegularFile(const std::string& file, int64_t maxSize, const std::string& limitName) {
  struct stat st{};
  if (::stat(file.c_str(), &st) != 0) throw Exception(FileErrorText("Unable to open file", file, errno));
  CheckRegular(file, st, maxSize, limitName);
}

bool ReadRegularFileBytesIf(const std::string& file, std::string& data, int64_t maxSize,
                            const std::string& limitName, const std::function<bool(int64_t size)>& admit) {
  // Opened without waiting: a FIFO put in place of the file must not block the run.
  TFdCloser f{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (f.Fd < 0) throw Exception(FileErrorText("Unable to open file", file, errno));
  struct stat st{};
  if (::fstat(f.Fd, &st) != 0) throw Exception(FileErrorText("Unable to read file", file, errno));
  CheckRegular(file, st, maxSize, limitName);
  // The file stays open while admit runs, and data is not touched until it agrees. An empty
  // function admits every file that passed the check.
  if (admit && !admit(static_cast<int64_t>(st.st_size))) return false;
  ReadAll(f.Fd, st, file, data);
  return true;
}

void ReadRegularFileBytes(const std::string& file, std::string& data, int64_t maxSize,
                          const std::string& limitName) {
  ReadRegularFileBytesIf(file, data, maxSize, limitName, {});
}

// The descriptor stays with f until every check has passed: a constructor that throws runs no
// destructor of its own class, so fd_ would not be closed.
TRegularFileReader::TRegularFileReader(const std::string& file, int64_t maxSize, const std::string& limitName)
    : file_(file) {
  TFdCloser f{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (f.Fd < 0) throw Exception(FileErrorText("Unable to open file", file, errno));
  struct stat st{};
  if (::fstat(f.Fd, &st) != 0) throw Exception(FileErrorText("Unable to read file", file, errno));
  CheckRegular(file, st, maxSize, limitName);
  size_ = st.st_size;
  fd_ = f.Fd;
  // Ownership has moved to fd_; -1 keeps f from closing it on return.
  f.Fd = -1;
}

TRegularFileReader::~TRegularFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

// Loops because one read may return less than asked. position_ moves with each part, so after a
// failure it still tells how many bytes were taken.
void TRegularFileReader::Read(char* out, size_t count) {
  while (count > 0) {
    ssize_t n = ::read(fd_, out, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Exception(FileErrorText("Unable to read file", file_, errno));
    }
    if (n == 0)
      throw Exception(fmt::format("The file \"{}\" became shorter while it was read.", file_));
    out += n;
    count -= static_cast<size_t>(n);
    position_ += n;
  }
}

// Tries to read one more byte instead of comparing sizes, which also finds bytes added after
// opening. Call it after Size() bytes have been read, since bytes not yet read would raise the
// same message.
void TRegularFileReader::CheckAtEnd() {
  char extra;
  ssize_t n;
  do n = ::read(fd_, &extra, 1);
  while (n < 0 && errno == EINTR);
  if (n < 0) throw Exception(FileErrorText("Unable to read file", file_, errno));
  if (n > 0) throw Exception(fmt::format("The file \"{}\" grew while it was read.", file_));
}

std::string ReadFileBytes(const std::string& file) {
  std::string data;
  ReadFileBytes(file, data);
  return data;
}

TStringList ReadListFileLines(const std::string& file, const std::string& what) {
  // Opened without waiting: opening a FIFO that no one writes to would block here.
  TFdCloser f{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (f.Fd < 0) throw Exception(FileErrorText(("Unable to open " + what).c_str(), file, errno));
  struct stat st{};
  if (::fstat(f.Fd, &st) != 0) throw Exception(FileErrorText(("Unable to read " + what).c_str(), file, errno));
  if (!S_ISREG(st.st_mode)) {
    const char* kind = S_ISDIR(st.st_mode)                         ? "a folder"
                       : S_ISFIFO(st.st_mode)                      ? "a FIFO"
                       : S_ISSOCK(st.st_mode)                      ? "a socket"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                    : "not a regular file";
    throw Exception(fmt::format("The {} \"{}\" is {}; only a regular file is read.", what, file, kind));
  }
  std::string bytes;
  ReadAll(f.Fd, st, file, bytes);
  TStringList lines;
  size_t start = 0;
  // For "a\r\n\nb" the first break is at 1, giving "a", and the LF at 2 is skipped as part of it.
  // The LF at 3 ends an empty line, which is dropped, and "b" runs to the end of the text.
  while (start < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    if (end > start) lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
    if (end < bytes.size() && bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
  }
  return lines;
}
