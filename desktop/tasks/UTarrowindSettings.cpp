/*
 * Moves one static flag between memory and the config file: Load takes false for a missing key,
 * and Save makes the data folder before writing.
 */
#include "desktop/tasks/UTarrowindSettings.h"

#include "core/UAppDataFolder.h"
#include "core/UIniFile.h"
#include "core/USysUtils.h"

void TTarrowindSettings::Load()
{
    const std::string file = GetConfigIniPath();
    if (!FileExists(file))
        return;
    TIniFile ini(file);
    UseLobValueAsName = ini.ReadBool("Export", "UseLobValueAsName", false);
}

void TTarrowindSettings::Save()
{
    EnsureAppDataFolder();
    TIniFile ini(GetConfigIniPath());
    ini.WriteBool("Export", "UseLobValueAsName", UseLobValueAsName);
}
