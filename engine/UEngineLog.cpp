#include "engine/UEngineLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/UApp.h"
#include "core/UAppDataFolder.h"
#include "core/UException.h"

std::string EngineReadWholeFile(const std::string& fileName) {
  FILE* f = std::fopen(fileName.c_str(), "rb");
  if (!f) throw Exception("Cannot open file \"" + fileName + "\": " + std::strerror(errno));
  std::string bytes;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long size = std::ftell(f);
    if (size > 0) bytes.reserve(static_cast<size_t>(size));
    std::fseek(f, 0, SEEK_SET);
  }
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  bool failed = std::ferror(f) != 0;
  int err = errno;
  std::fclose(f);
  if (failed) throw Exception("Cannot read file \"" + fileName + "\": " + std::strerror(err));
  return bytes;
}

std::string EngineAppDataFolder() { return EnsureAppDataFolder(); }

bool EngineGUIMode() { return GUIMode; }
