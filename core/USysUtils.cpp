/*
 * Answers questions about the running process (arguments, program name, language, folders) and
 * takes "/"-separated paths apart. The command line is loaded on first use unless SetCommandLine
 * stored one before; ParamCount, ParamStr and GetUILanguage all read that copy. It shares one
 * mutex with the application name, and the mutex is not recursive, so code holding it must not
 * call CommandLine.
 */
#include "core/USysUtils.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/UException.h"

namespace {
std::mutex gCmdLock;
// Separate from gCmdLine being empty, so a list that was set as empty is not replaced by the one
// from /proc.
bool gCmdSet = false;
TStringList gCmdLine;
std::string gAppName;

const TStringList& CommandLine() {
  std::lock_guard<std::mutex> g(gCmdLock);
  if (!gCmdSet) {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(in, arg, '\0')) gCmdLine.push_back(arg);
    gCmdSet = true;
  }
  return gCmdLine;
}
}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
  TStringList args;
  // A null entry becomes "" so that the arguments after it keep their index.
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  SetCommandLine(args);
}

void SetCommandLine(const TStringList& args) {
  std::lock_guard<std::mutex> g(gCmdLock);
  gCmdLine = args;
  gCmdSet = true;
}

int ParamCount() {
  const auto& c = CommandLine();
  return c.empty() ? 0 : static_cast<int>(c.size()) - 1;
}

std::string ParamStr(int index) {
  const auto& c = CommandLine();
  if (index < 0 || static_cast<size_t>(index) >= c.size()) return "";
  return c[static_cast<size_t>(index)];
}

std::string GetApplicationName() {
  {
    // The enclosing block releases the lock before ParamStr below takes it again; holding it
    // longer would deadlock.
    std::lock_guard<std::mutex> g(gCmdLock);
    if (!gAppName.empty()) return gAppName;
  }
  std::string exe;
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink writes no terminating NUL, so the length has to come from n.
  if (n > 0) exe.assign(buf, static_cast<size_t>(n));
  else exe = ParamStr(0);
  std::string name = ExtractFileName(exe);
  std::string ext = ExtractFileExt(name);
  return name.substr(0, name.size() - ext.size());
}

void SetApplicationName(const std::string& name) {
  std::lock_guard<std::mutex> g(gCmdLock);
  gAppName = name;
}

std::string GetPlatformName() { return "Linux"; }

std::string GetOSVersion() {
  // uname(2) itself: no shell and no child process, which would inherit the program's
  // environment (a password in VENDRAKOLITH_PASSWORD among it) and run whatever "uname"
  // PATH finds first. The text is the one "uname -a" prints on GNU/Linux.
  struct utsname u {};
  if (::uname(&u) != 0) return "Unknown Linux version";
  return std::string(u.sysname) + " " + u.nodename + " " + u.release + " " + u.version + " " +
         u.machine + " GNU/Linux\n";
}

std::string GetUILanguage() {
  std::string lang;
  int n = ParamCount();
  for (int i = 1; i < n; ++i) {  // an option given as the last argument has no value
    std::string a = ParamStr(i);
    if (a == "--LANG" || a == "-l" || a == "--lang") lang = ParamStr(i + 1);
  }
  // An option with an empty value counts as not given and falls through to $LANG.
  if (!lang.empty()) return lang;
  if (const char* l = std::getenv("LANG"); l && *l) return l;
  return "en";
}

std::string GetHomeFolder() {
  const char* h = std::getenv("HOME");
  // An empty $HOME is treated like a missing one: next comes the account's passwd entry, then "/".
  std::string home = h ? h : "";
  if (home.empty()) {
    if (struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  return IncludeTrailingPathDelimiter(home.empty() ? "/" : home);
}

std::string GetDocumentsFolder() { return GetHomeFolder() + "Documents/"; }

std::string IncludeTrailingPathDelimiter(const std::string& path) {
  if (!path.empty() && path.back() == '/') return path;
  return path + "/";
}

std::string ExtractFilePath(const std::string& path) {
  size_t p = path.rfind('/');
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& path) {
  size_t p = path.rfind('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFileExt(const std::string& path) {
  std::string name = ExtractFileName(path);
  // Only the last component is searched: "a.d/file" gives "", "x.tar.gz" gives ".gz", and
  // ".profile" is all extension.
  size_t p = name.rfind('.');
  return p == std::string::npos ? std::string() : name.substr(p);
}

// ext brings its own dot: with ".log", both "a/b.txt" and "a/b" become "a/b.log".
std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  std::string e = ExtractFileExt(path);
  return path.substr(0, path.size() - e.size()) + ext;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void ForceDirectories(const std::string& path, unsigned mode) {
  if (path.empty() || DirectoryExists(path)) return;
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // Final slashes had to go first: ExtractFilePath of "/a/b/" is "/a/b/" itself, so the parent
  // "/a/" would not be reached.
  std::string parent = ExtractFilePath(p);
  if (!parent.empty() && parent != p) ForceDirectories(parent, mode);
  // EEXIST is accepted because another process may create the folder in the meantime; the check
  // below then tells a folder from a file of that name.
  if (::mkdir(p.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
    throw Exception("Cannot create folder \"" + p + "\": " + std::strerror(errno));
  if (!DirectoryExists(p)) throw Exception("Cannot create folder \"" + p + "\": not a folder");
}
