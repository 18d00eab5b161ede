/*
 * Finds "tnsnames.ora" through the environment and takes the net service aliases out of its text
 * with a small tokenizer instead of a full parser. LoadTnsNamesAliases joins the steps: locate the
 * file, read its bytes, parse them. The parser follows only the depth of parentheses, since an
 * alias is what stands before an equals sign outside all of them.
 */
#include "database/types/oracle/UOracleTnsNames.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "core/UFileUtils.h"
#include "core/UStrUtils.h"
#include "core/USysUtils.h"

std::string FindTnsNamesFile() {
  const char* admin = std::getenv("TNS_ADMIN");
  // An unset or empty TNS_ADMIN, or a directory without the file, falls through to the Oracle
  // home.
  if (admin && *admin) {
    std::string candidate = IncludeTrailingPathDelimiter(admin) + "tnsnames.ora";
    if (FileExists(candidate)) return candidate;
  }
  const char* homeEnv = std::getenv("ORACLE_HOME");
  std::string home = homeEnv ? homeEnv : "";
  for (const char* sub : {"network", "net80"}) {
    std::string candidate = home + "/" + sub + "/admin/tnsnames.ora";
    if (FileExists(candidate)) return candidate;
  }
  return "";
}

TStringList ParseTnsNamesAliases(const std::string& textIn) {
  // Whole-line comments go first, as the alias walk below never sees them.
  std::string text;
  {
    std::istringstream in(textIn);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (Trim(line).rfind('#', 0) == 0) continue;
      text += line;
      text += '\n';
    }
  }
  // '#' counts inside a word, so "DB#1" stays one token, while a '#' at the start of a token opens
  // a comment. Bytes from 0x80 up count too, which keeps non-ASCII names whole.
  auto isWordChar = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80; };

  TStringList list;
  int depth = 0;
  std::string alias;
  std::string prev;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= ' ') {
      ++i;
      continue;
    }
    if (c == '#') {  // comment to the end of the line
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    std::string token;
    bool word = false;
    if (isWordChar(c) && c != '#') {
      size_t j = i;
      while (j < text.size() && isWordChar(static_cast<unsigned char>(text[j]))) ++j;
      token = text.substr(i, j - i);
      word = true;
      i = j;
    } else {
      token = std::string(1, static_cast<char>(c));
      ++i;
    }
    if (depth == 0) {
      // A "." is only remembered in prev. "SALES.WORLD =" therefore gives "SALES", as the WORLD
      // suffix is dropped, while "SALES.EU =" gives "SALES.EU". A "-" is joined like a word, so
      // "my-db" comes out whole.
      if (word || token == "-") {
        if (prev == ".") {
          if (!SameText(token, "WORLD")) alias += "." + token;
        } else {
          alias += token;
        }
      } else if (token == "=") {
        list.push_back(alias);
        alias.clear();
      }
    }
    if (token == "(") {
      ++depth;
    } else if (token == ")") {
      // A surplus ")" is ignored; a negative depth would hide the aliases after it.
      if (depth > 0) --depth;
    }
    prev = token;
  }
  return list;
}

void LoadTnsNamesAliases(TStringList& list) {
  list.clear();
  std::string path = FindTnsNamesFile();
  if (path.empty()) return;
  list = ParseTnsNamesAliases(ReadFileBytes(path));
}
