/*
 * Builds the per-user folder path from the environment and the program's name, and reads and
 * writes single settings in an ini file under it. Paths are worked out on every call, so a changed
 * XDG_CONFIG_HOME counts from the next one. A failed read gives an empty text, while a failed
 * write raises.
 */
#include "core/UAppDataFolder.h"

#include <cstdlib>

#include "core/UException.h"
#include "core/UIniFile.h"
#include "core/ULog.h"
#include "core/UStrUtils.h"
#include "core/USysUtils.h"

std::string GetAppDataFolder(const std::string& productName) {
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
    base = IncludeTrailingPathDelimiter(x);
  else
    base = GetHomeFolder() + ".config/";
  std::string last = GetApplicationName();
  // With the default product, "VendrakolithCmd_x" becomes "Vendrakolith_x" here and "Vendrakolith"
  // two steps on.
  if (size_t p = last.find(productName + "Cmd"); p != std::string::npos)
    last.replace(p, productName.size() + 3, productName);
  if (last.rfind(productName + "_", 0) == 0) last = productName;
  if (last.empty()) last = productName;
  return base + last + "/";
}

std::string EnsureAppDataFolder() {
  std::string folder = GetAppDataFolder();
  ForceDirectories(folder, 0700);
  return folder;
}

std::string GetConfIniPath() { return GetAppDataFolder() + "conf.ini"; }
std::string GetConfigIniPath() { return GetAppDataFolder() + "config.ini"; }
std::string GetErrorLogPath() { return GetAppDataFolder() + "exception.log"; }

std::string ReadAppSetting(const std::string& key) {
  try {
    return TIniFile(GetConfIniPath()).ReadString("App", key, "");
  } catch (const Exception& e) {
    // An unreadable file reads as absent; a write still refuses to replace it.
    TLog::GetGlobalLogger()->Debug(e.Message());
    return "";
  }
}

void WriteAppSetting(const std::string& key, const std::string& value) {
  TIniFile(GetConfIniPath()).WriteString("App", key, value);
}

bool ReadBoolText(const std::string& text, bool def) {
  std::string t = Trim(text);
  if (t.empty()) return def;
  if (LowerCase(t) == "true") return true;
  if (LowerCase(t) == "false") return false;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  // A sign alone is not a number.
  if (i >= t.size()) return def;
  for (size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return def;
  // Looks for a non-zero digit instead of converting, so long numbers cannot overflow: "-1" is
  // true, "+00" is false.
  return t.find_first_not_of("0", i) != std::string::npos;
}

std::string BoolToText(bool value) { return value ? "-1" : "0"; }
