#pragma once
// Line counts of text files far larger than memory.

#include <cstddef>
#include <cstdint>
#include <string>

struct TCountLineResult {
  int64_t Count = 0;
  bool Estimated = false;  // Count was extrapolated from the first EstimateLimit bytes
};

class TTxtFileLineCounter {
public:
  explicit TTxtFileLineCounter(const std::string& fileName) : FileName(fileName) {}

  // UTF-16 files (by DetectFileEncoding) count their line-feed code units over the whole
  // file; every other file counts LF bytes, over the first EstimateLimit bytes only when it
  // is larger, and then scales the count to the file size (above 1000 to whole thousands).
  // A last line without line feed counts. A file that cannot be opened raises.
  TCountLineResult CountLines() const;
  static TCountLineResult CountFile(const std::string& fileName);

  std::string FileName;
  // 0 counts every byte of every file exactly.
  int64_t EstimateLimit = 256 * 1024 * 1024;
};

TCountLineResult CountFileLines(const std::string& file);

// Occurrences of the byte c in data (vectorised).
int64_t CountByte(const char* data, size_t size, char c);
