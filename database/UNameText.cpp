/*
 * Byte-wise text routines that keep no state; EncloseEscaped and IsEnclosed are a pair, the second
 * accepting what the first produces.
 */
#include "database/UNameText.h"

namespace vkdb {

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0 && text.size() >= prefix.size();
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // An empty `from` is found at every position, so the loop below would never end.
  if (from.empty()) return text;
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // Goes on after the inserted text, so a `to` that holds `from` ("a" to "aa") is not replaced
    // again.
    pos += to.size();
  }
  return text;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t pos = text.find(separator, start);
    if (pos == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string result;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) result += separator;
    result += parts[i];
  }
  return result;
}

std::string CutUtf8(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[cut] is the first byte dropped: with "aé" (3 bytes) and a limit of 2 it is a continuation
  // byte, so the cut moves to 1 and leaves "a".
  size_t cut = maxBytes;
  // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

std::string EncloseEscaped(const std::string& text, char open, char close) {
  std::string result(1, open);
  for (char c : text) {
    result += c;
    if (c == close) result += c;
  }
  result += close;
  return result;
}

bool IsEnclosed(const std::string& text, char open, char close) {
  if (text.size() < 2 || text.front() != open || text.back() != close) return false;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] != close) continue;
    // The bound keeps the final `close` out of a pair: "[a]]b]" passes, but in "[a]]" the `close`
    // at index 2 is followed only by the final one, so the text is refused.
    if (i + 2 < text.size() && text[i + 1] == close)
      ++i;  // a doubled closing character stands for one
    else
      return false;
  }
  return true;
}

}  // namespace vkdb
