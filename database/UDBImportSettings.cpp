/*
 * Keeps one process-wide column type in a function-local static; a load from an ini file replaces
 * it, and the getter triggers that load when none has run.
 */
#include "database/UDBImportSettings.h"

#include <filesystem>

#include "core/UAppDataFolder.h"
#include "core/UIniFile.h"

namespace {
struct TState {
  bool Loaded = false;
  std::string DefaultFieldType;
};
TState& State() {
  static TState state;
  return state;
}
}  // namespace

void TDBImportSettings::Load(const std::string& configIniPath) {
  TState& s = State();
  // Set before the file is looked for, so a missing file also counts as loaded and later calls do
  // not search again.
  s.Loaded = true;
  s.DefaultFieldType.clear();
  std::error_code ec;
  if (!std::filesystem::exists(configIniPath, ec)) return;
  TIniFile ini(configIniPath);
  s.DefaultFieldType = ini.ReadString("DBImport", "DefaultFieldType", "");
}

const std::string& TDBImportSettings::DefaultFieldType() {
  // Read on first use: the setting is process-wide and fixed from then on.
  if (!State().Loaded) Load(GetConfigIniPath());
  return State().DefaultFieldType;
}
