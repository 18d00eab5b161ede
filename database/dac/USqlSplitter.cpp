// The statement splitter of TUniScript (SplitSqlStatements, declared in UUniDAC.h).

#include <string>
#include <vector>

#include "database/dac/UAccessDriver.h"
#include "database/dac/UUniDAC.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

class TSplitter {
public:
  TSplitter(const std::string& script, TScriptDialect dialect) : s_(script), d_(dialect) {}

  std::vector<std::string> Run() {
    const size_t n = s_.size();
    size_t i = 0;
    while (i < n) {
      if (lineStart_ && LineCommand(i)) continue;
      char c = s_[i];
      if (c == '\n') { lineStart_ = true; ++i; continue; }
      if (IsSpace(c)) { ++i; continue; }
      size_t skip = SkipComment(i);
      if (skip) { i = skip; continue; }  // a comment does not end "line start"
      lineStart_ = false;
      if (!plsql_ && depth_ == 0 && s_.compare(i, term_.size(), term_) == 0) {
        Emit(i, i + term_.size());
        i += term_.size();
        continue;
      }
      hasContent_ = true;
      skip = SkipQuoted(i);
      if (skip) { i = skip; continue; }
      if (IsWordChar(c) && (i == 0 || !IsWordChar(s_[i - 1]))) {
        size_t j = i;
        while (j < n && IsWordChar(s_[j])) ++j;
        Word(UpperCase(s_.substr(i, j - i)));
        i = j;
        continue;
      }
      ++i;
    }
    Emit(n, n);
    return std::move(out_);
  }

private:
  // Ends the current statement at `end`; the next starts at `next`.
  void Emit(size_t end, size_t next) {
    if (hasContent_) {
      std::string text = Trim(s_.substr(start_, end - start_));
      if (!text.empty()) out_.push_back(std::move(text));
    }
    start_ = next;
    hasContent_ = false;
    lead_.clear();
    depth_ = 0;
    trigger_ = false;
    plsql_ = false;
  }

  // Commands that stand on a line of their own: SET TERM (Firebird), DELIMITER (MySQL),
  // GO (SQL Server), "/" (Oracle). Returns true when one was consumed at `i`.
  bool LineCommand(size_t& i) {
    size_t b = i;
    while (b < s_.size() && (s_[b] == ' ' || s_[b] == '\t')) ++b;
    size_t eol = s_.find('\n', b);
    if (eol == std::string::npos) eol = s_.size();
    std::string line = Trim(s_.substr(b, eol - b));
    std::string upper = UpperCase(line);
    auto startsWord = [&](const char* word, size_t len) {
      return upper.compare(0, len, word) == 0 && (upper.size() == len || IsSpace(upper[len]));
    };
    if (d_ == TScriptDialect::SqlServer && upper == "GO") {
      Emit(b, eol);
      i = eol;
      return true;
    }
    if (d_ == TScriptDialect::Oracle && upper == "/") {
      Emit(b, eol);
      i = eol;
      return true;
    }
    if (hasContent_) return false;
    if (d_ == TScriptDialect::MySQL && startsWord("DELIMITER", 9)) {
      std::string delimiter = Trim(line.substr(9));
      if (delimiter.empty()) return false;
      term_ = delimiter;
      start_ = eol;
      i = eol;
      return true;
    }
    if (d_ == TScriptDialect::InterBase && startsWord("SET", 3)) {
      std::string rest = Trim(line.substr(3));
      if (UpperCase(rest.substr(0, 4)) != "TERM" || rest.size() < 5 || !IsSpace(rest[4])) return false;
      rest = Trim(rest.substr(4));
      // "SET TERM ^ ;", "SET TERM ^;" or "SET TERM ; ^": the new terminator, then the old one.
      size_t k = 0;
      while (k < rest.size() && !IsSpace(rest[k])) ++k;
      std::string token = rest.substr(0, k);
      if (token.size() > term_.size() && token.compare(token.size() - term_.size(), term_.size(), term_) == 0)
        token.resize(token.size() - term_.size());
      if (token.empty()) return false;
      term_ = token;
      start_ = eol;
      i = eol;
      return true;
    }
    return false;
  }

  size_t SkipComment(size_t i) const {
    const size_t n = s_.size();
    if (s_[i] == '-' && i + 1 < n && s_[i + 1] == '-') return LineEnd(i);
    if (s_[i] == '#' && d_ == TScriptDialect::MySQL) return LineEnd(i);
    if (s_[i] == '/' && i + 1 < n && s_[i + 1] == '*') {
      size_t e = s_.find("*/", i + 2);
      return e == std::string::npos ? n : e + 2;
    }
    return 0;
  }

  size_t LineEnd(size_t i) const {
    size_t e = s_.find('\n', i);
    return e == std::string::npos ? s_.size() : e;
  }

  size_t SkipQuoted(size_t i) const {
    const size_t n = s_.size();
    char c = s_[i];
    char close = 0;
    bool backslash = false;
    if (c == '\'') {
      close = '\'';
      backslash = d_ == TScriptDialect::MySQL ||
                  (d_ == TScriptDialect::PostgreSQL && i > 0 && (s_[i - 1] == 'E' || s_[i - 1] == 'e') &&
                   (i < 2 || !IsWordChar(s_[i - 2])));
    } else if (c == '"') {
      close = '"';
      backslash = d_ == TScriptDialect::MySQL;
    } else if (c == '`' && (d_ == TScriptDialect::MySQL || d_ == TScriptDialect::SQLite)) {
      close = '`';
    } else if (c == '[' && (d_ == TScriptDialect::SqlServer || d_ == TScriptDialect::SQLite ||
                            d_ == TScriptDialect::Generic)) {
      close = ']';
    } else if (c == '$' && d_ == TScriptDialect::PostgreSQL && (i == 0 || !IsWordChar(s_[i - 1]))) {
      size_t j = i + 1;
      while (j < n && s_[j] != '$' && (IsWordChar(s_[j]) && !(j == i + 1 && s_[j] >= '0' && s_[j] <= '9'))) ++j;
      if (j >= n || s_[j] != '$') return 0;
      std::string tag = s_.substr(i, j - i + 1);
      size_t e = s_.find(tag, j + 1);
      return e == std::string::npos ? n : e + tag.size();
    } else {
      return 0;
    }
    for (size_t j = i + 1; j < n; ++j) {
      if (backslash && s_[j] == '\\') { ++j; continue; }
      if (s_[j] == close) {
        if (close != ']' && j + 1 < n && s_[j + 1] == close) { ++j; continue; }
        return j + 1;
      }
    }
    return n;
  }

  // Words decide where ";" does not end a statement: inside SQLite trigger bodies
  // (BEGIN ... END, with CASE ... END inside) and Oracle PL/SQL blocks (ended by "/").
  void Word(const std::string& w) {
    if (lead_.size() < 4) {
      lead_.push_back(w);
      if (d_ == TScriptDialect::SQLite && lead_[0] == "CREATE" &&
          (w == "TRIGGER" && (lead_.size() == 2 || (lead_.size() == 3 && (lead_[1] == "TEMP" || lead_[1] == "TEMPORARY")))))
        trigger_ = true;
      if (d_ == TScriptDialect::Oracle) {
        if (lead_.size() == 1 && (w == "DECLARE" || w == "BEGIN")) plsql_ = true;
        if (lead_[0] == "CREATE" && (w == "PROCEDURE" || w == "FUNCTION" || w == "PACKAGE" || w == "TRIGGER" || w == "TYPE"))
          plsql_ = true;
      }
    }
    if (trigger_) {
      if (w == "BEGIN" || (depth_ > 0 && w == "CASE")) ++depth_;
      else if (w == "END" && depth_ > 0) --depth_;
    }
  }

  const std::string& s_;
  TScriptDialect d_;
  std::string term_ = ";";
  std::vector<std::string> out_;
  std::vector<std::string> lead_;
  size_t start_ = 0;
  bool hasContent_ = false;
  bool lineStart_ = true;
  bool trigger_ = false;
  bool plsql_ = false;
  int depth_ = 0;
};

}  // namespace

std::vector<std::string> SplitSqlStatements(const std::string& script, TScriptDialect dialect) {
  return TSplitter(script, dialect).Run();
}
