/*
 * Checks file replacement, list file reading and character set conversion, mainly at the points
 * where they must refuse or stop. The file tests work on real files, folders, links and pipes in a
 * temporary folder and look at what is left on disk or at the message raised. The conversion test
 * uses whole texts first and then one piece of a stream, where unfinished input is no error but is
 * kept for later.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/UException.h"
#include "core/UFileUtils.h"
#include "core/UIconv.h"
#include "support/TestSupport.h"

using vktest::ReadFile;
using vktest::TempDir;
using vktest::WriteFile;

TEST(FileUtils, AFailedAtomicWriteLeavesTheOldContentAndNoTemporaryFile) {
  TempDir dir;
  auto target = dir / "t";
  std::filesystem::create_directory(target);  // a folder cannot be replaced by a file
  WriteFile(target / "inside", "kept");
  EXPECT_THROW(WriteFileAtomically(target.string(), "new", kKeepFileMode), Exception);
  EXPECT_EQ(ReadFile(target / "inside"), "kept");
  // The iterator does not descend, so the one entry is "t" itself; a leftover temporary file would
  // make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

}

TEST(FileUtils, ListFileLinesSplitAtEveryLineEndAndDropEmptyLines) {
  TempDir dir;
  // In "x\r\r\ny" the first \r ends "x" and the following \r\n ends an empty line, which is
  // dropped, leaving "x" and "y".
  struct Case {
    const char* bytes;
    TStringList lines;
  } cases[] = {
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"\n\na\n\r\n \n", {"a", " "}},  // a blank line is a line; callers decide what it names
      {"", {}},
      {"x\r\r\ny", {"x", "y"}},
  };
  for (const Case& c : cases) {
    WriteFile(dir / "list.txt", c.bytes);
    EXPECT_EQ(ReadListFileLines((dir / "list.txt").string(), "list file"), c.lines) << c.bytes;
  }
  EXPECT_THROW(ReadListFileLines((dir / "missing.txt").string(), "list file"), Exception);
}

// Opening a FIFO for reading can block until a writer comes, and /dev/zero never ends, so the kind
// has to be checked before reading. The link case shows that the target's kind counts, not the
// link's.
TEST(FileUtils, ListFileThatIsNoRegularFileIsRefusedAtOnce) {
  TempDir dir;
  auto fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto link = dir / "to-device";
  std::filesystem::create_symlink("/dev/zero", link);
  struct Case {
    std::string path;
    const char* kind;
  } cases[] = {{fifo.string(), "is a FIFO"}, {"/dev/null", "is a device"}, {link.string(), "is a device"},
               {dir.str(), "is a folder"}};
  for (const Case& c : cases) {
    try {
      ReadListFileLines(c.path, "where-list file");
      // Reached only if the call returned, since a refusal jumps to the handler.
      ADD_FAILURE() << c.path << " was read";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()),
                "The where-list file \"" + c.path + "\" " + c.kind + "; only a regular file is read.");
    }
  }
}

TEST(Iconv, ReplacesOrStopsAtWhatDoesNotConvert) {
  std::string out;
  TIconv toUtf8("CP1252", "UTF-8");
  // The literals are split because a hex escape takes every hex digit after it: "\x80b" would be
  // read as one escape.
  EXPECT_TRUE(toUtf8.ConvertAll("a\x80" "b\x81" "c", out, false));  // 0x81 has no character
  // 0x80 becomes the three bytes of the euro sign, and 0x81 becomes U+FFFD, the replacement
  // character.
  EXPECT_EQ(out, "a\xE2\x82\xAC" "b\xEF\xBF\xBD" "c");
  EXPECT_TRUE(toUtf8.ConvertAll("\xE9", out, true));  // state from the last text is gone
  EXPECT_EQ(out, "\xC3\xA9");

  TIconv fromUtf8("UTF-8", "CP1252");
  size_t at = 0;
  EXPECT_FALSE(fromUtf8.ConvertAll("\xE2\x82\xAC \xE2\x98\x83", out, true, "", 1, &at));  // a snowman
  // The offset counts input bytes: three for the euro sign and one for the space come before the
  // snowman.
  EXPECT_EQ(at, 4u);
  EXPECT_FALSE(fromUtf8.ConvertAll("ab\xE2\x82", out, true, "", 1, &at));  // cut inside a character
  EXPECT_EQ(at, 2u);

  // Streaming: a character cut at the end is left for the next piece.
  TIconv stream("UTF-8", "UTF-16LE");
  std::string piece = "A\xE2\x82";
  const char* in = piece.data();
  size_t left = piece.size();
  out.clear();
  EXPECT_EQ(stream.Convert(in, left, out), TIconv::TStop::Incomplete);
  // The length is given because the UTF-16LE form of "A" holds a zero byte, where a plain C string
  // would end.
  EXPECT_EQ(out, std::string("A\0", 2));
  EXPECT_EQ(left, 2u);

  EXPECT_FALSE(TIconv::Available("NO-SUCH-SET", "UTF-8"));
  EXPECT_THROW(TIconv("NO-SUCH-SET", "UTF-8", "Code page NO-SUCH-SET is not available"), Exception);
}
