// The statement splitter of TUniScript (SplitSqlScript, declared in UUniDAC.h). Each
// dialect ends statements where the database's own command-line client does: psql,
// the mariadb client, the sqlite3 shell, isql, sqlcmd and SQL*Plus.

#include <algorithm>
#include <string>
#include <vector>

#include "database/dac/UAccessDriver.h"
#include "database/dac/USqlLexer.h"
#include "database/dac/UUniDAC.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

const char* const kNotRun = "; no statement of the script was run";

class TSplitter {
public:
  TSplitter(const std::string& script, TScriptDialect dialect) : s_(script), d_(dialect), lex_(script, dialect) {}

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
      TSqlToken t = lex_.At(i);
      if (t.IsComment()) {  // a comment does not end "line start"
        i = t.End;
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
      Content(i);
      if (t.Kind == TSqlTokenKind::Word || t.Kind == TSqlTokenKind::Number) {
        // A delimiter of word characters ends the statement inside a word too ("END$$"),
        // as the mariadb client reads it.
        const size_t inside = s_.find(term_, i + 1);
        if (inside < t.End && !plsql_ && depth_ == 0 && parens_ == 0) t.End = inside;
        if (t.Kind == TSqlTokenKind::Word) Word(UpperCase(lex_.Text(t)));
      } else if (d_ == TScriptDialect::PostgreSQL && t.Kind == TSqlTokenKind::Symbol) {
        if (c == '(') ++parens_;
        else if (c == ')' && parens_ > 0) --parens_;
      }
      i = t.End;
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
    const TSqlLexer lexer(rest, TScriptDialect::MySQL);
    const TSqlToken first = rest.empty() ? TSqlToken{} : lexer.At(0);
    if (first.IsQuoted()) {
      if (first.Closed) text = lexer.Unquoted(first);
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

  size_t LineEnd(size_t i) const {
    size_t e = s_.find('\n', i);
    return e == std::string::npos ? s_.size() : e;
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
  TSqlLexer lex_;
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
