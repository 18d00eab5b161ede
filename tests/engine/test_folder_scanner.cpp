/*
 * Builds small folder trees in temporary directories, scans them by mask and compares the full
 * paths found, then checks the file-name helpers on literal names and real folders. A scanner gets
 * its folder and mask before Scan, which appends to Files. The order of that list is checked too:
 * by number when every name found is a 32-bit integer, else as the system lists the entries, with
 * a folder's own files first. Where the listing order cannot be known, the tests sort the result
 * or check only the fixed positions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/UFolderScanner.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using vktest::TempDir;
using vktest::WriteFile;

namespace {

TStringList Scan(const std::string& folder, const std::string& mask, bool sub = false) {
  TFolderScanner s;
  s.SetFolder(folder);
  s.SetMask(mask);
  s.SetIncludeSubFolders(sub);
  s.Scan();
  return s.Files;
}

TStringList Sorted(TStringList v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Regular files of a folder in the order the system lists them.
TStringList ListingOrder(const fs::path& dir) {
  TStringList v;
  for (auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) v.push_back(dir.string() + "/" + e.path().filename().string());
  return v;
}

}  // namespace

TEST(FolderScanner, NumericNamesSortByNumberOthersKeepListingOrder) {
  TempDir d;
  // Text order would put 10 before 9, and both ends of the signed 32-bit range must still count as
  // numbers.
  for (auto n : {"10.jpg", "9.jpg", "1.jpg", "-3.jpg", "2147483647.jpg", "-2147483648.jpg"}) WriteFile(d / n, "x");
  std::string f = d.str() + "/";
  EXPECT_EQ(Scan(d.str(), "*.*"),
            (TStringList{f + "-2147483648.jpg", f + "-3.jpg", f + "1.jpg", f + "9.jpg", f + "10.jpg", f + "2147483647.jpg"}));

  TempDir m;
  // One name that is no 32-bit number turns the sort off for the whole list; 4294967296 is 2^32,
  // which would wrap to 0 if cut to 32 bits.
  for (auto n : {"10.jpg", "9.jpg", "a.jpg", "4294967296.jpg"}) WriteFile(m / n, "x");
  EXPECT_EQ(Scan(m.str(), "*.*"), ListingOrder(m.path()));
}

TEST(FolderScanner, FolderIsNormalisedAndDsStoreSkipped) {
  TempDir d;
  for (auto n : {".DS_Store", "1.jpg", "2.jpg"}) WriteFile(d / n, "x");
  TFolderScanner s;
  s.SetFolder(d.str() + "//");
  s.SetMask("*.*");
  s.Scan();
  EXPECT_EQ(s.GetFolder(), d.str() + "/");
  EXPECT_EQ(s.Files, (TStringList{d.str() + "/1.jpg", d.str() + "/2.jpg"}));
  // Scan adds to the list until Clear.
  s.Scan();
  EXPECT_EQ(s.Files.size(), 4u);
  s.Clear();
  EXPECT_TRUE(s.Files.empty());
}

TEST(FolderScanner, MasksAndSubFolders) {
  TempDir d;
  for (auto n : {"photo.jpg", "photo.JPG", "photo.jpeg", "README", ".hidden.jpg", "images/x.jpg",
                 "images/deep/y.jpg", "images/deep/z.txt"})
    WriteFile(d / n, "x");
  std::string f = d.str() + "/";
  // The mask *.* also takes README, which has no dot, and *.jpg leaves out photo.JPG because case
  // counts.
  struct Case {
    std::string mask;
    bool sub;
    // In byte order, as Sorted gives it: a dot before capitals, capitals before small letters.
    TStringList expected;
  } cases[] = {
      {"*.jpg", false, {f + ".hidden.jpg", f + "photo.jpg"}},
      {"*.*", false, {f + ".hidden.jpg", f + "README", f + "photo.JPG", f + "photo.jpeg", f + "photo.jpg"}},
      {"*.jpg", true, {f + ".hidden.jpg", f + "images/deep/y.jpg", f + "images/x.jpg", f + "photo.jpg"}},
      {"*.txt", true, {f + "images/deep/z.txt"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Sorted(Scan(d.str(), c.mask, c.sub)), c.expected) << c.mask << " " << c.sub;

  // A folder's own files come before those of its sub-folders, each sub-folder as a block.
  TStringList all = Scan(d.str(), "*.jpg", true);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[3], f + "images/deep/y.jpg");
  EXPECT_EQ(all[2], f + "images/x.jpg");
}

TEST(FolderScanner, NumericSortSpansSubFoldersOnlyWhenAllAreNumeric) {
  TempDir d;
  WriteFile(d / "5.jpg", "x");
  WriteFile(d / "sub/1.jpg", "x");
  EXPECT_EQ(Scan(d.str(), "*.jpg", true), (TStringList{d.str() + "/sub/1.jpg", d.str() + "/5.jpg"}));
  WriteFile(d / "sub/x.jpg", "x");
  TStringList files = Scan(d.str(), "*.jpg", true);
  ASSERT_EQ(files.size(), 3u);
  // x is no number, so the sort is off and 5.jpg leads as the top folder's own file. The order of
  // the two files in sub is left to the file system.
  EXPECT_EQ(files[0], d.str() + "/5.jpg");
}

TEST(FolderScanner, MissingFolderYieldsNothingAndLinkLoopEnds) {
  TempDir d;
  EXPECT_TRUE(Scan(d.str() + "/missing", "*.*", true).empty());

  WriteFile(d / "a/1.txt", "x");
  // This link and the next lead back to a folder already on the way down; following them would
  // list 1.txt again or never end.
  fs::create_directory_symlink(d.path() / "a", d.path() / "a" / "loop");
  fs::create_directory_symlink(d.path(), d.path() / "a" / "up");
  fs::create_symlink(d.path() / "nowhere", d.path() / "a" / "dangling.txt");
  EXPECT_EQ(Scan(d.str(), "*.txt", true), (TStringList{d.str() + "/a/1.txt"}));
}

TEST(FileNameHelpers, Table) {
  EXPECT_EQ(RemoveFileExt("a.jpg.jpg"), "a.jpg");
  EXPECT_EQ(RemoveFileExt("/x.d/README"), "/x.d/README");
  EXPECT_EQ(ExtractFileNameOnly("/x/y/12.dat"), "12");
  EXPECT_EQ(ExtractFileNameOnly("noext"), "noext");
  EXPECT_EQ(ExtWithoutDot(".pdf"), "pdf");
  EXPECT_EQ(ExtWithoutDot("pdf"), "pdf");
  EXPECT_EQ(JoinPath("", "a"), "a");
  EXPECT_EQ(JoinPath("/x/", "a"), "/x/a");
  EXPECT_EQ(JoinPath("/x", "a"), "/x/a");
  EXPECT_TRUE(TFolderScanner::IsNumericName("/p/007.jpg"));
  EXPECT_TRUE(TFolderScanner::IsNumericName("-3.jpg"));
  EXPECT_FALSE(TFolderScanner::IsNumericName("2147483648.jpg"));
  EXPECT_FALSE(TFolderScanner::IsNumericName("1a.jpg"));
  EXPECT_FALSE(TFolderScanner::IsNumericName(".jpg"));
  // The difference of these two numbers does not fit in 32 bits, so subtracting them as ints could
  // give the wrong sign.
  EXPECT_LT(TFolderScanner::CompareNumericNames("-2147483648.x", "2147483647.x"), 0);
  EXPECT_GT(TFolderScanner::CompareNumericNames("2147483647.x", "-2147483648.x"), 0);
  EXPECT_EQ(TFolderScanner::CompareNumericNames("7.jpg", "007.png"), 0);
}

TEST(FileNameHelpers, NextNumberedName) {
  // With _001 this name has 29 characters; another suffix would make 33, over the limit of 30, so
  // the number rises to _002 instead. orders_001 has room and gets a second suffix.
  std::string n25(25, 'n');
  struct Case {
    std::string name;
    // The width counts the underscore: 4 gives _001, and 1 still gives one digit.
    int maxLength, width;
    std::string expected;
  } cases[] = {
      {"orders", 30, 4, "orders_001"},
      {"orders_001", 30, 4, "orders_001_001"},
      {n25 + "_001", 30, 4, n25 + "_002"},
      {n25 + "_2147483647", 30, 4, n25 + "_2147483648"},
      {std::string(40, 'a'), 30, 4, std::string(25, 'a') + "_001"},
      {"orders", 30, 1, "orders_1"},
      {"orders", 3, 4, "_001"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetNextNumberedName(c.name, c.maxLength, c.width), c.expected) << c.name;
}

TEST(FileNameHelpers, FoldersAndLockFiles) {
  TempDir d;
  EXPECT_TRUE(FolderIsEmpty(d.str()));
  EXPECT_FALSE(FolderIsEmpty(d.str() + "/missing"));
  ForceDirectoryPath(d.str() + "/a/b/c");
  EXPECT_TRUE(fs::is_directory(d / "a/b/c"));
  // Sub-folders alone are enough; no file exists yet.
  EXPECT_FALSE(FolderIsEmpty(d.str()));
  WriteFile(d / "db.mdb", "x");
  EXPECT_FALSE(AccessLockFileExists(d.str() + "/db.mdb"));
  WriteFile(d / "db.ldb", "x");
  EXPECT_TRUE(AccessLockFileExists(d.str() + "/db.mdb"));
  EXPECT_EQ(ListFolderFiles(d.str(), "*.ldb"), d.str() + "/db.ldb\n");
}
