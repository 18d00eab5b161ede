/*
 * Quotes a value as one shell word and splits a command line back into words, so that ShellWords
 * recovers what ShellDoubleQuote wrote, up to a NUL.
 */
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

TStringList ShellWords(const std::string& line) {
  TStringList words;
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    // Set before quotes are examined, so that "" yields an empty word; quoted and bare parts join,
    // making a"b c"d the single word ab cd.
    inWord = true;
    // A backslash that ends the line has nothing to escape and is kept literally.
    if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
    } else if (c == '\'') {
      for (++i; i < line.size() && line[i] != '\''; ++i) word += line[i];
    } else if (c == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        const bool escaped = line[i] == '\\' && i + 1 < line.size() &&
                             (line[i + 1] == '"' || line[i + 1] == '$' || line[i + 1] == '`' || line[i + 1] == '\\');
        word += line[escaped ? ++i : i];
      }
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}
