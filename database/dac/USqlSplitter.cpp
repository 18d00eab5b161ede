// The statement splitter of TUniScript (SplitSqlScript, declared in UUniDAC.h). Each
// dialect ends statements where the database's own command-line client does: psql,
// the mariadb client, the sqlite3 shell, isql, sqlcmd and SQL*Plus.

#include <algorithm>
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
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

const char* const kNotRun = "; no statement of the script was run";

class TSplitter {
public:
  TSplitter(const std::string& script, TScriptDialect dialect) : s_(script), d_(dialect) {}

  std::vector<TSqlStatement> Run() {
    const size_t n = s_.size();
    size_t i = 0;
    while (i < n) {
      if (lineStart_ && LineCommand(i)) continue;
      const char c = s_[i];
      if (c == '\n') {
        lineStart_ = true;
        ++i;
        continue;
      }
      if (IsSpace(c)) {
        ++i;
        continue;
      }
      if (size_t end = SkipComment(i)) {  // a comment does not end "line start"
        i = end;
        continue;
      }
      lineStart_ = false;
      if (Terminates(i)) {
        Emit(i);
        i += term_.size();
        continue;
      }
      if (d_ == TScriptDialect::PostgreSQL && c == '\\') {
        i = MetaCommand(i);
        continue;
      }
      if (size_t end = SkipVersionComment(i)) {
        Content(i);
        i = end;
        continue;
      }
      Content(i);
      if (size_t end = SkipQuoted(i)) {
        i = end;
        continue;
      }
      if (IsWordChar(c) && (i == 0 || !IsWordChar(s_[i - 1]))) {
        size_t j = i;
        while (j < n && IsWordChar(s_[j])) ++j;
        Word(UpperCase(s_.substr(i, j - i)));
        i = j;
        continue;
      }
      if (d_ == TScriptDialect::PostgreSQL) {
        if (c == '(') ++parens_;
        else if (c == ')' && parens_ > 0) --parens_;
      }
      ++i;
    }
    Emit(n);
    return std::move(out_);
  }

private:
  // Line number (from 1) of position `pos`; positions asked for never go backwards.
  size_t LineAt(size_t pos) {
    for (; counted_ < pos && counted_ < s_.size(); ++counted_)
      if (s_[counted_] == '\n') ++line_;
    return line_;
  }

  std::string LineText(size_t pos) const {
    size_t b = pos == 0 ? std::string::npos : s_.rfind('\n', pos - 1);
    b = b == std::string::npos ? 0 : b + 1;
    size_t e = s_.find('\n', pos);
    return Trim(s_.substr(b, (e == std::string::npos ? s_.size() : e) - b));
  }

  [[noreturn]] void Refuse(size_t pos, const std::string& message) {
    throw ESqlScriptError(message + kNotRun, LineAt(pos), LineText(pos));
  }

  // The first character of a statement's text: comments before it are left out.
  void Content(size_t pos) {
    if (start_ == std::string::npos) start_ = pos;
  }

  bool Terminates(size_t i) const {
    if (plsql_ || depth_ > 0 || parens_ > 0) return false;
    return s_.compare(i, term_.size(), term_) == 0;
  }

  // Ends the current statement just before `end`.
  void Emit(size_t end) {
    if (start_ != std::string::npos && end > start_) {
      if (copyFromStdin_)
        Refuse(start_,
               "COPY ... FROM stdin takes its rows from psql itself, which only psql can give (dump with "
               "pg_dump --inserts for a script that runs here)");
      std::string text = Trim(s_.substr(start_, end - start_));
      if (!text.empty()) out_.push_back({std::move(text), LineAt(start_)});
    }
    start_ = std::string::npos;
    lead_.clear();
    previous_.clear();
    depth_ = 0;
    parens_ = 0;
    trigger_ = false;
    routine_ = false;
    plsql_ = false;
    copyFromStdin_ = false;
  }

  bool Pending() const { return start_ != std::string::npos; }

  // Commands that stand on a line of their own: SET TERM (Firebird), DELIMITER (MySQL),
  // GO (SQL Server), "/" (Oracle), dot-commands of the sqlite3 shell. Returns true when
  // one was consumed at `i`.
  bool LineCommand(size_t& i) {
    size_t b = i;
    while (b < s_.size() && (s_[b] == ' ' || s_[b] == '\t')) ++b;
    size_t eol = s_.find('\n', b);
    if (eol == std::string::npos) eol = s_.size();
    size_t e = eol;
    while (e > b && IsSpace(s_[e - 1])) --e;
    // Every command is short: the head of a long line (a dump's INSERT of a whole table)
    // is enough to tell, and the line is not copied whole.
    const std::string line = s_.substr(b, std::min(e - b, size_t{512}));
    const std::string upper = UpperCase(line);
    auto startsWord = [&](const char* word, size_t len) {
      return upper.compare(0, len, word) == 0 && (upper.size() == len || IsSpace(upper[len]));
    };
    if ((d_ == TScriptDialect::SqlServer && upper == "GO") || (d_ == TScriptDialect::Oracle && upper == "/")) {
      Emit(b);
      i = eol;
      return true;
    }
    if (Pending()) return false;
    if (d_ == TScriptDialect::MySQL && startsWord("DELIMITER", 9)) {
      term_ = Delimiter(b, Trim(line.substr(9)));
      i = eol;
      return true;
    }
    if (d_ == TScriptDialect::SQLite && !line.empty() && line[0] == '.')
      Refuse(b, "a command of the sqlite3 shell, which only that shell runs");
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
      i = eol;
      return true;
    }
    return false;
  }

  // The new delimiter of "DELIMITER x": the first word of the rest of the line, or a
  // quoted text; the rest of the line is ignored, as the mariadb client does.
  std::string Delimiter(size_t pos, const std::string& rest) {
    std::string text;
    if (!rest.empty() && (rest[0] == '\'' || rest[0] == '"' || rest[0] == '`')) {
      size_t close = rest.find(rest[0], 1);
      if (close != std::string::npos) text = rest.substr(1, close - 1);
    } else {
      size_t k = 0;
      while (k < rest.size() && !IsSpace(rest[k])) ++k;
      text = rest.substr(0, k);
    }
    if (text.empty()) Refuse(pos, "DELIMITER needs the new delimiter after it");
    if (text.find('\\') != std::string::npos) Refuse(pos, "a DELIMITER cannot hold a backslash");
    return text;
  }

  // A backslash outside quotes starts a psql meta-command that runs to the end of the
  // line. \restrict and \unrestrict (written by pg_dump) only guard psql against the
  // others, which are never run here, so they are passed over.
  size_t MetaCommand(size_t i) {
    size_t e = LineEnd(i);
    size_t k = i + 1;
    while (k < e && !IsSpace(s_[k])) ++k;
    const std::string name = s_.substr(i + 1, k - i - 1);
    if (name == "restrict" || name == "unrestrict") return e;
    Refuse(i, "a psql meta-command, which only psql runs");
  }

  size_t SkipComment(size_t i) const {
    const size_t n = s_.size();
    const char c = s_[i];
    if (c == '-' && i + 1 < n && s_[i + 1] == '-') {
      // MySQL needs a blank or a control character after "--" ("1--1" is arithmetic).
      if (d_ == TScriptDialect::MySQL && i + 2 < n && static_cast<unsigned char>(s_[i + 2]) > ' ') return 0;
      return LineEnd(i);
    }
    if (c == '#' && d_ == TScriptDialect::MySQL) return LineEnd(i);
    if (c != '/' || i + 1 >= n || s_[i + 1] != '*') return 0;
    if (d_ == TScriptDialect::MySQL && VersionNumberEnd(i) != 0) {
      // "/*M!999999\- enable the sandbox mode */" of mariadb-dump is for the client
      // alone; every other version comment is statement text.
      size_t v = VersionNumberEnd(i);
      if (v < n && s_[v] == '\\') return BlockCommentEnd(i);
      return 0;
    }
    return BlockCommentEnd(i);
  }

  // Just past the "*/" that closes the comment at `i`; PostgreSQL comments nest.
  size_t BlockCommentEnd(size_t i) const {
    const size_t n = s_.size();
    int depth = 0;
    for (size_t j = i; j + 1 < n; ++j) {
      if (s_[j] == '/' && s_[j + 1] == '*') {
        if (depth == 0 || d_ == TScriptDialect::PostgreSQL) ++depth;
        ++j;
      } else if (s_[j] == '*' && s_[j + 1] == '/') {
        ++j;
        if (--depth == 0) return j + 1;
      }
    }
    return n;
  }

  // After "/*!" or "/*M!" and the version digits: where the statement text of a MySQL
  // version comment begins; 0 when `i` does not start one.
  size_t VersionNumberEnd(size_t i) const {
    size_t j = i + 2;
    if (j < s_.size() && s_[j] == 'M') ++j;
    if (j >= s_.size() || s_[j] != '!') return 0;
    ++j;
    while (j < s_.size() && IsDigit(s_[j])) ++j;
    return j;
  }

  size_t SkipVersionComment(size_t i) const {
    if (d_ != TScriptDialect::MySQL || s_[i] != '/' || VersionNumberEnd(i) == 0) return 0;
    return BlockCommentEnd(i);
  }

  size_t LineEnd(size_t i) const {
    size_t e = s_.find('\n', i);
    return e == std::string::npos ? s_.size() : e;
  }

  size_t SkipQuoted(size_t i) const {
    const size_t n = s_.size();
    const char c = s_[i];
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
      // $tag$ ... $tag$, where the tag is empty or a name; "$1" is a parameter.
      size_t j = i + 1;
      while (j < n && s_[j] != '$' && IsWordChar(s_[j]) && !(j == i + 1 && IsDigit(s_[j]))) ++j;
      if (j >= n || s_[j] != '$') return 0;
      std::string tag = s_.substr(i, j - i + 1);
      size_t e = s_.find(tag, j + 1);
      return e == std::string::npos ? n : e + tag.size();
    } else {
      return 0;
    }
    for (size_t j = i + 1; j < n; ++j) {
      if (backslash && s_[j] == '\\') {
        ++j;
        continue;
      }
      if (s_[j] == close) {
        if (close != ']' && j + 1 < n && s_[j + 1] == close) {
          ++j;
          continue;
        }
        return j + 1;
      }
    }
    return n;
  }

  // Words decide where the terminator does not end a statement: inside SQLite trigger
  // bodies and PostgreSQL BEGIN ATOMIC bodies (BEGIN ... END, with CASE ... END inside)
  // and Oracle PL/SQL blocks (ended by "/"); and they find PostgreSQL's COPY FROM stdin.
  void Word(const std::string& w) {
    if (lead_.size() < 4) {
      lead_.push_back(w);
      const bool create = lead_[0] == "CREATE";
      if (d_ == TScriptDialect::SQLite && create && w == "TRIGGER" &&
          (lead_.size() == 2 || (lead_.size() == 3 && (lead_[1] == "TEMP" || lead_[1] == "TEMPORARY"))))
        trigger_ = true;
      if (d_ == TScriptDialect::PostgreSQL && create && (w == "FUNCTION" || w == "PROCEDURE") &&
          (lead_.size() == 2 || (lead_.size() == 4 && lead_[1] == "OR" && lead_[2] == "REPLACE")))
        routine_ = true;
      if (d_ == TScriptDialect::Oracle) {
        if (lead_.size() == 1 && (w == "DECLARE" || w == "BEGIN")) plsql_ = true;
        if (create && (w == "PROCEDURE" || w == "FUNCTION" || w == "PACKAGE" || w == "TRIGGER" || w == "TYPE"))
          plsql_ = true;
      }
    }
    if (trigger_) {
      if (w == "BEGIN" || (depth_ > 0 && w == "CASE")) ++depth_;
      else if (w == "END" && depth_ > 0) --depth_;
    }
    if (routine_) {
      if (w == "ATOMIC" && previous_ == "BEGIN") ++depth_;
      else if (depth_ > 0 && w == "CASE") ++depth_;
      else if (depth_ > 0 && w == "END") --depth_;
    }
    if (d_ == TScriptDialect::PostgreSQL && w == "STDIN" && previous_ == "FROM" && lead_[0] == "COPY")
      copyFromStdin_ = true;
    previous_ = w;
  }

  const std::string& s_;
  TScriptDialect d_;
  std::string term_ = ";";
  std::vector<TSqlStatement> out_;
  std::vector<std::string> lead_;  // the first words of the statement
  std::string previous_;           // the word before this one
  size_t start_ = std::string::npos;
  size_t counted_ = 0;  // LineAt has counted line ends up to here
  size_t line_ = 1;
  bool lineStart_ = true;
  bool trigger_ = false;
  bool routine_ = false;
  bool plsql_ = false;
  bool copyFromStdin_ = false;
  int depth_ = 0;
  int parens_ = 0;
};

}  // namespace

std::vector<TSqlStatement> SplitSqlScript(const std::string& script, TScriptDialect dialect) {
  return TSplitter(script, dialect).Run();
}

std::vector<std::string> SplitSqlStatements(const std::string& script, TScriptDialect dialect) {
  std::vector<std::string> texts;
  for (auto& statement : SplitSqlScript(script, dialect)) texts.push_back(std::move(statement.Text));
  return texts;
}
