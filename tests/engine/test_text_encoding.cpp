/*
 * Checks the conversion between UTF-8 text in memory and the encoded bytes of text files, along
 * with the helpers that read, write and create such files. Samples go from UTF-8 through
 * EncodeText to bytes and come back through ReadTextFileInEncoding, so both directions have to
 * agree. Detection and damaged input are tried on bytes built by hand. Expected file contents are
 * written and read with the test support's own WriteFile and ReadFile, so that a helper is not
 * checked against itself. Tests that touch files work in a temporary folder of their own.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <thread>

#include "core/UException.h"
#include "engine/UTextEncoding.h"
#include "support/TestSupport.h"

using vktest::ReadFile;
using vktest::TempDir;
using vktest::WriteFile;

namespace {

// A text each encoding can hold, with its characters beyond ASCII.
const std::map<std::string, std::string> kSamples = {
    {"utf8", "Grüße 😀 日本"},          {"utf8bom", "Grüße 😀 日本"},
    {"ansi", "plain ASCII line"},       {"cp1250", "Zażółć gęślą jaźń"},
    {"cp1251", "Привет, мир"},          {"cp1252", "Café “€” naïve"},
    {"cp1253", "Καλημέρα κόσμε"},       {"cp1254", "Günaydın şğİ"},
    {"cp1255", "שלום עולם"},            {"cp1256", "مرحبا بالعالم"},
    {"cp1257", "Ąžuolas ščiū"},         {"cp1258", "Xin chào"},
    {"cp437", "Ça ½ ░▒▓"},              {"cp850", "Ça ½ Øre"},
    {"cp852", "Zażółć gęślą"},          {"cp866", "Привет"},
    {"cp874", "สวัสดี"},                {"cp932", "日本語テキスト"},
    {"cp936", "简体中文"},               {"cp949", "한국어 텍스트"},
    {"cp950", "繁體中文"},               {"iso88591", "Grüße café"},
    {"iso88592", "Zażółć gęślą"},       {"iso885915", "€ œuvre Š"},
    {"koi8", "Привет, мир"},            {"macintosh", "Café ™ ƒ"},
    {"ucs2le", "Grüße 😀 日本\r\nline 2"}, {"ucs2be", "Grüße 😀 日本\r\nline 2"},
};

}  // namespace

TEST(TextEncoding, EveryEncodingRoundTripsItsSample) {
  // Matches the number of samples, so a newly added encoding fails here until it gets a sample and
  // the count is raised.
  ASSERT_EQ(EncodingDisplayNames().size(), 28u);
  TempDir d;
  for (const auto& e : EncodingDisplayNames()) {
    SCOPED_TRACE(e.Display);
    ASSERT_EQ(kSamples.count(e.Code), 1u);
    const std::string& text = kSamples.at(e.Code);
    EXPECT_EQ(EncodingNameFromDisplay(e.Display), e.Code);
    std::string bytes = EncodeText(text, e.Display);
    // Without this check an encoder and decoder that both did nothing would pass the round trip.
    // UTF-8 is exempt because it passes unchanged, and ansi because its sample is plain ASCII.
    if (e.Code != "utf8" && e.Code != "ansi") {
      EXPECT_NE(bytes, text);
    }
    auto file = d / (e.Code + ".txt");
    WriteFile(file, bytes);
    EXPECT_EQ(ReadTextFileInEncoding(file.string(), e.Display), text);
    EXPECT_EQ(ReadTextFileInEncoding(file.string(), e.Code), text);
  }
}

TEST(TextEncoding, NamesAndDecoders) {
  EXPECT_EQ(EncodingNameFromDisplay("CP1254 (Turkish )"), "cp1254");
  EXPECT_EQ(EncodingNameFromDisplay("ucs2le"), "ucs2le");
  EXPECT_EQ(EncodingNameFromDisplay("ISO-8859-15 (Latin 9)"), "iso885915");
  EXPECT_EQ(EncodingFromName("UCS-2BE (Unicode Big Endian)"), TEncodingDecoder::Utf16BE);
  EXPECT_EQ(EncodingFromName("ucs2le"), TEncodingDecoder::Utf16LE);
  EXPECT_EQ(EncodingFromName("ANSI"), TEncodingDecoder::Ansi);
  // Code pages answer Utf8 here, so this result alone can't tell CP1252 from real UTF-8.
  EXPECT_EQ(EncodingFromName("CP1252 (Western European)"), TEncodingDecoder::Utf8);
  EXPECT_TRUE(IsAutoDetect("AUTO DETECT"));
  EXPECT_TRUE(IsAutoDetect("Auto Detect"));
  // Case is ignored but the space is not.
  EXPECT_FALSE(IsAutoDetect("AutoDetect"));
  EXPECT_THROW(DecodeText("x", "EBCDIC-XX"), Exception);
}

TEST(TextEncoding, AutoDetectFindsMarksAndUtf16WithoutMark) {
  TempDir d;
  std::string text = "Hello, Grüße\nline two\n";
  // EncodeText writes no mark for the ucs2 encodings, so the rows with a mark add it by hand and
  // the last two must be recognised from their bytes alone. Input that fits nothing, such as
  // invalid UTF-8 or a single zero byte, falls back to "UTF-8".
  struct Case {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"", "UTF-8"},
      {"plain ascii", "UTF-8"},
      {EncodeText(text, "utf8"), "UTF-8"},
      {std::string("\x80\xFF not utf8"), "UTF-8"},
      {std::string("\0", 1), "UTF-8"},
      {EncodeText(text, "utf8bom"), "UTF-8BOM"},
      {"\xFF\xFE" + EncodeText(text, "ucs2le"), "UCS-2LE (Unicode Little Endian)"},
      {"\xFE\xFF" + EncodeText(text, "ucs2be"), "UCS-2BE (Unicode Big Endian)"},
      {EncodeText(text, "ucs2le"), "UCS-2LE (Unicode Little Endian)"},
      {EncodeText(text, "ucs2be"), "UCS-2BE (Unicode Big Endian)"},
  };
  int i = 0;
  for (const auto& c : cases) {
    // The counter moves on while the file is named, so a failure on file f0 is reported as 1.
    auto file = d / ("f" + std::to_string(i++));
    WriteFile(file, c.bytes);
    EXPECT_EQ(DetectFileEncoding(file.string()), c.expected) << i;
    // Only rows made from the text can be read back as it; among the UTF-8 rows "Gr" picks out
    // that one.
    if (c.expected != "UTF-8" || c.bytes.find("Gr") != std::string::npos) {
      EXPECT_EQ(ReadTextFileInEncoding(file.string(), "Auto Detect"), text) << i;
    }
  }
  EXPECT_THROW(DetectFileEncoding((d / "missing").string()), Exception);
}

TEST(TextEncoding, BadBytesBecomeReplacementsAndZeroBytesDoNotStopDecoding) {
  const std::string fffd = "\xEF\xBF\xBD";
  // Code page: a zero byte in the middle is decoded like any other.
  EXPECT_EQ(DecodeText(std::string("caf\xE9\0more", 9), "cp1252"), std::string("café\0more", 10));
  // CP932: a lead byte followed by a byte that cannot trail it, and a lead byte at the end.
  EXPECT_EQ(DecodeText("a\x81\x20" "b\x82", "cp932"), "a" + fffd + " b" + fffd);
  // UTF-16: a lone low surrogate, then an odd last byte.
  EXPECT_EQ(DecodeText(std::string("A\0\x00\xDC" "B\0C", 7), "ucs2le"), "A" + fffd + "B" + fffd);
  // UTF-8 passes through unchanged, also when it is not valid.
  std::string raw("ok\xC3(\0\xFF", 6);
  EXPECT_EQ(DecodeText(raw, "UTF-8"), raw);
  // A character cut between two calls is completed by the second.
  TTextDecoder dec("ucs2le");
  std::string out;
  std::string bytes = EncodeText("😀x", "ucs2le");
  // The emoji takes 4 bytes in UTF-16, so 3 bytes end inside its second surrogate. With false as
  // the last argument the decoder must hold them back and not replace them; true marks the end of
  // the input.
  dec.Decode(bytes.data(), 3, out, false);
  dec.Decode(bytes.data() + 3, bytes.size() - 3, out, true);
  EXPECT_EQ(out, "😀x");
  // Encoding throws where decoding would put a replacement, so text is never lost silently on its
  // way to a file.
  EXPECT_THROW(EncodeText("日本", "cp1252"), Exception);
  EXPECT_THROW(EncodeText("bad \xFF utf8", "ucs2le"), Exception);
}

TEST(TextEncoding, StripBOM) {
  EXPECT_EQ(StripBOM("\xEF\xBB\xBF" "abc"), "abc");
  EXPECT_EQ(StripBOM("\xEF\xBB\xBF"), "");
  EXPECT_EQ(StripBOM("\xFF\xFE"), "");
  // A UTF-16 mark is removed only when it is the entire text; with content after it, the bytes
  // stay as they are.
  EXPECT_EQ(StripBOM(std::string("\xFF\xFE\x41\0", 4)), std::string("\xFF\xFE\x41\0", 4));
  EXPECT_EQ(StripBOM("ab"), "ab");
}

TEST(TextFiles, ReadWriteAndTryCreate) {
  TempDir d;
  auto f = (d / "t.txt").string();
  // "\r\n", "\r" and "\n" each end one line, and a last line without an ending gets one. So
  // "a\r\r\n" is two endings and reads as "a\n\n", while an empty file stays empty.
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"", ""}, {"a", "a\n"}, {"a\r\nb\rc\nd", "a\nb\nc\nd\n"}, {"a\n\n", "a\n\n"}, {"a\r\r\n", "a\n\n"},
      {std::string("x\0y", 3), std::string("x\0y\n", 4)},
  };
  for (const auto& c : cases) {
    WriteFile(f, c.bytes);
    EXPECT_EQ(ReadTextFile(f), c.text) << c.bytes;
  }
  WriteTextFile("héllo\nworld", f);
  EXPECT_EQ(ReadFile(f), "héllo\nworld\n");
  WriteTextFile("x", "");  // no file name: nothing happens

  EXPECT_EQ(TryCreateFile(f), "");
  // Success replaces the old content with a single line break, so a call on an existing file loses
  // what it held.
  EXPECT_EQ(ReadFile(f), "\n");
  auto missing = (d / "missing" / "t.txt").string();
  std::string msg = TryCreateFile(missing);
  EXPECT_NE(msg.find(missing), std::string::npos) << msg;
  EXPECT_NE(msg.find("No such file or directory"), std::string::npos) << msg;
  EXPECT_FALSE(std::filesystem::exists(d / "missing"));
  EXPECT_THROW(ReadTextFile(missing), Exception);
  EXPECT_THROW(WriteTextFile("x", missing), Exception);
}

TEST(TextFiles, ReadFileBytesWholeFilesAndPipes) {
  TempDir d;
  auto f = (d / "b.bin").string();
  std::string reused = "left from before";  // a reused buffer holds exactly the new file
  // The large size comes before the small ones, so bytes left over in the reused buffer would
  // show.
  for (size_t size : {size_t{0}, size_t{200001}, size_t{1}, size_t{65536}, size_t{0}}) {
    std::string bytes = vktest::RandomBytes(size, static_cast<unsigned>(size));
    WriteFile(f, bytes);
    EXPECT_EQ(ReadFileBytes(f), bytes) << size;
    ReadFileBytes(f, reused);
    EXPECT_EQ(reused, bytes) << size;
  }
  // A pipe has no size to read up to: its bytes come in blocks until the writer closes it.
  auto fifo = (d / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string sent = vktest::RandomBytes(300000, 7);
  // Opening a pipe for writing blocks until a reader opens it, so the writer needs its own thread.
  std::thread writer([&] { WriteFile(fifo, sent); });
  ReadFileBytes(fifo, reused);
  writer.join();
  EXPECT_EQ(reused, sent);
  EXPECT_THROW(ReadFileBytes((d / "missing").string()), Exception);
  EXPECT_THROW(ReadFileBytes(d.path().string()), Exception);  // a folder
}
