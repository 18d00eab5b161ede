#pragma once
// The one reader of SQL text's quotes and comments. Every part of the system that looks
// into SQL (the script splitter, the parameter rewriter, the select-list reader, the
// SQLite and DBF statements, the desktop's forms) takes its tokens from here, so that
// they all agree where a string, a quoted name or a comment ends.

#include <cstddef>
#include <string>

// How a database's own client reads SQL: which quotes and comments it knows, and how a
// script's statements end.
enum class TScriptDialect { Generic, SQLite, PostgreSQL, MySQL, InterBase, SqlServer, Oracle };

enum class TSqlTokenKind {
  Blank,           // blanks and line ends
  LineComment,     // "--" (MySQL: followed by a blank or control character) or MySQL's "#", without the line end
  BlockComment,    // "/* ... */" (nested in PostgreSQL and SQL Server)
  VersionComment,  // MySQL's "/*!50003 ... */" and "/*M!100100 ... */": statement text for the server
  String,          // '...' (E'...' of PostgreSQL and MySQL's strings with backslash escapes; MySQL's "...";
                   // Oracle's q'[...]')
  QuotedName,      // "...", `...` (MySQL, SQLite), [...] (SQL Server, SQLite, the generic dialect)
  DollarString,    // PostgreSQL's $$...$$ and $tag$...$tag$
  Word,            // letters, digits, "_", "$", bytes of multi-byte characters; not starting with a digit
  Number,          // starts with a digit; runs over word characters and "."
  Symbol,          // any other single character
};

struct TSqlToken {
  TSqlTokenKind Kind = TSqlTokenKind::Blank;
  size_t Begin = 0, End = 0;
  // False for a quote or comment that the text ends inside (it then runs to the end).
  bool Closed = true;

  bool IsComment() const { return Kind == TSqlTokenKind::LineComment || Kind == TSqlTokenKind::BlockComment; }
  bool IsQuoted() const {
    return Kind == TSqlTokenKind::String || Kind == TSqlTokenKind::QuotedName || Kind == TSqlTokenKind::DollarString;
  }
};

class TSqlLexer {
public:
  // The text is borrowed: it must outlive the lexer.
  TSqlLexer(const std::string& sql, TScriptDialect dialect) : s_(sql), d_(dialect) {}

  // The token that starts at `pos`, which must be inside the text.
  TSqlToken At(size_t pos) const;
  // The next token from where the last one ended (from the start at first); false at the
  // end of the text.
  bool Next(TSqlToken& token);
  // Where Next goes on from; a caller that consumed more itself moves it.
  size_t Position() const { return pos_; }
  void MoveTo(size_t pos) { pos_ = pos; }

  // The text of a token as written.
  std::string Text(const TSqlToken& t) const { return s_.substr(t.Begin, t.End - t.Begin); }
  // A string's or quoted name's text without its quotes: doubled quotes stand for one,
  // and in the dialects that have them backslash escapes are undone.
  std::string Unquoted(const TSqlToken& t) const;

  // The first token after blanks and comments from `pos`; a Blank token at the text's end
  // when there is none.
  TSqlToken FirstCode(size_t pos = 0) const;

  TScriptDialect Dialect() const { return d_; }

  static bool IsWordChar(char c);
  static bool IsBlank(char c);

private:
  size_t QuoteEnd(size_t i, char close, bool backslash, bool& closed) const;
  size_t BlockCommentEnd(size_t i, bool& closed) const;
  size_t VersionNumberEnd(size_t i) const;
  bool BackslashEscapes(size_t i) const;

  const std::string& s_;
  TScriptDialect d_;
  size_t pos_ = 0;
};

// True when the text starts (after blanks and comments) with the word, in any case.
bool SqlStartsWithWord(const std::string& sql, TScriptDialect dialect, const char* word);

// The text on one line, as a task file keeps it: line comments left out (joined, they
// would swallow the lines after them), every CR LF, LF or CR one blank, no blanks at the
// end.
std::string SqlOnOneLine(const std::string& text, TScriptDialect dialect);
