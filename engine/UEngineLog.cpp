#include "engine/UEngineLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/UApp.h"
#include "core/UAppDataFolder.h"
#include "core/UException.h"

std::string EngineAppDataFolder() { return EnsureAppDataFolder(); }

bool EngineGUIMode() { return GUIMode; }
