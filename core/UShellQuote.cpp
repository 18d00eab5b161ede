#include "core/UShellQuote.h"

std::string ShellDoubleQuote(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '\0') break;
    if (c == '"' || c == '$' || c == '`' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
