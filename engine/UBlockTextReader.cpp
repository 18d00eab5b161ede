/*
 * Turns a file's bytes into lines of UTF-8 text. Open a file first, since SetEncoding may examine
 * it; reading without a chosen encoding detects one on demand. FillLine searches the decoded text
 * in FText for a line end and calls ReadBlock for more until it finds one, the text reaches
 * MaxLineLength or the file ends. NextLine then takes the line and moves FTextPos past it.
 * HasMoreLines shares that search through FLineReady, so asking repeatedly consumes nothing.
 */
#include "engine/UBlockTextReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "core/UException.h"
#include "core/ULog.h"
#include "engine/UTextEncoding.h"

namespace {

// Length of text[0, n) cut back so that no UTF-8 sequence is split (at least 1 byte).
size_t Utf8SafeCut(const std::string& text, size_t from, size_t n) {
  // text[from + cut] is the first byte left out, so it must exist. While it is a continuation byte
  // (10xxxxxx) the cut moves back, at most 3 times: for "abc\xC3\xA9" and n = 4 the byte left out
  // is A9, so the cut becomes 3 and the character stays whole for the next piece.
  size_t cut = n;
  for (int back = 0; back < 3 && cut > 1; ++back) {
    unsigned char c = static_cast<unsigned char>(text[from + cut]);
    if ((c & 0xC0) != 0x80) break;
    --cut;
  }
  return cut;
}

}  // namespace

TBlockTextReader::TBlockTextReader(size_t blockSize, size_t memoryLimit)
    : FBlockSize(std::max<size_t>(blockSize, 1)), FMemoryLimit(memoryLimit) {}

TBlockTextReader::~TBlockTextReader() { CloseFile(); }

void TBlockTextReader::CloseFile() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FMemory.clear();
  FMemory.shrink_to_fit();
  FInMemory = false;
}

void TBlockTextReader::SetFileName(const std::string& file) {
  CloseFile();
  FFileName = file;
  FFd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (FFd < 0) throw Exception(fmt::format("Unable to open file \"{}\": {}", file, std::strerror(errno)));
  struct stat st;
  if (::fstat(FFd, &st) != 0) throw Exception(fmt::format("Unable to read file \"{}\": {}", file, std::strerror(errno)));
  FSize = st.st_size;
  if (static_cast<uint64_t>(FSize) < FMemoryLimit) {
    FMemory = ReadFileBytes(file);
    // The bytes read count, not fstat's size: the file may have changed in between.
    FSize = static_cast<int64_t>(FMemory.size());
    FInMemory = true;
  } else {
    posix_fadvise(FFd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  FLineNumber = 0;
  SetStartPosition(0);
}

void TBlockTextReader::SetEncoding(const std::string& name) {
  std::string resolved = name;
  if (name.empty() || IsAutoDetect(name)) {
    resolved = DetectFileEncoding(FFileName);
  } else if (name == FEncodingName && FDecoder) {
    return;
  }
  // Built before the members change, so a name that raises leaves the previous decoder and its
  // name in place.
  auto decoder = std::make_unique<TTextDecoder>(resolved);
  FDecoder = std::move(decoder);
  FEncodingName = resolved;
  TLog::GetGlobalLogger()->Debug("BlockTextReader EncodingName " + FEncodingName);
}

void TBlockTextReader::SetStartPosition(int64_t position) {
  FPosition = std::clamp<int64_t>(position, 0, FSize);
  // Only a start at byte 0 looks for a byte-order mark; the same bytes further on are text.
  FAtFileStart = FPosition == 0;
  FText.clear();
  FTextPos = 0;
  FLineReady = false;
  // Drops any state left from the old position, which does not belong to the bytes read next.
  if (FDecoder) FDecoder->Reset();
}

bool TBlockTextReader::ReadBlock() {
  if (FPosition >= FSize) return false;
  // The first block holds at least a whole byte-order mark.
  size_t block = FAtFileStart ? std::max<size_t>(FBlockSize, 4) : FBlockSize;
  size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block), FSize - FPosition));
  const char* data;
  size_t got;
  if (FInMemory) {
    data = FMemory.data() + FPosition;
    got = want;
  } else {
    FBlock.resize(want);
    got = 0;
    while (got < want) {
      ssize_t n = ::pread(FFd, FBlock.data() + got, want - got, FPosition + static_cast<int64_t>(got));
      if (n < 0) {
        if (errno == EINTR) continue;
        throw Exception(fmt::format("Unable to read file \"{}\": {}", FFileName, std::strerror(errno)));
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    data = FBlock.data();
    if (got < want) FSize = FPosition + static_cast<int64_t>(got);  // the file shrank
  }
  FPosition += static_cast<int64_t>(got);
  // Dropping the taken text keeps FText small but shifts its indexes, so positions a caller holds
  // must be relative to FTextPos.
  if (FTextPos > 0) {
    FText.erase(0, FTextPos);
    FTextPos = 0;
  }
  size_t before = FText.size();
  // The last argument tells the decoder that no more bytes follow. It relies on FPosition being
  // advanced, and FSize lowered for a shrunken file, beforehand.
  FDecoder->Decode(data, got, FText, FPosition >= FSize);
  if (FAtFileStart && FText.size() > before) {
    // The file's byte-order mark, UTF-8 or decoded from UTF-16 to EF BB BF. Other bytes
    // read as UTF-8 pass through unchanged.
    FAtFileStart = false;
    if (FText.compare(before, 3, "\xEF\xBB\xBF") == 0) FText.erase(before, 3);
  }
  return true;
}

bool TBlockTextReader::FillLine() {
  if (FLineReady) return true;
  if (!FDecoder) SetEncoding("Auto Detect");
  size_t scanned = FTextPos;
  for (;;) {
    const char* p = FText.data();
    size_t n = FText.size();
    auto lf = static_cast<const char*>(std::memchr(p + scanned, '\n', n - scanned));
    size_t limit = lf ? static_cast<size_t>(lf - p) : n;
    // The search stops at the LF, so whichever line end comes first wins.
    auto cr = static_cast<const char*>(std::memchr(p + scanned, '\r', limit - scanned));
    if (cr) {
      size_t i = static_cast<size_t>(cr - p);
      // A CR at the end of what is decoded so far may be the first half of a CR LF.
      if (i + 1 < n || FPosition >= FSize) {
        FLineEnd = i;
        return FLineReady = true;
      }
      // The scan resumes at the CR itself. With "ab\r" decoded and "\n" next, the second pass
      // finds the CR at 2 with a byte after it, and NextLine takes both as one line end.
      scanned = i;
    } else if (lf) {
      FLineEnd = limit;
      return FLineReady = true;
    } else {
      scanned = n;
      if (n - FTextPos >= MaxLineLength) {
        FLineEnd = std::string::npos;
        return FLineReady = true;
      }
    }
    // Kept as a distance because ReadBlock moves the text: FTextPos 10 and scanned 15 become 0 and
    // 5, and the 5 bytes already searched are skipped.
    size_t offset = scanned - FTextPos;
    if (!ReadBlock()) {
      FLineEnd = std::string::npos;
      // A file ending in a line end gives no extra empty line; an unfinished last line still
      // counts.
      return FLineReady = FTextPos < FText.size();
    }
    scanned = FTextPos + offset;
  }
}

bool TBlockTextReader::HasMoreLines() {
  if (FFd < 0 && !FInMemory) return false;
  return FillLine();
}

void TBlockTextReader::NextLine() {
  FCurrentLine.clear();
  FCurrentLineEnd.clear();
  if ((FFd >= 0 || FInMemory) && FillLine()) {
    size_t end = FLineEnd == std::string::npos ? FText.size() : FLineEnd;
    size_t length = end - FTextPos;
    // A piece leaves its rest in FText with no line end reported; the next call searches that rest
    // afresh.
    bool piece = length > MaxLineLength;
    if (piece) length = Utf8SafeCut(FText, FTextPos, MaxLineLength);
    FCurrentLine.assign(FText, FTextPos, length);
    FTextPos += length;
    if (!piece && FLineEnd != std::string::npos) {
      if (FText[FTextPos] == '\r' && FTextPos + 1 < FText.size() && FText[FTextPos + 1] == '\n')
        FCurrentLineEnd = "\r\n";
      else
        FCurrentLineEnd.assign(1, FText[FTextPos]);
      FTextPos += FCurrentLineEnd.size();
    }
    FLineReady = false;
  }
  // Counts calls: each piece of a long line adds one, as does a call that finds no line.
  ++FLineNumber;
}

void ReadFirstLines(const std::string& file, int count, TStringList& list, const std::string& encodingName) {
  TBlockTextReader reader(1024 * 1024, 1024 * 1024);
  reader.SetFileName(file);
  reader.SetEncoding(encodingName);
  reader.SetStartPosition(0);
  list.clear();
  // The count is tested first, so nothing more is read once the list is full.
  while (static_cast<int>(list.size()) < count && reader.HasMoreLines()) {
    reader.NextLine();
    std::string line = reader.CurrentLine();
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.pop_back();
    list.push_back(std::move(line));
  }
}

std::string ReadFirstLinesText(const std::string& file, const std::string& encodingName, int count) {
  TStringList lines;
  ReadFirstLines(file, count, lines, encodingName);
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}
