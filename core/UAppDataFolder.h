#pragma once
// The per-user application data folder shared by the desktop and console programs,
// and the user settings in its "conf.ini".

#include <string>

// "<XDG_CONFIG_HOME or ~/.config>/<program name>/" with the program name folded onto
// productName: "<productName>Cmd" and "<productName>_<anything>" both give productName,
// so the console program and renamed builds share the desktop program's folder. Only the
// last folder is examined. The folder is not created here.
std::string GetAppDataFolder(const std::string& productName = "Vendrakolith");
// Creates the folder (mode 0700) when it is missing and returns it.
std::string EnsureAppDataFolder();

std::string GetConfIniPath();    // folder + "conf.ini"
std::string GetConfigIniPath();  // folder + "config.ini"
std::string GetErrorLogPath();   // folder + "exception.log"

// Section App of "conf.ini", opened for each single value; "" when key or file is absent
// (or the file cannot be read).
std::string ReadAppSetting(const std::string& key);
// Saves at once; creates the file and its folder when missing; raises on failure.
void WriteAppSetting(const std::string& key, const std::string& value);

// The Boolean texts of "conf.ini": true for "-1", any other non-zero number or "True"
// (any case); false for "0" or "False"; def for anything else, "" included.
bool ReadBoolText(const std::string& text, bool def);
// "-1" or "0".
std::string BoolToText(bool value);
