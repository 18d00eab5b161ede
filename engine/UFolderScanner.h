#pragma once
// Folder listing for imports, the file-name helpers of import and export and numbered
// names for table dialogs.
// Paths use "/" throughout.

#include <sys/types.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/UTypes.h"

class TFolderScanner {
public:
  TFolderScanner() = default;
  virtual ~TFolderScanner() = default;

  void SetFolder(const std::string& folder) { Folder = folder; }
  void SetMask(const std::string& mask) { Mask = mask; }
  void SetIncludeSubFolders(bool value) { IncludeSubFolders = value; }
  const std::string& GetFolder() const { return Folder; }

  // What a scan could not take: a folder that cannot be read (an error), or an entry that
  // is no regular file, a dangling link, a link loop (a warning).
  struct TProblem {
    std::string Path;
    std::string Message;
    bool IsError = false;
  };

  // Scan adds to Files and Problems; call Clear before a new scan.
  void Clear() {
    Files.clear();
    Problems.clear();
  }
  // Lists the matching regular files (and links to them) of Folder, and of its sub-folders
  // when asked: a folder's own files in listing order, then each sub-folder's as a block;
  // sorted numerically when every listed name is a number. Entries that are skipped, and
  // folders that cannot be listed, are reported in Problems; none of them can block the scan.
  void Scan();

  static bool IsNumericName(const std::string& name);
  // Negative, zero or positive as the numbers of a and b compare; never overflows.
  static int CompareNumericNames(const std::string& a, const std::string& b);
  void SortIfNumeric();

  std::string Folder;
  std::string Mask = "*.*";
  bool IncludeSubFolders = false;
  TStringList Files;
  std::vector<TProblem> Problems;
  bool AllNumeric = true;

private:
  // Folders already walked in this scan, by device and inode, so that a link loop ends.
  using TVisitedFolders = std::set<std::pair<dev_t, ino_t>>;
  void ScanFolder(const std::string& folder, const std::string& maskExt, TVisitedFolders& visited);
};

// The Files of a scan without sub-folders, each path followed by a line break.
std::string ListFolderFiles(const std::string& folder, const std::string& mask);
// File name part of a path without its extension: /x/y/12.dat gives 12.
std::string ExtractFileNameOnly(const std::string& path);
// The name without the part from the last "." of its file name on.
std::string RemoveFileExt(const std::string& name);
std::string ExtWithoutDot(const std::string& ext);
// True when the folder holds no entries; a folder that cannot be listed is not empty.
bool FolderIsEmpty(const std::string& folder);
// Creates every missing folder along the path; failures show up at the later write.
void ForceDirectoryPath(const std::string& path);
// True when the ".ldb" lock file beside an Access database file exists.
bool AccessLockFileExists(const std::string& file);
std::string JoinPath(const std::string& folder, const std::string& name);
// The next variant of a name within maxLength: base + "_" + counter padded to width - 1
// digits; only a name at the length limit has its trailing counter raised.
std::string GetNextNumberedName(const std::string& name, int maxLength, int width);
