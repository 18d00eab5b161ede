/*
 * Writes files with generated or literal content and checks that TBlockTextReader gives it back
 * and that the line counters report the right number. For the reader, SampleText makes a text with
 * a known line count, EncodeText turns it into bytes, and ReadBack joins each line with its own
 * line end, so the result must equal the original text. The counters are checked against small
 * literal files, sparse files of hundreds of MiB and a plain byte loop.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>

#include "core/UException.h"
#include "core/ULog.h"
#include "core/UStrUtils.h"
#include "engine/UBlockTextReader.h"
#include "engine/UTextEncoding.h"
#include "engine/UTxtFileLineCounter.h"
#include "support/TestSupport.h"

using vktest::TempDir;
using vktest::WriteFile;

namespace {

// Lines of words drawn from `alphabet`, ended by LF, CR LF or CR at random, some empty;
// the last line sometimes has no end. lines receives the number of lines.
std::string SampleText(const std::vector<std::string>& alphabet, unsigned seed, int& lines) {
  std::mt19937 gen(seed);
  const char* ends[] = {"\n", "\r\n", "\r"};
  std::string text;
  lines = 40 + static_cast<int>(gen() % 20);
  for (int i = 0; i < lines; ++i) {
    int words = static_cast<int>(gen() % 12);
    for (int w = 0; w < words; ++w) text += alphabet[gen() % alphabet.size()];
    bool last = i == lines - 1;
    if (!last || gen() % 2) {
      // After a CR an empty line cannot end in a lone LF: the two would be one CR LF.
      bool afterCr = !text.empty() && text.back() == '\r';
      // The text ends in CR here only when this line is empty; index 0, the lone LF, is then left
      // out and 1 or 2 is drawn.
      text += ends[afterCr ? 1 + gen() % 2 : gen() % 3];
    } else if (words == 0) {
      // Without it the text would stop at the previous line end and hold one line less than lines
      // says.
      text += "x";  // a last line without end is never empty
    }
  }
  return text;
}

std::string ReadBack(const std::string& file, const std::string& encoding, size_t block, size_t memoryLimit,
                     int64_t& lines, size_t maxLine = 64 * 1024 * 1024) {
  TBlockTextReader r(block, memoryLimit);
  r.MaxLineLength = maxLine;
  r.SetFileName(file);
  r.SetEncoding(encoding);
  std::string joined;
  while (r.HasMoreLines()) {
    r.NextLine();
    joined += r.CurrentLine() + r.CurrentLineEnd();
  }
  lines = r.LineNumber();
  return joined;
}

}  // namespace

TEST(BlockTextReader, LinesJoinedBackEqualTheFileInEveryBlockSize) {
  TempDir d;
  const std::vector<std::string> all = {"a", "bc ", "é", "日本", "😀", "\t", "xyz"};
  struct Case {
    std::string encoding;
    std::vector<std::string> alphabet;
    std::string mark;
  } cases[] = {
      {"UTF-8", all, ""},
      {"UTF-8BOM", all, "\xEF\xBB\xBF"},
      {"UCS-2LE (Unicode Little Endian)", all, "\xFF\xFE"},
      {"UCS-2BE (Unicode Big Endian)", all, "\xFE\xFF"},
      {"CP932 (Japanese)", {"a", "日本", "テキスト", " "}, ""},
      {"CP1252 (Western European)", {"a", "é", "€", " "}, ""},
  };
  unsigned seed = 1;
  for (const auto& c : cases) {
    int expectedLines = 0;
    std::string text = SampleText(c.alphabet, seed++, expectedLines);
    std::string bytes = EncodeText(text, c.encoding);
    // rfind at position 0 is a prefix test. Only the UCS rows get their mark here; the UTF-8BOM
    // bytes are taken as EncodeText returns them.
    if (c.encoding.rfind("UCS", 0) == 0) bytes = c.mark + bytes;
    auto file = (d / ("t" + std::to_string(seed))).string();
    WriteFile(file, bytes);
    // Blocks of 1 to 3 bytes cut through characters and CR LF pairs; 100000 is larger than any of
    // these files.
    for (size_t block : {1, 2, 3, 5, 16, 64, 100000}) {
      for (size_t memoryLimit : {size_t(0), size_t(1) << 20}) {
        SCOPED_TRACE(c.encoding + " block " + std::to_string(block) + " memory " + std::to_string(memoryLimit));
        int64_t lines = 0;
        EXPECT_EQ(ReadBack(file, c.encoding, block, memoryLimit, lines), text);
        EXPECT_EQ(lines, expectedLines);
      }
    }
    if (c.encoding.rfind("CP", 0) != 0) {  // code pages cannot be told from their bytes
      int64_t lines = 0;
      EXPECT_EQ(ReadBack(file, "Auto Detect", 7, 0, lines), text) << c.encoding;
    }
  }
}

TEST(BlockTextReader, OverlongLinesComeInPiecesThatKeepCharactersWhole) {
  TempDir d;
  std::string line;
  // One group is 12 bytes, 2 + 6 + 4, so the line has 600. A limit of 30 falls inside the 本 of the
  // third group, so a piece of whole characters must end after 29 bytes.
  for (int i = 0; i < 50; ++i) line += "ab日本😀";
  auto file = (d / "long.txt").string();
  WriteFile(file, line + "\nend");
  TBlockTextReader r(16, 0);
  r.MaxLineLength = 30;
  r.SetFileName(file);
  std::string joined;
  int pieces = 0;
  while (r.HasMoreLines()) {
    r.NextLine();
    ++pieces;
    ASSERT_LE(r.CurrentLine().size(), 30u);
    EXPECT_EQ(EncodeText(r.CurrentLine(), "ucs2le").empty(), r.CurrentLine().empty());  // valid UTF-8
    joined += r.CurrentLine() + r.CurrentLineEnd();
  }
  EXPECT_EQ(joined, line + "\nend");
  // 600 bytes at 30 or fewer a piece need at least 20 pieces, and the line "end" is one more.
  EXPECT_GT(pieces, 20);
}

TEST(BlockTextReader, StartsAtPositionsBeyondTwoGigabytes) {
  TempDir d;
  auto file = (d / "sparse.txt").string();
  // Does not fit a signed 32-bit offset. The bytes before it are a hole left by pwrite, read as
  // zeros.
  const int64_t at = (int64_t(1) << 31) + 10;
  {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    std::string tail = "first\r\nsecond";
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), at), static_cast<ssize_t>(tail.size()));
    ::close(fd);
  }
  TBlockTextReader r(1 << 20, 1 << 20);
  r.SetFileName(file);
  r.SetEncoding("UTF-8");
  r.SetStartPosition(at);
  ASSERT_TRUE(r.HasMoreLines());
  r.NextLine();
  EXPECT_EQ(r.CurrentLine(), "first");
  r.NextLine();
  EXPECT_EQ(r.CurrentLine(), "second");
  EXPECT_FALSE(r.HasMoreLines());
  // Reading past the end gives an empty line and still counts, so LineNumber goes from 2 to 3.
  r.NextLine();
  EXPECT_EQ(r.CurrentLine(), "");
  EXPECT_EQ(r.LineNumber(), 3);
}

TEST(BlockTextReader, FirstLinesAndEncodingLog) {
  TempDir d;
  auto file = (d / "bom.txt").string();
  WriteFile(file, "\xEF\xBB\xBF" "one  \t\r\ntwo \nthree\n");
  TStringList lines;
  ReadFirstLines(file, 2, lines, "Auto Detect");
  EXPECT_EQ(lines, (TStringList{"one", "two"}));
  EXPECT_EQ(ReadFirstLinesText(file, "", 10), "one\ntwo\nthree\n");
  // Read as UTF-8, bytes pass through unchanged: a UTF-16 mark is not taken away.
  auto raw = (d / "raw.txt").string();
  // The literal is split because a hex escape takes all hex digits that follow, and a and b are
  // such digits.
  WriteFile(raw, "\xFF\xFE" "ab\n");
  ReadFirstLines(raw, 5, lines, "UTF-8");
  EXPECT_EQ(lines, (TStringList{"\xFF\xFE" "ab"}));
  EXPECT_THROW(ReadFirstLines((d / "missing").string(), 1, lines, ""), Exception);
  EXPECT_THROW(ReadFirstLines(file, 1, lines, "no such encoding"), Exception);

  // The log is shared by the whole process, and the reads above may have written to it.
  TDebugHelper::ClearLog();
  TBlockTextReader r(1024, 1024);
  r.SetFileName(file);
  r.SetEncoding("auto DETECT");
  r.SetEncoding("UTF-8BOM");  // unchanged: not logged again
  EXPECT_EQ(CountOccurrences("BlockTextReader EncodingName UTF-8BOM", TDebugHelper::GetLogText()), 1);
  r.SetEncoding("AUTO detect");
  EXPECT_EQ(CountOccurrences("BlockTextReader EncodingName UTF-8BOM", TDebugHelper::GetLogText()), 2);
}

TEST(LineCounter, CountsSmallFiles) {
  TempDir d;
  // An LF ends a line, and text after the last LF is one more: a, b and c with two LF between them
  // give 2 + 1 = 3. A NUL tail is no line.
  struct Case {
    std::string bytes;
    int64_t count;
  } cases[] = {
      {"", 0},
      {"\n", 1},
      {std::string("\0", 1), 0},
      {"x", 1},
      {"a\nb\nc", 3},
      {"a\nb\nc\n", 3},
      {std::string("a\nb\n\0", 5), 2},
      {"\xFF\xFE" + EncodeText("one\ntwo\nthree", "ucs2le"), 3},
      {"\xFE\xFF" + EncodeText("one\ntwo\n", "ucs2be"), 2},
      {EncodeText("one\ntwo\nthree", "ucs2le"), 3},
      {"\xFF\xFE", 0},
      // A UTF-16 file is counted in code units: these LF bytes sit in odd places.
      {"\xFF\xFE" + EncodeText("\xC4\x8A\xC8\x8A", "ucs2le"), 1},
  };
  int i = 0;
  for (const auto& c : cases) {
    // i moves on here, so the messages below print 1 for the first case.
    auto file = (d / std::to_string(i++)).string();
    WriteFile(file, c.bytes);
    TCountLineResult r = CountFileLines(file);
    EXPECT_EQ(r.Count, c.count) << i;
    EXPECT_FALSE(r.Estimated) << i;
  }
  EXPECT_THROW(CountFileLines((d / "missing").string()), Exception);
}

TEST(LineCounter, EstimatesFilesBeyondTheLimit) {
  TempDir d;
  // Only the first 256 MiB is counted and then scaled: 500 × 300 / 256 = 585.9 gives 586, while
  // 1234 × 512 / 256 = 2468 is rounded to 2000.
  struct Case {
    int64_t size;
    int lineFeeds;
    int64_t count;
  } cases[] = {
      {int64_t(512) << 20, 1234, 2000},
      {int64_t(300) << 20, 500, 586},
  };
  for (const auto& c : cases) {
    auto file = (d / "big.txt").string();
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, c.size), 0);
    // Line feeds inside the first 256 MiB, and more after it that the estimate never reads.
    for (int i = 0; i < c.lineFeeds; ++i) ASSERT_EQ(::pwrite(fd, "\n", 1, int64_t(i) * 200000 + 7), 1);
    ASSERT_EQ(::pwrite(fd, "\n\n\n", 3, c.size - 3), 3);
    ::close(fd);
    TCountLineResult r = CountFileLines(file);
    EXPECT_EQ(r.Count, c.count);
    EXPECT_TRUE(r.Estimated);

    if (c.size > (int64_t(300) << 20)) continue;
    TTxtFileLineCounter exact(file);
    // A limit of 0 turns estimating off, so the three line feeds at the end are counted too.
    exact.EstimateLimit = 0;
    r = exact.CountLines();
    EXPECT_EQ(r.Count, c.lineFeeds + 3);
    EXPECT_FALSE(r.Estimated);
  }
}

TEST(LineCounter, VectorCountMatchesPlainCount) {
  std::string data = vktest::RandomBytes(100000, 7);
  for (size_t offset : {0, 1, 13}) {
    // The sizes lie around 64 and around 255 × 64 = 16320, and offsets 1 and 13 shift the start;
    // 13 + 99000 stays inside the data.
    for (size_t size : {0, 1, 63, 64, 65, 16320, 16384, 99000}) {
      int64_t plain = 0;
      for (size_t i = 0; i < size; ++i) plain += data[offset + i] == '\n';
      EXPECT_EQ(CountByte(data.data() + offset, size, '\n'), plain) << offset << " " << size;
    }
  }
  std::string allFeeds(70000, '\n');  // more than 255 rounds of one counter lane
  EXPECT_EQ(CountByte(allFeeds.data(), allFeeds.size(), '\n'), 70000);
}
