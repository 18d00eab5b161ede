// The run loop's order of events, counters, cancel and failure paths, and the log-file
// outputer's lines.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "core/ULog.h"
#include "engine/UIterativeConverter.h"
#include "engine/UOutputer.h"

namespace {

// A converter over a fixed list of items; items listed in `failing` raise.
class TListConverter : public TIterativeConverter {
public:
  std::vector<std::string> Items;
  // Zero-based positions in Items, not names; a position past the end makes nothing fail.
  std::vector<size_t> Failing;
  int64_t CountedTotal = -2;  // -2: the number of items
  bool FailPrepare = false;
  // Position of the item during whose conversion Cancel() is called. -1 matches no item, so the
  // run is never cancelled.
  int CancelAfter = -1;
  std::vector<std::string> Trace;
  // Index is the item that Next() will take, Current the one being converted. They differ by one
  // after Next(), so HasNext() already speaks of the following item.
  size_t Index = 0;
  size_t Current = 0;

  // The trace entry comes before the throw, so a failed preparation is visible too. Resetting
  // Index lets the same converter run a second time over its items.
  void Prepare() override {
    Trace.push_back("Prepare");
    Index = 0;
    if (FailPrepare) throw std::runtime_error("no such table");
  }
  void Cleanup() override { Trace.push_back("Cleanup"); }
  void CountTotal() override {
    // Any other value is passed on as it is, including -1, which stands for a total that is not
    // known.
    Status->Total = CountedTotal == -2 ? static_cast<int64_t>(Items.size()) : CountedTotal;
  }
  bool HasNext() override { return Index < Items.size(); }
  void Next() override { Current = Index++; }
  void ConvertOneRecord() override {
    Trace.push_back("Convert " + Items[Current]);
    // Cancelling here does not leave the method: the current item is still finished, and may still
    // be recorded as failed.
    if (static_cast<int>(Current) == CancelAfter) Cancel();
    for (size_t f : Failing)
      if (f == Current) {
        // A failure is reported without throwing: the error is counted first, then RecordError
        // receives the item's name and the message.
        Status->Errors += 1;
        RecordError(Items[Current], "failed " + Items[Current]);
      }
  }
};

struct TEventLog {
  std::vector<std::string> Events;
  // The handlers capture this object, so it must outlive the runs of the status it is hooked to.
  // Each event holds one handler, and a later assignment replaces the one set here.
  void Hook(TConvertStatus* s) {
    s->OnPrepareBegin = [this](TConvertStatus*) { Events.push_back("PrepareBegin"); };
    s->OnPrepareEnd = [this](TConvertStatus*) { Events.push_back("PrepareEnd"); };
    s->OnStart = [this](TConvertStatus*) { Events.push_back("Start"); };
    s->OnFinish = [this](TConvertStatus*) { Events.push_back("Finish"); };
    s->OnError = [this](TConvertStatus* st) { Events.push_back("Error:" + st->LastError); };
  }
};

// Counts error lines that reach the logger "Global".
class TCountingAppender : public TLogAppender {
public:
  std::vector<std::string> Lines;
  void Append(const std::string& line) override { Lines.push_back(line); }
};

}  // namespace

TEST(IterativeConverter, EmptyRunFiresEventsInOrderAndCorrectsTotalToZero) {
  TListConverter c;
  TEventLog log;
  log.Hook(c.GetStatus());
  c.Run();
  // The whole list is compared, so this checks the order and also that no Error event slips in.
  EXPECT_EQ(log.Events, (std::vector<std::string>{"PrepareBegin", "PrepareEnd", "Start", "Finish"}));
  EXPECT_EQ(c.GetStatus()->Done, 0);
  EXPECT_EQ(c.GetStatus()->Total, 0);
}

TEST(IterativeConverter, FailedRecordCountsAloneAndKeepsCountedTotal) {
  TListConverter c;
  c.Items = {"a", "b", "c"};
  c.Failing = {1};
  c.Run();
  TConvertStatus& s = *c.GetStatus();
  // Done leaves out the failed record: 2 done and 1 failed make up the total of 3.
  EXPECT_EQ(s.Done, 2);
  EXPECT_EQ(s.Errors, 1);
  EXPECT_EQ(s.Total, 3);
  // LastError joins the item's name and the message with a line break.
  EXPECT_EQ(s.LastError, "b\r\nfailed b");
  EXPECT_EQ(c.Trace.back(), "Cleanup");
}

TEST(IterativeConverter, OnlyTheFirstFiveErrorsOfARunReachTheGlobalLog) {
  TCountingAppender appender;
  // With the threshold at error level, lines of lower levels do not disturb the count.
  appender.SetThresholdError();
  TLog::GetGlobalLogger()->AddAppender(&appender);
  TListConverter c;
  c.Items = {"1", "2", "3", "4", "5", "6", "7"};
  c.Failing = {0, 1, 2, 3, 4, 5, 6};
  int errorEvents = 0;
  c.GetStatus()->OnError = [&](TConvertStatus*) { ++errorEvents; };
  c.Run();
  c.Run();  // a second run logs its own first five
  // The global logger holds the address of a local object, so it is removed before the ASSERT
  // below, which may leave the test early.
  TLog::GetGlobalLogger()->RemoveAppender(&appender);
  EXPECT_EQ(errorEvents, 14);
  ASSERT_EQ(appender.Lines.size(), 10u);
  EXPECT_EQ(appender.Lines[0], "[error]\tfailed 1");
  EXPECT_EQ(appender.Lines[5], "[error]\tfailed 1");
}

TEST(IterativeConverter, CancelStopsBeforeTheNextRecordWithoutCorrectingTotal) {
  TListConverter c;
  c.Items = {"a", "b", "c", "d"};
  c.CancelAfter = 1;
  TEventLog log;
  log.Hook(c.GetStatus());
  c.Run();
  // The request arrives while "b" is being converted, so "b" is finished and counted, and "c" is
  // never begun. Total stays 4 so that the two untried records can still be told.
  EXPECT_EQ(c.Trace, (std::vector<std::string>{"Prepare", "Convert a", "Convert b", "Cleanup"}));
  EXPECT_EQ(c.GetStatus()->Total, 4);
  EXPECT_EQ(c.GetStatus()->Done, 2);
  EXPECT_EQ(log.Events.back(), "Finish");
}

TEST(IterativeConverter, CancelBeforeRunIsForgotten) {
  TListConverter c;
  c.Items = {"a", "b"};
  // A request made while nothing runs must not stop the next run, so both items are converted.
  c.Cancel();
  c.Run();
  EXPECT_EQ(c.GetStatus()->Done, 2);
}

TEST(IterativeConverter, CancelDuringPrepareStopsBeforeTheFirstRecord) {
  // The desktop's Stop may arrive while the files are still being listed.
  TListConverter c;
  c.Items = {"a", "b"};
  TEventLog log;
  log.Hook(c.GetStatus());
  // Assigned after Hook() because it takes the place of the log's own handler; PrepareEnd is
  // therefore not in the events of this test.
  c.GetStatus()->OnPrepareEnd = [&c](TConvertStatus*) { c.Cancel(); };
  c.Run();
  EXPECT_EQ(c.Trace, (std::vector<std::string>{"Prepare", "Cleanup"}));
  EXPECT_EQ(c.GetStatus()->Done, 0);
  EXPECT_EQ(log.Events.back(), "Finish");
}

TEST(IterativeConverter, SecondRunStartsWithFreshCounters) {
  TListConverter c;
  c.Items = {"a", "b"};
  c.Failing = {0};
  c.Run();
  c.Failing.clear();
  c.Run();
  // The first run left one error and its text behind; both must be gone, or a repeated run would
  // report old failures.
  EXPECT_EQ(c.GetStatus()->Errors, 0);
  EXPECT_EQ(c.GetStatus()->Done, 2);
  EXPECT_EQ(c.GetStatus()->LastError, "");
  EXPECT_EQ(c.GetStatus()->Total, 2);
}

TEST(IterativeConverter, FailingPrepareStillEndsPreparationAndCleansUp) {
  TListConverter c;
  c.Items = {"a"};
  c.FailPrepare = true;
  TEventLog log;
  log.Hook(c.GetStatus());
  // The exception reaches the caller, yet PrepareEnd and Cleanup still happen. Start and Finish do
  // not, as no record loop was entered.
  EXPECT_THROW(c.Run(), std::runtime_error);
  EXPECT_EQ(log.Events, (std::vector<std::string>{"PrepareBegin", "PrepareEnd"}));
  EXPECT_EQ(c.Trace.back(), "Cleanup");
}

TEST(IterativeConverter, KnownTotalBoundsTheLoopButUnknownTotalNeverDoes) {
  struct Case {
    int64_t counted;
    size_t converted;
  };
  // A total of 2 lets the loop take at most 3 records; an unknown total takes all.
  for (Case k : {Case{2, 3}, Case{-1, 6}}) {
    TListConverter c;
    c.Items = {"1", "2", "3", "4", "5", "6"};
    c.CountedTotal = k.counted;
    c.Run();
    // The added 2 stands for the "Prepare" and "Cleanup" entries: 3 + 2 = 5 with the known total,
    // 6 + 2 = 8 with the unknown one.
    EXPECT_EQ(c.Trace.size(), k.converted + 2) << "counted " << k.counted;
  }
}

// ------------------------------------------------------------------ outputer

namespace {
// Text after the last line feed is dropped, so a line that was not completed does not count.
std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = vktest::ReadFile(path), line;
  for (char ch : text) {
    if (ch == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += ch;
    }
  }
  return lines;
}
// Drops the "[yyyy-mm-dd hh.nn.ss.zzz] " stamp.
std::string Unstamped(const std::string& line) {
  // The stamp is 26 characters wide: the bracketed date and time take 25 and the space one more.
  // Shorter lines, and those without a bracket, come back unchanged.
  return line.size() > 26 && line[0] == '[' ? line.substr(26) : line;
}
}  // namespace

TEST(LogConvertOutputer, WritesEachFailureThenOneSummaryPerRun) {
  vktest::TempDir dir;
  std::string logFile = (dir / "run.log").string();
  TListConverter c;
  // The length is given because the name contains a zero character, at which a plain literal would
  // end: 3 + 9 + 1 + 4 = 17.
  c.Items = {"a.bin", std::string("b\r\nfake line\0.bin", 17), "c.bin"};
  c.Failing = {1};
  TLogConvertOutputer out;
  out.SetLogFile(logFile);
  out.SetStatus(c.GetStatus());
  out.Attach();
  c.Run();
  c.Failing.clear();
  out.Attach();
  c.Run();

  std::vector<std::string> lines = FileLines(logFile);
  // One failure and two summaries: the second run adds to the file and does not replace it.
  ASSERT_EQ(lines.size(), 3u);
  // One line per failure, with its level, and no control character of the name raw in it.
  EXPECT_EQ(Unstamped(lines[0]), "[error]\tb\\r\\nfake line\\0.bin: failed b\\r\\nfake line\\0.bin");
  EXPECT_TRUE(Unstamped(lines[1]).starts_with("2 records,    Elapsed: 00:00:"));
  EXPECT_TRUE(Unstamped(lines[1]).ends_with(".    1 records can not convert."));
  EXPECT_TRUE(Unstamped(lines[2]).starts_with("3 records,    Elapsed: 00:00:"));
  EXPECT_EQ(Unstamped(lines[2]).find("can not convert"), std::string::npos);
}

// A stopped run must not read like a finished one: the summary says it was stopped and
// how many records were never tried.
TEST(LogConvertOutputer, AStoppedRunSaysSoAndCountsWhatWasNotTried) {
  vktest::TempDir dir;
  std::string logFile = (dir / "run.log").string();
  TListConverter c;
  c.Items = {"a", "b", "c", "d", "e"};
  TLogConvertOutputer out;
  out.SetLogFile(logFile);
  out.SetStatus(c.GetStatus());
  out.Attach();
  // With five items, a cancel at position 1 leaves 5 - 2 = 3 untried. At position 3 four were
  // tried, one of them failing, so one is left and the wording turns singular. Without a known
  // total no number can be given. A failing position of 99 lies past the end and fails nothing.
  struct Case {
    int cancelAfter;
    int64_t total;  // -2: the number of items
    size_t failing;
    std::string ending;
  } cases[] = {
      {1, -2, 99, ".    The run was stopped: 3 records were not tried."},
      {3, -2, 0, ".    1 records can not convert.    The run was stopped: 1 record was not tried."},
      {1, -1, 99, ".    The run was stopped before its end."},
      {-1, -2, 99, ""},
  };
  for (const Case& k : cases) {
    // Removed before each run so that the last line read below belongs to this case.
    std::filesystem::remove(logFile);
    c.CancelAfter = k.cancelAfter;
    c.CountedTotal = k.total;
    c.Failing = {k.failing};
    c.Run();
    std::vector<std::string> lines = FileLines(logFile);
    ASSERT_FALSE(lines.empty());
    const std::string summary = Unstamped(lines.back());
    if (k.ending.empty())
      EXPECT_EQ(summary.find("stopped"), std::string::npos) << summary;
    else
      EXPECT_TRUE(summary.ends_with(k.ending)) << summary;
  }
}

TEST(LogConvertOutputer, SummaryFormat) {
  // 3723004 milliseconds are 1 hour, 2 minutes, 3 seconds and 4 milliseconds. With no errors the
  // closing sentence is left out.
  EXPECT_EQ(TLogConvertOutputer::FormatSummary(12, 0, "records", 3723004),
            "12 records,    Elapsed: 01:02:03.004");
  EXPECT_EQ(TLogConvertOutputer::FormatSummary(1, 2, "records", 0),
            "1 records,    Elapsed: 00:00:00.000.    2 records can not convert.");
}

TEST(LogConvertOutputer, UnwritableOrMissingLogFileNeverStopsTheRun) {
  vktest::TempDir dir;
  // An empty name and a path in a folder that does not exist. Both runs must convert "b" as usual,
  // and the folder must not be created on the way.
  for (std::string logFile : {std::string(), (dir / "missing" / "run.log").string()}) {
    TListConverter c;
    c.Items = {"a", "b"};
    c.Failing = {0};
    TLogConvertOutputer out;
    out.SetLogFile(logFile);
    out.SetStatus(c.GetStatus());
    out.Attach();
    EXPECT_NO_THROW(c.Run());
    EXPECT_EQ(c.GetStatus()->Done, 1);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}
