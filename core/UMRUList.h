#pragma once
// Most-recently-used lists kept as text files in the application data folder.

#include <string>

#include "core/UTypes.h"

// A list of text lines, newest first, one per file line. Limited over the whole list,
// or per file extension of the lines (each extension keeps at most max lines). The file
// is read once when the store is made and rewritten after every change.
class TMRUListFileStore {
public:
  TMRUListFileStore(std::string fileName, int maxCount, bool wholeListLimit);
  const std::string& FileName() const { return FFileName; }
  bool WholeListLimit() const { return FWholeListLimit; }

  // Moves an equal line (ignoring case) to the top with the new spelling, or inserts it
  // there, drops what exceeds the limit and saves. A line with a line break raises.
  void Add(const std::string& line);
  std::string Get(int index) const;
  void Delete(int index);
  bool Contains(const std::string& line) const;
  int Count() const { return static_cast<int>(FLines.size()); }
  const TStringList& Lines() const { return FLines; }

private:
  void Save() const;
  std::string FFileName;
  int FMaxCount;
  bool FWholeListLimit;
  TStringList FLines;
};

// One stored-settings entry: "Time|IniFile|Caption".
class TStoreInfoDesc {
public:
  std::string Time;     // "yyyy-mm-dd hh:nn:ss"
  std::string IniFile;  // the settings file
  std::string Caption;
  std::string ToText() const;
  void FromText(const std::string& text);
};

// The caption with every "=" replaced by "~".
std::string EncodeCaption(const std::string& caption);

// A recent list of stored settings files ("recent_<name>_list.txt"). The list owns the
// files it names: replacing an entry, or letting it fall off the list, deletes its file;
// but only a regular file directly inside the application data folder whose name has
// the stored-logon form is ever deleted, whatever the list file says.
class TStoreInfoMRUList {
public:
  TStoreInfoMRUList(const std::string& listName, int maxCount);
  // Write the settings file first, then add its descriptor.
  void Add(const TStoreInfoDesc& desc);
  void Get(int index, TStoreInfoDesc& desc) const;
  // The settings file of the newest entry with that caption; "" when none.
  std::string GetIniFileByCaption(const std::string& caption) const;
  int Count() const { return FStore.Count(); }
  const std::string& FileName() const { return FStore.FileName(); }

private:
  void RemoveByCaption(const std::string& caption);
  void DeleteOverflowFile(const std::string& keep);
  int FMaxCount;
  TMRUListFileStore FStore;
};

// True for "<StoreKey>_yyyy_mm_dd_hh_nn_ss.ini", optionally with "_<n>" before ".ini".
bool IsStoredLogonFileName(const std::string& fileName);
// A new, empty stored-logon file (mode 0600) in the application data folder named
// storeKey + "_" + the time as "yyyy_mm_dd_hh_nn_ss" + ".ini"; when that name is taken
// (two logons in one second), "_2", "_3" ... is added before ".ini". Returns its path.
std::string CreateStoredLogonFile(const std::string& storeKey, TDateTime time);
// Deletes a stored settings file when it is one (see TStoreInfoMRUList); anything else,
// and a file that is already gone, is left alone.
void DeleteStoredSettingsFile(const std::string& path);
