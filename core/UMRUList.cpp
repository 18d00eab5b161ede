/*
 * Keeps recent lists in memory, newest first, and rewrites the list file after each change.
 * TMRUListFileStore handles plain lines; TStoreInfoMRUList puts descriptors on top of it, turned
 * into lines by ToText and back by FromText, and also deletes the settings files of entries it
 * drops. A new settings file comes from CreateStoredLogonFile, is filled by the caller and is then
 * entered with Add. Deletions go through DeleteStoredSettingsFile, which checks folder, name and
 * file type first.
 */
#include "core/UMRUList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>

#include "core/UAppDataFolder.h"
#include "core/UException.h"
#include "core/UFileUtils.h"
#include "core/UIniFile.h"
#include "core/ULog.h"
#include "core/UStrUtils.h"
#include "core/USysUtils.h"
#include "core/UTimeUtils.h"

// A recent list is a convenience: one that is missing or cannot be read starts empty
// instead of stopping the window that asked for it, and the next change rewrites it.
static TStringList ReadRecentLines(const std::string& file) {
  try {
    return ReadListFileLines(file, "recent list");
  } catch (const Exception& e) {
    struct stat st;
    // When stat succeeds the file is there but could not be read, which gets a debug line; a list
    // that was never saved stays silent.
    if (::stat(file.c_str(), &st) == 0) TLog::GetGlobalLogger()->Debug("Recent list: " + e.Message());
    return {};
  }
}

TMRUListFileStore::TMRUListFileStore(std::string fileName, int maxCount, bool wholeListLimit)
    : FFileName(std::move(fileName)), FMaxCount(maxCount), FWholeListLimit(wholeListLimit),
      FLines(ReadRecentLines(FFileName)) {}

void TMRUListFileStore::Add(const std::string& line) {
  // The file holds one entry per line, so a break would turn into two entries at the next load.
  if (line.find_first_of("\r\n") != std::string::npos) throw Exception("A recent-list entry cannot hold a line break");
  for (size_t i = 0; i < FLines.size(); ++i)
    if (SameText(FLines[i], line)) {
      FLines.erase(FLines.begin() + static_cast<long>(i));
      break;
    }
  FLines.insert(FLines.begin(), line);
  if (FWholeListLimit) {
    while (static_cast<int>(FLines.size()) > FMaxCount && !FLines.empty()) FLines.pop_back();
  } else {
    std::string ext = ExtractFileExt(line);
    auto count = [&] {
      int n = 0;
      for (const auto& l : FLines) n += ExtractFileExt(l) == ext;
      return n;
    };
    // Entries with other extensions stay in place while the oldest with this one goes: with a
    // limit of 2 and a.txt, b.txt, c.ini, adding d.txt makes three .txt, so b.txt is erased and
    // d.txt, a.txt, c.ini remain.
    while (count() > FMaxCount) {
      for (size_t i = FLines.size(); i-- > 0;)
        if (ExtractFileExt(FLines[i]) == ext) {
          FLines.erase(FLines.begin() + static_cast<long>(i));
          break;
        }
    }
  }
  Save();
}

std::string TMRUListFileStore::Get(int index) const {
  if (index < 0 || index >= Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return FLines[static_cast<size_t>(index)];
}

void TMRUListFileStore::Delete(int index) {
  if (index < 0 || index >= Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  FLines.erase(FLines.begin() + index);
  Save();
}

bool TMRUListFileStore::Contains(const std::string& line) const {
  for (const auto& l : FLines)
    if (SameText(l, line)) return true;
  return false;
}

void TMRUListFileStore::Save() const {
  std::string text;
  for (const auto& l : FLines) text += l + "\n";
  WriteFileAtomically(FFileName, text, TIniFile::KeepFileMode);
}

std::string TStoreInfoDesc::ToText() const {
  std::string caption = Caption;
  // The store's Add raises on line breaks, so a caption containing one could not be saved without
  // this.
  for (auto& c : caption)
    if (c == '\r' || c == '\n') c = ' ';
  return Time + "|" + IniFile + "|" + caption;
}

void TStoreInfoDesc::FromText(const std::string& text) {
  Time.clear();
  IniFile.clear();
  Caption.clear();
  if (text.empty()) return;
  TStringList parts;
  SplitString(text, "|", parts);
  if (parts.size() > 0) Time = parts[0];
  if (parts.size() > 1) IniFile = parts[1];
  if (parts.size() > 2) Caption = parts[2];
}

std::string EncodeCaption(const std::string& caption) {
  std::string s = caption;
  for (auto& c : s)
    if (c == '=') c = '~';
  return s;
}

bool IsStoredLogonFileName(const std::string& fileName) {
  static const std::regex re("[A-Za-z0-9]+_\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}(_\\d{1,9})?\\.ini");
  return std::regex_match(fileName, re);
}

void DeleteStoredSettingsFile(const std::string& path) {
  if (ExtractFilePath(path) != GetAppDataFolder() || !IsStoredLogonFileName(ExtractFileName(path))) {
    TLog::GetGlobalLogger()->Debug("Recent list: not deleting \"" + path + "\": not a stored settings file");
    return;
  }
  struct stat st;
  // lstat looks at the name itself, so a symbolic link does not pass as a regular file and is left
  // alone.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    TLog::GetGlobalLogger()->Debug("Recent list: cannot delete \"" + path + "\": " + std::strerror(errno));
}

// storeKey must consist of ASCII letters and digits, or IsStoredLogonFileName does not recognise
// the file and the list will not delete it.
std::string CreateStoredLogonFile(const std::string& storeKey, TDateTime time) {
  std::string folder = EnsureAppDataFolder();
  std::string stem = folder + storeKey + "_" + FormatFileTimestamp(time);
  for (int n = 1; n < 1000; ++n) {
    std::string path = stem + (n == 1 ? "" : "_" + std::to_string(n)) + ".ini";
    // O_EXCL makes the check and the creation one step, so two programs cannot both get the same
    // name; EEXIST moves on to the next suffix.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) throw Exception("Cannot create file \"" + path + "\": " + std::strerror(errno));
  }
  throw Exception("Cannot create a stored-logon file for \"" + stem + "\"");
}

TStoreInfoMRUList::TStoreInfoMRUList(const std::string& listName, int maxCount)
    : FMaxCount(maxCount), FStore(GetAppDataFolder() + "recent_" + listName + "_list.txt", maxCount, true) {}

void TStoreInfoMRUList::Get(int index, TStoreInfoDesc& desc) const { desc.FromText(FStore.Get(index)); }

// The caption as it reads back from the list file (trimmed, cut at "|").
static std::string StoredCaption(const std::string& caption) {
  TStoreInfoDesc d;
  d.Caption = caption;
  d.FromText(d.ToText());
  return d.Caption;
}

std::string TStoreInfoMRUList::GetIniFileByCaption(const std::string& caption) const {
  std::string key = EncodeCaption(StoredCaption(caption));
  TStoreInfoDesc d;
  for (int i = 0; i < FStore.Count(); ++i) {
    d.FromText(FStore.Get(i));
    // Both sides are encoded, so a caption that has been through EncodeCaption still finds its
    // entry: "a~b" matches a stored "a=b".
    if (EncodeCaption(d.Caption) == key) return d.IniFile;
  }
  return "";
}

void TStoreInfoMRUList::RemoveByCaption(const std::string& captionIn) {
  std::string caption = StoredCaption(captionIn);
  TStoreInfoDesc d;
  // Runs from the end, since Delete moves the later entries down by one index.
  for (int i = FStore.Count() - 1; i >= 0; --i) {
    d.FromText(FStore.Get(i));
    if (d.Caption == caption) {
      FStore.Delete(i);
      DeleteStoredSettingsFile(d.IniFile);
    }
  }
}

void TStoreInfoMRUList::DeleteOverflowFile(const std::string& keep) {
  TStoreInfoDesc d;
  // The coming Add puts one entry on top and so pushes out those from index FMaxCount - 1 on: with
  // a limit of 3 and three entries, the one at index 2. A limit of 0 starts at -1, which is
  // skipped.
  for (int i = FMaxCount - 1; i < FStore.Count(); ++i) {
    if (i < 0) continue;
    d.FromText(FStore.Get(i));
    if (d.IniFile != keep) DeleteStoredSettingsFile(d.IniFile);
  }
}

void TStoreInfoMRUList::Add(const TStoreInfoDesc& desc) {
  // The order matters: removing the same caption first can make room, so that no other entry loses
  // its file. The overflow files must go before FStore.Add, which drops the entries that name
  // them.
  RemoveByCaption(desc.Caption);
  if (FStore.Count() >= FMaxCount) DeleteOverflowFile(desc.IniFile);
  FStore.Add(desc.ToText());
}
