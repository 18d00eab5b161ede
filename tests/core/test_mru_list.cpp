/*
 * Checks lists of recently used items, newest first, that are saved to a text file with one item
 * per line. The plain store keeps lines; the store for logons keeps a time, a file path and a
 * caption in each line and also owns the logon files it names. An entry that falls off the end or
 * is replaced by one with the same caption takes its file with it, so much of the checking is
 * about which files may be deleted. The logon tests share a fixture that points the data folder
 * into a temporary one.
 */
#include <sys/stat.h>

#include "ScopedEnv.h"
#include "core/UAppDataFolder.h"
#include "core/UException.h"
#include "core/UMRUList.h"
#include "core/USysUtils.h"
#include "core/UTimeUtils.h"
#include "support/TestSupport.h"

using vktest::ReadFile;
using vktest::TempDir;
using vktest::WriteFile;

TEST(MRUListFileStore, MovesExistingLineToTopWithNewCase) {
  TempDir dir;
  auto file = (dir / "sub" / "list.txt").string();  // the folder is created on the first save
  TMRUListFileStore store(file, 3, true);
  EXPECT_EQ(store.Count(), 0);
  store.Add("/t/a.ilt");
  store.Add("/t/b.ilt");
  // Differs from the first line only in case, so it replaces that line and moves to the top; the
  // new spelling is kept.
  store.Add("/T/A.ILT");
  EXPECT_EQ(store.Lines(), (TStringList{"/T/A.ILT", "/t/b.ilt"}));
  EXPECT_TRUE(store.Contains("/t/a.ilt"));
  store.Add("c");
  store.Add("d");  // whole-list limit 3: the oldest falls off
  // The list was A.ILT, b before these two additions, so b is the oldest and is the one dropped.
  EXPECT_EQ(ReadFile(file), "d\nc\n/T/A.ILT\n");
  store.Delete(0);
  TMRUListFileStore reread(file, 3, true);
  EXPECT_EQ(reread.Lines(), (TStringList{"c", "/T/A.ILT"}));
  // Two entries are left, so index 2 is the first one out of range.
  EXPECT_THROW(reread.Get(2), Exception);
  // A line break inside an item would read back as two items.
  EXPECT_THROW(reread.Add("two\nlines"), Exception);
}

TEST(MRUListFileStore, ReadsEveryLineEndingAndLeavesOutEmptyLines) {
  TempDir dir;
  const struct {
    const char* content;
    TStringList lines;
  } cases[] = {
      {"a\r\nb\n\nc", {"a", "b", "c"}},
      {"/t/x y.ilt\r\n\r\n/t/z.elt\r\n", {"/t/x y.ilt", "/t/z.elt"}},
      {"\n\r\n\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    auto file = (dir / "list.txt").string();
    WriteFile(file, c.content);
    EXPECT_EQ(TMRUListFileStore(file, 5, true).Lines(), c.lines) << c.content;
  }
}

// A list that is missing or is no regular file starts empty: a FIFO would block the
// window that reads it, and a folder cannot be read at all.
TEST(MRUListFileStore, StartsEmptyWhenTheListIsMissingOrNoRegularFile) {
  TempDir dir;
  EXPECT_EQ(TMRUListFileStore((dir / "missing.txt").string(), 5, true).Count(), 0);
  auto fifo = dir / "fifo.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(TMRUListFileStore(fifo.string(), 5, true).Count(), 0);
  std::filesystem::create_directory(dir / "folder.txt");
  EXPECT_EQ(TMRUListFileStore((dir / "folder.txt").string(), 5, true).Count(), 0);

  // The same missing path as above: starting empty must not prevent the first save from creating
  // the file.
  auto file = (dir / "missing.txt").string();
  TMRUListFileStore store(file, 5, true);
  store.Add("first");
  EXPECT_EQ(ReadFile(file), "first\n");
}

TEST(MRUListFileStore, PerExtensionLimitOfSavedTasks) {
  TempDir dir;
  auto file = (dir / "saved_tasks.txt").string();
  // Five .ilt and two .elt lines, newest first. With false as the last argument the limit of 5
  // counts per extension, so the list can grow past five lines.
  WriteFile(file, "/t/i5.ilt\n/t/e2.elt\n/t/i4.ilt\n/t/i3.ilt\n/t/e1.elt\n/t/i2.ilt\n/t/i1.ilt\n");
  TMRUListFileStore store(file, 5, false);
  // A sixth .ilt goes over the limit, so i1, the last .ilt in the file, is dropped and both .elt
  // lines stay.
  store.Add("/t/i6.ilt");  // removes the oldest .ilt only
  EXPECT_EQ(store.Lines(),
            (TStringList{"/t/i6.ilt", "/t/i5.ilt", "/t/e2.elt", "/t/i4.ilt", "/t/i3.ilt", "/t/e1.elt", "/t/i2.ilt"}));
  store.Add("/t/e3.elt");  // third .elt: nothing removed
  EXPECT_EQ(store.Count(), 8);
  // ".ILT" counts as an extension of its own, so no .ilt line has to make room for it.
  store.Add("/t/UP.ILT");  // other case, other extension
  EXPECT_EQ(store.Count(), 9);
  EXPECT_TRUE(store.Contains("/t/i2.ilt"));
  store.Add("/t.d/noext");  // a dot in a folder is no extension
  EXPECT_EQ(store.Count(), 10);
}

TEST(StoreInfoDesc, TextForm) {
  TStoreInfoDesc d;
  d.Time = "2024-05-01 14:03:59";
  d.IniFile = "/c/Mysql_2024_05_01_14_03_59.ini";
  d.Caption = "root@db:3306:shop";
  EXPECT_EQ(d.ToText(), "2024-05-01 14:03:59|/c/Mysql_2024_05_01_14_03_59.ini|root@db:3306:shop");
  TStoreInfoDesc r;
  r.FromText("  t|f|a|b \r\n");  // trimmed, cut at the next "|"
  EXPECT_EQ(r.Time, "t");
  EXPECT_EQ(r.IniFile, "f");
  EXPECT_EQ(r.Caption, "a");
  // The same object is used again, so fields absent from the new text must be emptied and not keep
  // "f" and "a".
  r.FromText("only");
  EXPECT_EQ(r.IniFile, "");
  EXPECT_EQ(r.Caption, "");
}

namespace {
// The order of the members matters: dir is built before xdg, which takes its path, and is
// destroyed after it.
struct RecentFixture : ::testing::Test {
  TempDir dir;
  ScopedEnv xdg{"XDG_CONFIG_HOME", dir.str().c_str()};
  std::string folder;
  void SetUp() override {
    SetApplicationName("Vendrakolith");
    // Asked for only now because the answer depends on the application name and on the variable
    // set by xdg.
    folder = GetAppDataFolder();
  }
  void TearDown() override { SetApplicationName(""); }
  // Adds an entry with a real file behind it and returns the entry so that a test can check later
  // whether the file still exists. The second goes into the file name, so different values give
  // different files: 30 becomes 14:00:30.
  TStoreInfoDesc Stored(TStoreInfoMRUList& list, const std::string& caption, int second) {
    TStoreInfoDesc d;
    d.IniFile = CreateStoredLogonFile("Mysql", EncodeDateTime(2024, 5, 1, 14, second / 60, second % 60, 0));
    WriteFile(d.IniFile, "[Mysql]\nServer=x\n");
    d.Time = "2024-05-01 14:00:00";
    d.Caption = caption;
    list.Add(d);
    return d;
  }
};
}  // namespace

TEST_F(RecentFixture, OverflowAndReplacedCaptionsDeleteTheirFiles) {
  TStoreInfoMRUList list("mysql", 20);
  EXPECT_EQ(list.FileName(), folder + "recent_mysql_list.txt");
  std::vector<TStoreInfoDesc> added;
  for (int i = 0; i < 20; ++i) added.push_back(Stored(list, "user@host" + std::to_string(i), i));
  EXPECT_EQ(list.Count(), 20);
  // The 21st caption is one more than the list holds, so the entry for second 0 has to go.
  Stored(list, "user@host20", 20);
  EXPECT_EQ(list.Count(), 20);
  EXPECT_FALSE(std::filesystem::exists(added[0].IniFile));  // the oldest fell off with its file
  EXPECT_TRUE(std::filesystem::exists(added[1].IniFile));
  EXPECT_EQ(list.GetIniFileByCaption("user@host0"), "");

  // Second 30 was not used above, so the new file's name differs from that of the entry it
  // replaces.
  auto again = Stored(list, "user@host5", 30);  // re-adding a caption replaces the old entry
  EXPECT_FALSE(std::filesystem::exists(added[5].IniFile));
  EXPECT_EQ(list.Count(), 20);
  TStoreInfoDesc top;
  list.Get(0, top);
  EXPECT_EQ(top.IniFile, again.IniFile);
  EXPECT_EQ(list.GetIniFileByCaption("user@host5"), again.IniFile);

  // A second object sees only what was saved, so this shows that the list file is up to date.
  TStoreInfoMRUList reopened("mysql", 20);
  EXPECT_EQ(reopened.Count(), 20);
  EXPECT_EQ(reopened.GetIniFileByCaption("user@host5"), again.IniFile);
}

TEST_F(RecentFixture, CaptionsWithEqualsAndBars) {
  TStoreInfoMRUList list("sqlite", 20);
  auto eq = Stored(list, "a=b@c", 1);
  EXPECT_EQ(list.GetIniFileByCaption("a=b@c"), eq.IniFile);
  auto bar = Stored(list, "left|right", 2);
  // The bar separates the fields of a line, so the caption is kept only up to it and is found as
  // "left".
  EXPECT_EQ(list.GetIniFileByCaption("left"), bar.IniFile);
  Stored(list, "left|other", 3);  // reads back as "left": replaces the entry and its file
  EXPECT_FALSE(std::filesystem::exists(bar.IniFile));
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(RecentFixture, OnlyStoredLogonFilesInsideTheFolderAreDeleted) {
  TempDir outside;
  auto victim = outside / "precious.txt";
  WriteFile(victim, "keep");
  WriteFile(folder + "conf.ini", "[App]\n");
  // Each planted line names a file that must survive for a different reason: the first lies
  // outside the folder, the second lies inside but is not named like a stored logon, and the third
  // has a fitting name but leaves the folder through "..".
  WriteFile(folder + "recent_mysql_list.txt",
            "t|" + victim.string() + "|x\n"
            "t|" + folder + "conf.ini|y\n"
            "t|" + folder + "../Mysql_2024_01_01_00_00_00.ini|z\n");
  WriteFile(dir / "Mysql_2024_01_01_00_00_00.ini", "keep");
  TStoreInfoMRUList list("mysql", 1);
  // The list holds one entry and the captions match the planted ones, so by the end all three
  // planted entries are gone, while their files must remain.
  for (const char* c : {"x", "y", "z"}) Stored(list, c, 5);
  EXPECT_EQ(ReadFile(victim), "keep");
  EXPECT_TRUE(std::filesystem::exists(folder + "conf.ini"));
  EXPECT_TRUE(std::filesystem::exists(dir / "Mysql_2024_01_01_00_00_00.ini"));
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(RecentFixture, LogonsInOneSecondGetDistinctPrivateFiles) {
  TDateTime t = EncodeDateTime(2024, 5, 1, 14, 3, 59, 0);
  // The first call already creates its file, so the second finds the name taken and adds "_2".
  std::string a = CreateStoredLogonFile("Mysql", t), b = CreateStoredLogonFile("Mysql", t);
  EXPECT_EQ(a, folder + "Mysql_2024_05_01_14_03_59.ini");
  EXPECT_EQ(b, folder + "Mysql_2024_05_01_14_03_59_2.ini");
  for (const auto& f : {a, b}) {
    EXPECT_TRUE(IsStoredLogonFileName(ExtractFileName(f)));
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    // Only the owner may read or write the file, and this holds before any content is put in it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(IsStoredLogonFileName("conf.ini"));
  // The last part would be a valid name, but a name with a folder in it is refused, since it could
  // lead out of the data folder.
  EXPECT_FALSE(IsStoredLogonFileName("../Mysql_2024_05_01_14_03_59.ini"));
}
