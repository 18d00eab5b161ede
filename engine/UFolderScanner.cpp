/*
 * Walks a folder, with its sub-folders if asked, and collects the regular files that fit a mask,
 * plus a list of what could not be taken. Scan derives the extension from the mask and starts the
 * recursive ScanFolder, which shares one set of visited folders and clears AllNumeric at the first
 * listed name that is no number. Sorting comes last because it depends on that flag. The free
 * functions split, join and number names, and create or check folders.
 */
#include "engine/UFolderScanner.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/UException.h"
#include "core/UStrUtils.h"

namespace {

// Whole text as a signed 32-bit number: optional sign, then decimal digits only.
bool ParseInt32(const std::string& s, int32_t& out) {
  if (s.empty()) return false;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  // from_chars takes a minus but no plus, so a leading plus is skipped here. It stays in "+-5" and
  // in a lone "+", which from_chars then rejects.
  if (*first == '+' && last - first > 1 && first[1] != '-') ++first;
  auto [p, ec] = std::from_chars(first, last, out);
  // Text left over, as in "12a", fails by the second test; a number beyond 32 bits fails by the
  // first.
  return ec == std::errc() && p == last;
}

std::string FileNamePart(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

struct TEntry {
  std::string Name;
  bool Regular;  // the listing says so: no stat needed
};

// Entries of a folder in the order the system lists them, without "." and "..". Returns 0,
// or the errno of a folder that cannot be listed.
int ListEntries(const std::string& folder, std::vector<TEntry>& entries) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return errno;
  // readdir returns null both at the end and on failure; only errno tells them apart, so it is
  // cleared before each call.
  errno = 0;
  while (dirent* e = readdir(dir.get())) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      entries.push_back({e->d_name, e->d_type == DT_REG});
    errno = 0;
  }
  // The value is taken before dir is closed, so closedir cannot change it. After a failure the
  // entries read so far stay in the list.
  return errno;
}

const char* KindOfSpecialFile(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

}  // namespace

bool TFolderScanner::IsNumericName(const std::string& name) {
  int32_t v;
  return ParseInt32(ExtractFileNameOnly(name), v);
}

int TFolderScanner::CompareNumericNames(const std::string& a, const std::string& b) {
  // Both start at 0 because ParseInt32 leaves its output untouched when the text has no leading
  // number or overflows.
  int32_t x = 0, y = 0;
  ParseInt32(ExtractFileNameOnly(a), x);
  ParseInt32(ExtractFileNameOnly(b), y);
  // Subtracting y from x instead could overflow, for example with 2147483647 and -1.
  return (x > y) - (x < y);
}

void TFolderScanner::SortIfNumeric() {
  if (!AllNumeric) return;
  // Only the file name is compared, so files of different sub-folders mix. Equal numbers, such as
  // 7.dat and 007.dat, keep their listing order.
  std::stable_sort(Files.begin(), Files.end(), [](const std::string& a, const std::string& b) {
    return CompareNumericNames(a, b) < 0;
  });
}

void TFolderScanner::Scan() {
  AllNumeric = true;
  std::string maskExt;
  auto dot = Mask.rfind('.');
  maskExt = dot == std::string::npos ? std::string() : Mask.substr(dot);
  if (Mask == "*.*") maskExt = ".*";
  // Leaves exactly one slash at the end, so "/data" and "/data///" both become "/data/" and names
  // can be appended directly.
  if (Folder.empty() || Folder.back() != '/') Folder += '/';
  while (Folder.size() >= 2 && Folder.compare(Folder.size() - 2, 2, "//") == 0) Folder.pop_back();
  TVisitedFolders visited;
  ScanFolder(Folder, maskExt, visited);
  SortIfNumeric();
}

void TFolderScanner::ScanFolder(const std::string& folderIn, const std::string& maskExt, TVisitedFolders& visited) {
  std::string folder = folderIn;
  if (folder.empty() || folder.back() != '/') folder += '/';
  while (folder.size() >= 2 && folder.compare(folder.size() - 2, 2, "//") == 0) folder.pop_back();

  auto problem = [this](const std::string& path, const std::string& message, bool isError) {
    Problems.push_back({path, message, isError});
  };
  // A folder reached twice (a link loop or two links to one folder) is walked once.
  struct stat self;
  // stat follows links, so a link and the folder it leads to give the same device and inode.
  if (::stat(folder.c_str(), &self) != 0) {
    problem(folder, fmt::format("Unable to read folder: {}", std::strerror(errno)), true);
    return;
  }
  if (!S_ISDIR(self.st_mode)) {
    problem(folder, "Unable to read folder: Not a directory", true);
    return;
  }
  if (!visited.emplace(self.st_dev, self.st_ino).second) {
    problem(folder, "Skipped: a link to a folder that is already read", false);
    return;
  }

  std::vector<TEntry> entries;
  if (int err = ListEntries(folder, entries); err != 0) {
    problem(folder, fmt::format("Unable to read folder: {}", std::strerror(err)), true);
    // A listing that broke off midway is still used as far as it got, beside the reported error.
    if (entries.empty()) return;
  }
  // Sub-folders wait until this folder's files are done. ListEntries has closed its handle by
  // then, so deep nesting does not pile up open folders.
  std::vector<std::string> subFolders;
  for (const auto& [name, regular] : entries) {
    struct stat st{};
    std::string full = folder + name;
    // A file the listing calls regular is no link, so a stat would say the same; anything
    // else (a link, a folder, a file system that does not tell) is asked.
    if (regular) {
      st.st_mode = S_IFREG;
    } else if (::stat(full.c_str(), &st) != 0) {
      // Saved first, because the lstat below may overwrite errno.
      int err = errno;
      struct stat link;
      if (::lstat(full.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        problem(full, err == ELOOP ? "Skipped: a link loop" : "Skipped: a link to nothing", false);
      else if (err != ENOENT)  // an entry that vanished since the listing is no longer there
        problem(full, fmt::format("Unable to read: {}", std::strerror(err)), true);
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      subFolders.push_back(name);
      continue;
    }
    if (name.find("DS_Store") != std::string::npos) continue;
    bool take;
    if (maskExt == ".*") {
      take = true;
    } else {
      // With the mask "*.csv" the name must end in ".csv", in the same case, and also fit the
      // whole mask. A name without a dot is not taken.
      auto d = name.rfind('.');
      take = d != std::string::npos && name.compare(d, std::string::npos, maskExt) == 0 &&
             fnmatch(Mask.c_str(), name.c_str(), 0) == 0;
    }
    if (!take) continue;
    // Tested after the mask, so a special file the mask leaves out is not reported.
    if (!S_ISREG(st.st_mode)) {
      // Reading a FIFO or a device could block the run or never end.
      problem(full, fmt::format("Skipped: {}, not a regular file", KindOfSpecialFile(st.st_mode)), false);
      continue;
    }
    Files.push_back(full);
    if (!IsNumericName(name)) AllNumeric = false;
  }
  if (!IncludeSubFolders) return;
  for (const std::string& name : subFolders) ScanFolder(folder + name + "/", maskExt, visited);
}

// A folder that cannot be opened gives an empty text, like one without matches, since Problems is
// not passed on.
std::string ListFolderFiles(const std::string& folder, const std::string& mask) {
  TFolderScanner scanner;
  scanner.SetFolder(folder);
  scanner.SetMask(mask);
  scanner.SetIncludeSubFolders(false);
  scanner.Scan();
  std::string text;
  for (const auto& f : scanner.Files) text += f + "\n";
  return text;
}

std::string ExtractFileNameOnly(const std::string& path) { return RemoveFileExt(FileNamePart(path)); }

std::string RemoveFileExt(const std::string& name) {
  auto slash = name.rfind('/');
  auto dot = name.rfind('.');
  // A dot before the last slash belongs to a folder: "/a.b/file" stays whole, while "x.tar.gz"
  // loses only ".gz".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
  return name.substr(0, dot);
}

std::string ExtWithoutDot(const std::string& ext) {
  return !ext.empty() && ext[0] == '.' ? ext.substr(1) : ext;
}

bool FolderIsEmpty(const std::string& folder) {
  std::unique_ptr<DIR, DirCloser> dir(opendir((folder + "/").c_str()));
  if (!dir) return false;
  while (dirent* e = readdir(dir.get())) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) return false;
  }
  return true;
}

void ForceDirectoryPath(const std::string& path) {
  std::string built;
  size_t pos = 0;
  if (!path.empty() && path[0] == '/') {
    built = "/";
    pos = 1;
  }
  // After a trailing slash pos equals the size, where substr is still valid and gives an empty
  // piece. Empty pieces are skipped, so "/a//b" creates /a and then /a/b.
  while (pos <= path.size()) {
    auto slash = path.find('/', pos);
    std::string piece = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (!piece.empty()) {
      if (!built.empty() && built.back() != '/') built += '/';
      built += piece;
      struct stat st;
      if (::stat(built.c_str(), &st) != 0) ::mkdir(built.c_str(), 0777);
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
}

bool AccessLockFileExists(const std::string& file) {
  std::string lock = RemoveFileExt(file) + ".ldb";
  struct stat st;
  return ::stat(lock.c_str(), &st) == 0;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder gives the bare name, which stays relative instead of starting at the root.
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string GetNextNumberedName(const std::string& name, int maxLength, int width) {
  // Leaves room for the underscore and width digits. With maxLength 8 and width 3, k is 4:
  // "CUSTOMER" gives "CUST_01" and "CUST_07" gives "CUST_08".
  int k = maxLength - width - 1;
  std::string base = k > 0 ? name.substr(0, std::min<size_t>(name.size(), static_cast<size_t>(k))) : std::string();
  int64_t number = 1;
  size_t cut = k > 0 ? static_cast<size_t>(k) : 0;
  // A counter is recognised only right behind the first k characters; with k 4 the short "A_07"
  // becomes "A_07_01".
  if (name.size() > cut) {
    std::string tail = name.substr(cut);
    int32_t n;
    // The sum is made in 64 bits, so raising 2147483647 does not overflow.
    if (!tail.empty() && tail[0] == '_' && ParseInt32(tail.substr(1), n)) number = int64_t(n) + 1;
  }
  std::string digits = std::to_string(number);
  // Padding to width - 1 keeps one character spare, so "CUST_99" can grow to "CUST_100" within the
  // limit of 8.
  size_t pad = width - 1 > 0 ? static_cast<size_t>(width - 1) : 0;
  if (digits.size() < pad) digits.insert(0, pad - digits.size(), '0');
  return base + "_" + digits;
}
