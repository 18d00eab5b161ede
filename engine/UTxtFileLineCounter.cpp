/*
 * Counts the lines of a text file without loading it whole. CountLines asks DetectFileEncoding for
 * the encoding and picks one of two readers: UTF-16 files are scanned in full for two-byte line
 * feeds, other files for LF bytes through CountByte. The byte reader stops at EstimateLimit when
 * the file is larger and scales its count up by the size ratio. Both readers remember the last
 * bytes read, so that an unfinished last line is counted too.
 */
#include "engine/UTxtFileLineCounter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "core/UException.h"
#include "engine/UTextEncoding.h"

namespace {

constexpr size_t kByteBlock = 4 * 1024 * 1024;
// Must stay even: the UTF-16 scan steps in pairs from the start of each block, so an odd block
// would split a code unit.
constexpr size_t kUtf16Block = 64 * 1024 * 1024;

// Closes the descriptor on every way out, including the exceptions thrown while reading; a failed
// open (-1) is left alone.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads up to size bytes, retrying short reads; returns the count read (0 at the end).
size_t ReadFull(int fd, char* buf, size_t size, const std::string& file) {
  // A result below size therefore means end of file, which CountUtf16Lines uses to stop without
  // another read.
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, buf + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Exception(fmt::format("Unable to read file \"{}\": {}", file, std::strerror(errno)));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

TCountLineResult CountUtf16Lines(const std::string& file, unsigned char b0, unsigned char b1) {
  TCountLineResult result;
  Fd f{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return result;
  posix_fadvise(f.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // No bigger buffer than the file needs (a read that fills it is followed by another).
  struct stat st;
  size_t block = kUtf16Block;
  // Two spare bytes, rounded down to even, keep the buffer larger than the file, so one short read
  // ends the loop: 5 bytes give (5 + 2) & ~1 = 6.
  if (::fstat(f.fd, &st) == 0 && st.st_size + 2 < static_cast<off_t>(block)) block = (static_cast<size_t>(st.st_size) + 2) & ~size_t(1);
  std::unique_ptr<char[]> buf(new char[block]);
  unsigned char last2[2] = {0, 0};
  int64_t total = 0;
  unsigned char first2[2] = {0, 0};
  for (;;) {
    size_t n = ReadFull(f.fd, buf.get(), block, file);
    if (n == 0) break;
    auto p = reinterpret_cast<const unsigned char*>(buf.get());
    // Only pairs at even offsets are compared, so a 0x0A byte inside another character (U+010A is
    // 0A 01 in little endian) is no line feed.
    for (size_t i = 0; i + 1 < n; i += 2) result.Count += (p[i] == b0 && p[i + 1] == b1);
    if (total == 0 && n >= 2) std::memcpy(first2, p, 2);
    if (n >= 2) {
      last2[0] = p[n - 2];
      last2[1] = p[n - 1];
    } else {
      last2[0] = last2[1];
      last2[1] = p[0];
    }
    total += static_cast<int64_t>(n);
    if (n < block) break;
  }
  // A last line without line feed counts, but a byte-order mark alone is no line.
  bool onlyMark = total == 2 && ((first2[0] == 0xFF && first2[1] == 0xFE) || (first2[0] == 0xFE && first2[1] == 0xFF));
  if (total > 1 && !(last2[0] == b0 && last2[1] == b1) && !onlyMark) ++result.Count;
  return result;
}

TCountLineResult CountByteLines(const std::string& file, int64_t estimateLimit) {
  TCountLineResult result;
  Fd f{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) throw Exception(fmt::format("Unable to open file \"{}\": {}", file, std::strerror(errno)));
  struct stat st;
  if (::fstat(f.fd, &st) != 0) throw Exception(fmt::format("Unable to read file \"{}\": {}", file, std::strerror(errno)));
  int64_t size = st.st_size;
  int64_t limit = size;
  if (estimateLimit > 0 && size > estimateLimit) {
    result.Estimated = true;
    limit = estimateLimit;
  }
  posix_fadvise(f.fd, 0, limit, POSIX_FADV_SEQUENTIAL);
  // The lower bound of 1 keeps the buffer valid for an empty file, whose loop never runs and whose
  // count stays 0.
  const size_t block = static_cast<size_t>(std::clamp<int64_t>(limit, 1, static_cast<int64_t>(kByteBlock)));
  std::unique_ptr<char[]> buf(new char[block]);
  int64_t pos = 0;
  size_t lastRead = 0;
  unsigned char last = 0, prev = 0;
  while (pos < limit) {
    size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block), limit - pos));
    size_t n = ReadFull(f.fd, buf.get(), want, file);
    if (n == 0) break;
    result.Count += CountByte(buf.get(), n, '\n');
    lastRead = n;
    last = static_cast<unsigned char>(buf[n - 1]);
    if (n > 1) prev = static_cast<unsigned char>(buf[n - 2]);
    pos += static_cast<int64_t>(n);
  }
  if (result.Estimated) {
    // With a limit of 256 MiB, 3,000,001 line feeds in a 1 GiB file scale by 4 to 12,000,004 and
    // are reported as 12,000,000.
    double scaled = static_cast<double>(result.Count) * (static_cast<double>(size) / static_cast<double>(limit));
    // nearbyint rounds halves to even under the default rounding mode.
    result.Count = scaled > 1000 ? static_cast<int64_t>(std::nearbyint(scaled / 1000)) * 1000
                                 : static_cast<int64_t>(std::nearbyint(scaled));
    if (result.Count == 0 && size > 0) result.Count = 1;
  } else if (lastRead == 1) {
    if (last != '\n' && last != 0) ++result.Count;
  } else if (lastRead > 1) {
    // "a\nb" has one LF and an open last line, so 2; "a\n" stays 1, and so does "a\n" followed by
    // a single zero byte.
    if (last != '\n' && !(prev == '\n' && last == 0)) ++result.Count;
    if (result.Count == 0 && size > 0) result.Count = 1;
  }
  return result;
}

}  // namespace

int64_t CountByte(const char* data, size_t size, char c) {
  int64_t total = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi8(c);
  const __m128i zero = _mm_setzero_si128();
  while (size - i >= 64) {
    // Byte counters of one lane hold at most 255 before they are summed up.
    size_t rounds = std::min<size_t>((size - i) / 64, 255);
    __m128i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
    for (size_t r = 0; r < rounds; ++r, i += 64) {
      const __m128i* p = reinterpret_cast<const __m128i*>(data + i);
      // A match compares to 0xFF, which is -1, so subtracting it adds 1 to that byte's counter.
      acc0 = _mm_sub_epi8(acc0, _mm_cmpeq_epi8(_mm_loadu_si128(p), needle));
      acc1 = _mm_sub_epi8(acc1, _mm_cmpeq_epi8(_mm_loadu_si128(p + 1), needle));
      acc2 = _mm_sub_epi8(acc2, _mm_cmpeq_epi8(_mm_loadu_si128(p + 2), needle));
      acc3 = _mm_sub_epi8(acc3, _mm_cmpeq_epi8(_mm_loadu_si128(p + 3), needle));
    }
    __m128i sum = _mm_add_epi64(_mm_add_epi64(_mm_sad_epu8(acc0, zero), _mm_sad_epu8(acc1, zero)),
                                _mm_add_epi64(_mm_sad_epu8(acc2, zero), _mm_sad_epu8(acc3, zero)));
    // The sums sit in two 64-bit halves; the unpack brings the upper one down to be added.
    total += _mm_cvtsi128_si64(sum) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum));
  }
#endif
  // Takes the tail under 64 bytes, or the whole buffer when SSE2 is not compiled in.
  for (; i < size; ++i) total += data[i] == c;
  return total;
}

TCountLineResult TTxtFileLineCounter::CountLines() const {
  std::string encoding = DetectFileEncoding(FileName);
  std::string code = EncodingNameFromDisplay(encoding);
  if (code == "ucs2le") return CountUtf16Lines(FileName, 0x0A, 0x00);
  if (code == "ucs2be") return CountUtf16Lines(FileName, 0x00, 0x0A);
  return CountByteLines(FileName, EstimateLimit);
}

TCountLineResult TTxtFileLineCounter::CountFile(const std::string& fileName) {
  return TTxtFileLineCounter(fileName).CountLines();
}

TCountLineResult CountFileLines(const std::string& file) { return TTxtFileLineCounter::CountFile(file); }
