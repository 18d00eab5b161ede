#include "engine/UEngineLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/UApp.h"
#include "core/UAppDataFolder.h"
#include "core/UException.h"
#include "engine/UTextEncoding.h"

std::string EngineReadWholeFile(const std::string& fileName) { return ReadFileBytes(fileName); }

std::string EngineAppDataFolder() { return EnsureAppDataFolder(); }

bool EngineGUIMode() { return GUIMode; }
