/*
 * Forwards two calls to the application core and makes text fit for a single log line by escaping
 * its control characters.
 */
#include "engine/UEngineLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/UApp.h"
#include "core/UAppDataFolder.h"
#include "core/UException.h"

std::string EngineAppDataFolder() { return EnsureAppDataFolder(); }

bool EngineGUIMode() { return GUIMode; }

std::string EscapeLogText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, are not negative and pass unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7f) {
      out += c;
      continue;
    }
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default: {
        static const char* const hex = "0123456789abcdef";
        out += "\\x";
        // High half first: byte 0x1b becomes \x1b.
        out += hex[u >> 4];
        out += hex[u & 15];
      }
    }
  }
  return out;
}
