#pragma once
// Section DBImport of "config.ini": the column type the table creator gives a column
// that has none. Read once; edited by hand, never written by the system.

#include <string>

class TDBImportSettings {
public:
  // Reads key DefaultFieldType of section DBImport of the given file, untrimmed. A
  // missing file, section or key leaves the setting empty.
  static void Load(const std::string& configIniPath);
  // The setting; read from the application data folder's "config.ini" on first use
  // unless Load ran before. Empty when no config.ini gives one.
  static const std::string& DefaultFieldType();
};
