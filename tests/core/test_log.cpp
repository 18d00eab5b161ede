#include <sys/stat.h>

#include <regex>

#include "core/ULog.h"
#include "support/TestSupport.h"

using vktest::ReadFile;
using vktest::TempDir;

namespace {
// Attaches an appender for the test's lifetime; removed before it is freed.
struct Attached {
  TLogger* logger;
  TLogAppender* appender;
  Attached(TLogger* l, TLogAppender* a) : logger(l), appender(a) { logger->AddAppender(appender); }
  ~Attached() { logger->RemoveAppender(appender); }
};
}  // namespace

TEST(Log, LoggerNamesIgnoreCase) {
  EXPECT_EQ(TLog::GetLogger("GLOBAL"), TLog::GetGlobalLogger());
  EXPECT_EQ(TLog::GetLogger("CmdLine"), TLog::GetLogger("cmdline"));
  EXPECT_NE(TLog::GetLogger("cmdline"), TLog::GetGlobalLogger());
}

TEST(Log, FileLineFormatAndThreshold) {
  TempDir dir;
  auto file = dir / "run.log";
  TFileLogAppender app(file.string());
  app.SetThresholdInfo();
  TLogger* logger = TLog::GetLogger("test-file-format");
  Attached a(logger, &app);
  logger->Debug("hidden");
  logger->Info("started");
  logger->Log(llWarn, "careful");
  logger->Error("boom");
  logger->Log(llFatal, "dead");
  logger->Log(7, "odd level");
  std::string text = ReadFile(file);
  std::regex re(
      "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3}\\] \\[info\\]\tstarted\n"
      "\\[[^\\]]+\\] \\[warn\\]\tcareful\n"
      "\\[[^\\]]+\\] \\[error\\]\tboom\n"
      "\\[[^\\]]+\\] \\[fatal\\]\tdead\n"
      "\\[[^\\]]+\\] \\[debug\\]\todd level\n");
  EXPECT_TRUE(std::regex_match(text, re)) << text;

  // AppendLogLine writes the text with no level prefix (the outputers' form).
  ASSERT_TRUE(AppendLogLine(file.string(), "plain"));
  EXPECT_TRUE(std::regex_search(ReadFile(file), std::regex("\\d{3}\\] plain\n$")));
}

TEST(Log, UnwritableFileDropsTheLineWithoutThrowing) {
  TempDir dir;
  std::string missing = (dir / "no" / "such" / "x.log").string();
  EXPECT_FALSE(AppendLogLine(missing, "x"));
  TFileLogAppender app(missing);
  TFileLogAppender empty("");
  TMemoryLogAppender mem;
  TLogger* logger = TLog::GetLogger("test-unwritable");
  Attached a(logger, &app), b(logger, &empty), c(logger, &mem);
  EXPECT_NO_THROW(logger->Error("lost"));
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
  EXPECT_NE(mem.GetText().find("[error]\tlost"), std::string::npos);  // later appenders still get it

  // With CreateFolder the missing folder is made, private to the user.
  app.CreateFolder = true;
  logger->Error("kept");
  EXPECT_NE(ReadFile(missing).find("[error]\tkept\n"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat((dir / "no" / "such").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A link planted where the log is kept (a shared folder) must not carry the line
// into the file it points at, whether that file exists or not.
TEST(Log, PlantedLinkDoesNotRedirectTheLog) {
  TempDir dir;
  auto victim = dir / "victim";
  vktest::WriteFile(victim, "precious\n");
  auto link = dir / "run.log";
  std::filesystem::create_symlink(victim, link);
  auto dangling = dir / "other.log";
  std::filesystem::create_symlink(dir / "created-through-link", dangling);

  EXPECT_FALSE(AppendLogLine(link.string(), "x"));
  TFileLogAppender app(dangling.string());
  TLogger* logger = TLog::GetLogger("test-planted-link");
  Attached a(logger, &app);
  EXPECT_NO_THROW(logger->Error("y"));
  EXPECT_EQ(ReadFile(victim), "precious\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "created-through-link"));
}

TEST(Log, MemoryAppenderLineFormatAndRemoval) {
  TMemoryLogAppender mem;
  TLogger* logger = TLog::GetLogger("test-memory-format");
  {
    Attached a(logger, &mem);
    logger->Info("one");
  }
  logger->Info("after removal");
  std::regex re("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\t\\[info\\]\tone\n");
  EXPECT_TRUE(std::regex_match(mem.GetText(), re)) << mem.GetText();
  mem.Clear();
  EXPECT_EQ(mem.GetText(), "");
}

TEST(Log, MemoryAppenderTrimsOnceIn1001Lines) {
  TMemoryLogAppender mem;
  mem.Capacity = 1024;
  const std::string line(100 - 24, 'x');  // 23 time characters + tab + line = 100
  for (int i = 0; i < 1000; ++i) mem.Append(line);
  EXPECT_EQ(mem.GetText().size(), 1000u * 101);  // not checked yet: grows past the capacity
  mem.Append(line);
  std::string text = mem.GetText();
  EXPECT_EQ(text.size(), 1024u);
  EXPECT_EQ(text.substr(0, 6), "......");
  EXPECT_EQ(text.back(), '\n');
  mem.Append("new");
  std::string after = mem.GetText();
  EXPECT_EQ(after.substr(0, 1024), text);
  EXPECT_EQ(after.size(), 1024u + 24 + 3 + 1);

  TMemoryLogAppender unlimited;  // capacity 0 never trims
  for (int i = 0; i < 2100; ++i) unlimited.Append(line);
  EXPECT_EQ(unlimited.GetText().size(), 2100u * 101);
}

TEST(Log, ClearUpToKeepsTheLinesAppendedSince) {
  TMemoryLogAppender mem;
  mem.Append("one");
  mem.Append("two");
  std::string sent = mem.GetText();
  mem.Append("three");
  mem.ClearUpTo(sent);
  EXPECT_EQ(mem.GetText().substr(24), "three\n");

  // Trimmed between the read and the clear: the last line read marks the end.
  TMemoryLogAppender trimmed;
  trimmed.Capacity = 1024;
  for (int i = 0; i < 1000; ++i) trimmed.Append("line " + std::to_string(i) + std::string(70, 'x'));
  sent = trimmed.GetText();
  trimmed.Append("after the read");  // the 1001st line trims
  ASSERT_EQ(trimmed.GetText().substr(0, 6), "......");
  trimmed.ClearUpTo(sent);
  EXPECT_EQ(trimmed.GetText().substr(24), "after the read\n");

  // Nothing of it kept any more: the newer lines stay.
  trimmed.ClearUpTo("2026-01-01 00:00:00:000\tnever kept\n");
  EXPECT_EQ(trimmed.GetText().substr(24), "after the read\n");
}

TEST(Log, GlobalLinesReachTheDebugMemoryLog) {
  TDebugHelper::ClearLog();
  TLog::GetGlobalLogger()->Debug("trace-line-for-test");
  EXPECT_NE(TDebugHelper::GetLogText().find("[debug]\ttrace-line-for-test\n"), std::string::npos);
  EXPECT_EQ(TDebugHelper::GetMemoryLog()->Capacity, 524288);
}
