/*
 * Gives a fuzz target a scratch path of its own per tag and process, and replaces the file's
 * content on each write.
 */
#pragma once
// Writes fuzz input to a scratch file for parsers that read files.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

inline std::string FuzzScratchFile(const char* tag) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/vkfuzz-" + tag + "-" + std::to_string(getpid());
}

inline void FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) abort();
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    // write may take only part of the data, hence the loop; an error aborts, so no parser runs on
    // a truncated input.
    if (n <= 0) abort();
    done += static_cast<size_t>(n);
  }
  close(fd);
}
