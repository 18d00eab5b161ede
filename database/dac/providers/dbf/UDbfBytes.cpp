/*
 * Wraps POSIX file calls for the DBF code so that a failed open, read or write becomes an
 * EDatabaseError naming the file. Reads and writes carry their own offset and leave the
 * descriptor's file position alone. FileSize is the exception: it answers 0 instead of raising.
 */
#include "database/dac/providers/dbf/UDbfBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "core/UFileUtils.h"
#include "database/dac/UUniDAC.h"

namespace vkdbf {

void Fail(const std::string& message) { throw EDatabaseError(message, "DBF"); }

void WriteNewFile(const std::string& path, const std::string& bytes) {
  try {
    WriteFileAtomically(path, bytes, kKeepFileMode);
  } catch (const EDatabaseError&) {
    // Passed on unchanged, so its code and state survive; other exceptions keep only their text.
    throw;
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

int OpenOrFail(const std::string& path, bool writable) {
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) Fail(fmt::format("Cannot open {}: {}", path, std::strerror(errno)));
  return fd;
}

uint64_t FileSize(int fd) {
  struct stat st{};
  if (fstat(fd, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

void PReadAll(int fd, char* buf, size_t size, uint64_t offset, const std::string& path) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, buf + done, size - done, static_cast<off_t>(offset + done));
    // A signal came before any byte was moved, so the same remainder is asked for again.
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes means end of file, for which errno is not set.
    if (n <= 0) Fail(fmt::format("Cannot read {}: {}", path, n < 0 ? std::strerror(errno) : "unexpected end of file"));
    done += static_cast<size_t>(n);
  }
}

void PWriteAll(int fd, const char* buf, size_t size, uint64_t offset, const std::string& path) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd, buf + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(fmt::format("Cannot write {}: {}", path, std::strerror(errno)));
    done += static_cast<size_t>(n);
  }
}

}  // namespace vkdbf
