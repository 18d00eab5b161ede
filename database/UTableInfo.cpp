/*
 * Stores table properties as ordered name/value entries and turns catalog text into flags and bare
 * defaults. Lookups scan the list from the front and compare exact names; SetValue updates in
 * place, so an entry keeps its position and a name set only through it stays unique. Flags pass
 * through the same entries as text, written by SetFlag and read back by Flag.
 */
#include "database/UTableInfo.h"

#include <algorithm>
#include <cstdlib>

#include "core/UStrUtils.h"
#include "database/UNameText.h"

std::string TExactNameValueList::Value(const std::string& name) const {
  for (const auto& [n, v] : items_)
    if (n == name) return v;
  return {};
}

bool TExactNameValueList::Has(const std::string& name) const {
  return std::any_of(items_.begin(), items_.end(), [&](const TEntry& e) { return e.first == name; });
}

// Changing a value keeps the entry's place in the order; only a new name goes to the end.
void TExactNameValueList::SetValue(const std::string& name, const std::string& value) {
  for (auto& [n, v] : items_)
    if (n == name) {
      v = value;
      return;
    }
  items_.emplace_back(name, value);
}

void TExactNameValueList::Remove(const std::string& name) {
  std::erase_if(items_, [&](const TEntry& e) { return e.first == name; });
}

bool TExactNameValueList::Flag(const std::string& name) const { return ReadFlag(Value(name)); }

void TExactNameValueList::SetFlag(const std::string& name, bool value) {
  SetValue(name, FlagText(value));
}

bool ReadFlag(const std::string& text) {
  if (LowerCase(text) == "true") return true;
  if (text.empty() || static_cast<unsigned char>(text.back()) <= ' ') return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  // The number must span the text: "-1" and "0.5" are true, "1x" is false.
  double number = std::strtod(begin, &end);
  if (end != begin + text.size()) return false;  // not a number as a whole
  return number != 0;
}

namespace {

// True when text[0] is "(" and its matching ")" is the last character.
bool WhollyParenthesised(const std::string& text) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
  int depth = 0;
  bool inQuote = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\'') inQuote = !inQuote;  // a doubled quote toggles twice
    if (inQuote) continue;
    // The first ")" that brings the depth back to 0 decides: in "(a)+(b)" that is index 2, not the
    // last, so the answer is false. Parentheses inside quotes do not count.
    if (c == '(') ++depth;
    else if (c == ')' && --depth == 0) return i == text.size() - 1;
  }
  return false;
}

}  // namespace

std::string UnwrapDefaultValue(const std::string& catalogText) {
  std::string text = catalogText;
  while (WhollyParenthesised(text)) text = text.substr(1, text.size() - 2);
  if (!text.empty() && text.front() == '\'') {
    std::string inner;
    // For 'a''b'::text the doubled quote adds one quote and the next single quote ends the loop,
    // giving a'b.
    for (size_t i = 1; i < text.size(); ++i) {
      if (text[i] != '\'') {
        inner += text[i];
      } else if (i + 1 < text.size() && text[i + 1] == '\'') {
        inner += '\'';
        ++i;
      } else {
        break;  // the closing quote; anything after it (a cast) is not part of the value
      }
    }
    text = inner;
  }
  return text;
}
