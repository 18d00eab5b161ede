#pragma once
// System queries and small file-system helpers shared by every layer.

#include <string>

#include "core/UTypes.h"

// The process's command line. Read from /proc/self/cmdline unless a program body
// (or a test) sets it first. Index 0 is the program path.
void SetCommandLine(int argc, const char* const* argv);
void SetCommandLine(const TStringList& args);
int ParamCount();                  // arguments after the program path
std::string ParamStr(int index);   // "" when out of range

// The running program's name: its executable file name without extension
// (e.g. "VendrakolithCmd"). SetApplicationName overrides it (tests).
std::string GetApplicationName();
void SetApplicationName(const std::string& name);

std::string GetPlatformName();  // "Linux"
// The text "uname -a" prints (kernel name, host name, release, version, machine,
// "GNU/Linux", then a line end), read through uname(2) without starting a program;
// "Unknown Linux version" when that fails. Never raises.
std::string GetOSVersion();
// The value after the last "--LANG", "-l" or "--lang" argument, else $LANG, else "en".
std::string GetUILanguage();
// $HOME + "Documents/", whether or not it exists.
std::string GetDocumentsFolder();
// The home folder with a final "/".
std::string GetHomeFolder();

// Path helpers on "/"-separated paths.
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExtractFilePath(const std::string& path);  // up to and including the last "/"
std::string ExtractFileName(const std::string& path);  // after the last "/"
// From the last "." of the last path component on; "" when there is none.
std::string ExtractFileExt(const std::string& path);
std::string ChangeFileExt(const std::string& path, const std::string& ext);
bool FileExists(const std::string& path);       // a regular file (after links)
bool DirectoryExists(const std::string& path);
// Creates the folder and its missing parents with the given mode; raises on failure.
void ForceDirectories(const std::string& path, unsigned mode = 0700);
