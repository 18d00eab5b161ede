/*
 * Cuts SQL text into tokens that join without gap or overlap. At decides what starts at a position
 * from the characters there and, for a few quotes, from those just before; Next calls it and moves
 * the shared position to the token's end. A token has at least one character, so a loop over Next
 * comes to an end, and an unclosed quote or comment takes the rest of the text. Unquoted must
 * follow the same quote rules as At, or a value would be cut at the wrong place.
 */
#include "database/dac/USqlLexer.h"

#include <strings.h>

namespace {

using K = TSqlTokenKind;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The close of Oracle's q'<open>...<close>' quote.
char QCloseOf(char open) {
  switch (open) {
    case '[': return ']';
    case '(': return ')';
    case '{': return '}';
    case '<': return '>';
    default: return open;
  }
}

}  // namespace

bool TSqlLexer::IsWordChar(char c) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and fail the
  // comparison, splitting names with non-ASCII letters.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool TSqlLexer::IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// PostgreSQL reads backslash escapes only in E'...'; MySQL in every string.
bool TSqlLexer::BackslashEscapes(size_t i) const {
  // Here i is the opening quote. The E before it has already come out as a Word token, so this
  // looks back for it, and an E that ends a longer word does not count.
  if (d_ == TScriptDialect::MySQL) return true;
  return d_ == TScriptDialect::PostgreSQL && i > 0 && (s_[i - 1] == 'E' || s_[i - 1] == 'e') &&
         (i < 2 || !IsWordChar(s_[i - 2]));
}

// Just past the quote that closes the one at `i`; a doubled close stays inside.
size_t TSqlLexer::QuoteEnd(size_t i, char close, bool backslash, bool& closed) const {
  const size_t n = s_.size();
  // SQLite reads "]]" as the end of a name and a stray "]".
  const bool doubles = close != ']' || d_ != TScriptDialect::SQLite;
  // In 'a''b' the quote at 2 is followed by another, so both are passed over; the one at 5 closes
  // and 6 is returned.
  for (size_t j = i + 1; j < n; ++j) {
    // Passes over the escaped character, so \' does not close. A backslash at the very end runs j
    // past the text, leaving the quote unclosed.
    if (backslash && s_[j] == '\\') {
      ++j;
      continue;
    }
    if (s_[j] != close) continue;
    if (doubles && j + 1 < n && s_[j + 1] == close) {
      ++j;
      continue;
    }
    closed = true;
    return j + 1;
  }
  closed = false;
  return n;
}

// Just past the "*/" that closes the comment at `i`.
size_t TSqlLexer::BlockCommentEnd(size_t i, bool& closed) const {
  const size_t n = s_.size();
  const bool nests = d_ == TScriptDialect::PostgreSQL || d_ == TScriptDialect::SqlServer;
  int depth = 0;
  for (size_t j = i; j + 1 < n; ++j) {
    if (s_[j] == '/' && s_[j + 1] == '*') {
      if (depth == 0 || nests) ++depth;
      ++j;
    } else if (s_[j] == '*' && s_[j + 1] == '/') {
      ++j;
      if (--depth == 0) {
        closed = true;
        return j + 1;
      }
    }
  }
  closed = false;
  return n;
}

// After "/*!" or "/*M!" and the version digits: where the text of a MySQL version comment
// begins; 0 when `i` does not start one.
size_t TSqlLexer::VersionNumberEnd(size_t i) const {
  size_t j = i + 2;
  if (j < s_.size() && s_[j] == 'M') ++j;
  if (j >= s_.size() || s_[j] != '!') return 0;
  ++j;
  while (j < s_.size() && IsDigit(s_[j])) ++j;
  return j;
}

TSqlToken TSqlLexer::At(size_t i) const {
  const size_t n = s_.size();
  const char c = s_[i];
  const char next = i + 1 < n ? s_[i + 1] : '\0';
  // Stands when no branch below matches. Branch order matters: q, "$" and digits are all word
  // characters, so their special forms must be tried before the plain word.
  TSqlToken t{K::Symbol, i, i + 1, true};
  auto lineEnd = [&](size_t from) {
    const size_t e = s_.find('\n', from);
    return e == std::string::npos ? n : e;
  };
  const bool mysql = d_ == TScriptDialect::MySQL;

  if (IsBlank(c)) {
    size_t j = i;
    while (j < n && IsBlank(s_[j])) ++j;
    t = {K::Blank, i, j, true};
  } else if (c == '-' && next == '-') {
    // MySQL needs a blank or a control character after "--" ("1--1" is arithmetic).
    if (!mysql || i + 2 >= n || static_cast<unsigned char>(s_[i + 2]) <= ' ') t = {K::LineComment, i, lineEnd(i), true};
  } else if (c == '#' && mysql) {
    t = {K::LineComment, i, lineEnd(i), true};
  } else if (c == '/' && next == '*') {
    t.Kind = K::BlockComment;
    if (mysql) {
      // "/*M!999999\- enable the sandbox mode */" of mariadb-dump is for the client alone;
      // every other version comment is statement text.
      const size_t v = VersionNumberEnd(i);
      if (v != 0 && (v >= n || s_[v] != '\\')) t.Kind = K::VersionComment;
    }
    t.End = BlockCommentEnd(i, t.Closed);
  } else if (d_ == TScriptDialect::Oracle && (c == 'q' || c == 'Q') && next == '\'' && i + 2 < n &&
             (i == 0 || !IsWordChar(s_[i - 1]))) {
    // Only the closing character directly followed by a quote ends it: in q'[it's]' the inner
    // quote is passed, j stops at 7 and the token ends at 9.
    const char close = QCloseOf(s_[i + 2]);
    size_t j = i + 3;
    while (j + 1 < n && !(s_[j] == close && s_[j + 1] == '\'')) ++j;
    t = {K::String, i, j + 1 < n ? j + 2 : n, j + 1 < n};
  } else if (c == '\'') {
    t.Kind = K::String;
    t.End = QuoteEnd(i, '\'', BackslashEscapes(i), t.Closed);
  } else if (c == '"') {
    t.Kind = mysql ? K::String : K::QuotedName;
    t.End = QuoteEnd(i, '"', mysql, t.Closed);
  } else if (c == '`' && (mysql || d_ == TScriptDialect::SQLite || d_ == TScriptDialect::Generic)) {
    t.Kind = K::QuotedName;
    t.End = QuoteEnd(i, '`', false, t.Closed);
  } else if (c == '[' && (d_ == TScriptDialect::SqlServer || d_ == TScriptDialect::SQLite ||
                          d_ == TScriptDialect::Generic)) {
    t.Kind = K::QuotedName;
    t.End = QuoteEnd(i, ']', false, t.Closed);
  } else if (c == '$' && d_ == TScriptDialect::PostgreSQL && (i == 0 || !IsWordChar(s_[i - 1]))) {
    // $tag$ ... $tag$, where the tag is empty or a name; "$1" is a parameter.
    size_t j = i + 1;
    while (j < n && s_[j] != '$' && IsWordChar(s_[j]) && !(j == i + 1 && IsDigit(s_[j]))) ++j;
    // The tag includes both dollar signs, and its repeat is searched for after the opening one:
    // "$a$x$a$" finds it at 4 and ends at 7. Nothing in between is an escape.
    if (j < n && s_[j] == '$') {
      const std::string tag = s_.substr(i, j - i + 1);
      const size_t e = s_.find(tag, j + 1);
      t = {K::DollarString, i, e == std::string::npos ? n : e + tag.size(), e != std::string::npos};
    } else {
      // A parameter such as "$1" becomes one Word, dollar sign included.
      size_t k = i + 1;
      while (k < n && IsWordChar(s_[k])) ++k;
      t = {K::Word, i, k, true};
    }
  } else if (IsDigit(c)) {
    // Deliberately loose: "1.5e10" is one token, while "1e-5" gives three, since "-" is not a word
    // character.
    size_t j = i;
    while (j < n && (IsWordChar(s_[j]) || s_[j] == '.')) ++j;
    t = {K::Number, i, j, true};
  } else if (IsWordChar(c)) {
    size_t j = i;
    while (j < n && IsWordChar(s_[j])) ++j;
    t = {K::Word, i, j, true};
  }
  return t;
}

bool TSqlLexer::Next(TSqlToken& token) {
  if (pos_ >= s_.size()) return false;
  token = At(pos_);
  pos_ = token.End;
  return true;
}

// Leaves the position of Next alone. A version comment is returned as code, because IsComment does
// not count it.
TSqlToken TSqlLexer::FirstCode(size_t pos) const {
  while (pos < s_.size()) {
    TSqlToken t = At(pos);
    if (t.Kind != K::Blank && !t.IsComment()) return t;
    pos = t.End;
  }
  return {K::Blank, s_.size(), s_.size(), true};
}

std::string TSqlLexer::Unquoted(const TSqlToken& t) const {
  if (t.Kind == K::DollarString) {
    // The length of the opening tag: for "$a$x$a$" it is 3, so the text runs from 3 to 4 and is
    // "x". An unclosed string has no tag to take off its end.
    const size_t tag = s_.find('$', t.Begin + 1) - t.Begin + 1;
    const size_t end = t.Closed ? t.End - tag : t.End;
    return s_.substr(t.Begin + tag, end > t.Begin + tag ? end - t.Begin - tag : 0);
  }
  if (t.Kind != K::String && t.Kind != K::QuotedName) return Text(t);
  size_t b = t.Begin;
  // Other strings and quoted names begin with their quote, so a q here can only be the Oracle
  // form. The size test makes q'[]' an empty text.
  if (s_[b] == 'q' || s_[b] == 'Q') {  // Oracle's q'[...]': no escapes inside
    const size_t e = t.Closed ? t.End - 2 : t.End;
    return e > b + 3 ? s_.substr(b + 3, e - b - 3) : std::string();
  }
  const char open = s_[b];
  const char close = open == '[' ? ']' : open;
  const bool backslash = t.Kind == K::String && (d_ == TScriptDialect::MySQL || BackslashEscapes(b));
  // With the closing quote excluded from the range, the look-ahead tests below cannot pair it with
  // a quote inside.
  const size_t e = t.Closed ? t.End - 1 : t.End;
  std::string out;
  for (size_t j = b + 1; j < e; ++j) {
    if (backslash && s_[j] == '\\' && j + 1 < e) {
      const char x = s_[++j];
      out += x == 'n' ? '\n' : x == 't' ? '\t' : x == 'r' ? '\r' : x == '0' ? '\0' : x;
      continue;
    }
    if (s_[j] == close && j + 1 < e && s_[j + 1] == close) ++j;
    out += s_[j];
  }
  return out;
}

bool SqlStartsWithWord(const std::string& sql, TScriptDialect dialect, const char* word) {
  const TSqlLexer lexer(sql, dialect);
  const TSqlToken t = lexer.FirstCode();
  // Equal lengths are required first, so SELECTED does not match SELECT; they also keep the
  // comparison within both texts.
  return t.Kind == TSqlTokenKind::Word && lexer.Text(t).size() == std::char_traits<char>::length(word) &&
         strncasecmp(sql.c_str() + t.Begin, word, t.End - t.Begin) == 0;
}

std::string SqlOnOneLine(const std::string& text, TScriptDialect dialect) {
  std::string out;
  out.reserve(text.size());
  TSqlLexer lexer(text, dialect);
  TSqlToken t;
  while (lexer.Next(t)) {
    // The line feed is not part of the comment, so it still arrives as a blank and keeps the words
    // apart: "a -- x", a line feed and "b" give "a", two blanks and "b".
    if (t.Kind == TSqlTokenKind::LineComment) continue;
    for (size_t i = t.Begin; i < t.End; ++i) {
      const char c = text[i];
      if (c == '\r' && i + 1 < t.End && text[i + 1] == '\n') continue;
      out += c == '\r' || c == '\n' ? ' ' : c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}
