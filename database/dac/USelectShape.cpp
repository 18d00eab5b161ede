/*
 * Turns the SQL text into a flat list of tokens once, then walks that list by index and fills one
 * result as it goes. Read drives the steps: the facts that hold for a refused query come first,
 * then a scan of the whole top level, then the select list and the table, which pass one index on
 * from step to step. The first step that refuses sets the reason and ends the walk, so later
 * fields stay unset. Qualifiers are checked last, because the table and its alias stand after the
 * list that uses them.
 */
#include "database/dac/USelectShape.h"

#include <fmt/format.h>


#include "core/UStrUtils.h"

namespace {

enum class TTok { Word, Quoted, String, Number, Punct, End };

struct TToken {
  TTok Kind = TTok::End;
  std::string Text;  // a word as written, a quoted name without its quotes, a punctuation mark
  size_t Begin = 0, End = 0;
};

// The tokens of the text, as the dialect reads them; blanks and comments left out. An
// unterminated quote or comment ends the list with an End token.
std::vector<TToken> Tokens(const std::string& sql, TScriptDialect dialect) {
  std::vector<TToken> out;
  TSqlLexer lexer(sql, dialect);
  TSqlToken t;
  while (lexer.Next(t)) {
    // The End token reaches to the end of the text, so TextEnd still covers it all; Pageable and
    // ScanTopLevel both refuse a list that holds one.
    if (!t.Closed) {
      out.push_back({TTok::End, "", t.Begin, sql.size()});
      break;
    }
    TToken tok;
    tok.Begin = t.Begin;
    tok.End = t.End;
    switch (t.Kind) {
      case TSqlTokenKind::Blank:
      case TSqlTokenKind::LineComment:
      case TSqlTokenKind::BlockComment:
        // This goes on with the while loop and pushes nothing. The kept tokens hold their byte
        // ranges in the text, so pieces cut from it later still contain the comments between them.
        continue;
      case TSqlTokenKind::String:
      case TSqlTokenKind::DollarString:
        tok.Kind = TTok::String;
        tok.Text = lexer.Unquoted(t);
        break;
      case TSqlTokenKind::QuotedName:
        tok.Kind = TTok::Quoted;
        tok.Text = lexer.Unquoted(t);
        break;
      case TSqlTokenKind::Word:
        tok.Kind = TTok::Word;
        tok.Text = lexer.Text(t);
        break;
      case TSqlTokenKind::Number:
        tok.Kind = TTok::Number;
        tok.Text = lexer.Text(t);
        break;
      case TSqlTokenKind::Symbol:
      case TSqlTokenKind::VersionComment:  // server-only text: nothing the reader can place
        // A version comment becomes one long mark that equals none of the single characters tested
        // below, so in the select list or around the table name it makes the query refused.
        tok.Kind = TTok::Punct;
        tok.Text = lexer.Text(t);
        break;
    }
    out.push_back(std::move(tok));
  }
  return out;
}

// Words that end a table reference or a select-list item; never an alias.
bool IsClauseWord(const std::string& upper) {
  static const char* const words[] = {
      "FROM", "WHERE", "ORDER", "GROUP", "HAVING", "LIMIT", "OFFSET", "FETCH", "FOR", "ROWS",
      "WINDOW", "UNION", "INTERSECT", "EXCEPT", "MINUS", "JOIN", "INNER", "LEFT", "RIGHT",
      "FULL", "CROSS", "NATURAL", "OUTER", "STRAIGHT_JOIN", "USING", "ON", "PLAN", "WITH",
      "LATERAL", "INTO", "LOCK", "QUALIFY", "CONNECT", "START", "TABLESAMPLE", "PIVOT", "UNPIVOT"};
  for (const char* w : words)
    if (upper == w) return true;
  return false;
}

// Each word here must also be in IsClauseWord. ReadFrom looks for an alias first, and in "FROM t
// LEFT JOIN u" it would otherwise take LEFT as the alias of t.
bool IsJoinWord(const std::string& upper) {
  return upper == "JOIN" || upper == "INNER" || upper == "LEFT" || upper == "RIGHT" || upper == "FULL" ||
         upper == "CROSS" || upper == "NATURAL" || upper == "OUTER" || upper == "STRAIGHT_JOIN" ||
         upper == "LATERAL";
}

// Keywords pass too, being words; where one must not be taken for a name, the caller also asks
// IsClauseWord.
bool IsName(const TToken& t) { return t.Kind == TTok::Word || t.Kind == TTok::Quoted; }

// Good for one Read: it shortens the token list and fills shape_, and neither is reset.
class TShapeReader {
public:
  TShapeReader(const std::string& sql, TScriptDialect dialect) : sql_(sql), toks_(Tokens(sql, dialect)) {}

  TSelectShape Read() {
    // A trailing ";" (and nothing after it) belongs to no clause.
    while (!toks_.empty() && toks_.back().Kind == TTok::Punct && toks_.back().Text == ";") toks_.pop_back();
    // Comments are not tokens, so for "SELECT a FROM t; -- x" this is 15, just after the t, and a
    // clause put there does not land inside the comment.
    shape_.TextEnd = toks_.empty() ? 0 : toks_.back().End;
    // Needs the trailing ";" gone already, since Pageable refuses one at the top level.
    shape_.Pageable = Pageable();
    shape_.Ordered = Ordered();
    if (toks_.empty() || toks_[0].Kind != TTok::Word || UpperCase(toks_[0].Text) != "SELECT")
      return Fail("The query is not a single SELECT statement.");
    if (!ScanTopLevel()) return shape_;
    size_t i = 1;
    // Row limits are skipped on both sides of DISTINCT and ALL: Firebird writes "FIRST 5
    // DISTINCT", SQL Server "DISTINCT TOP 5".
    i = SkipLimitPrefix(i);
    if (i < toks_.size() && Is(i, "DISTINCT")) return Fail("The query returns distinct rows (DISTINCT).");
    if (i < toks_.size() && Is(i, "ALL")) ++i;
    i = SkipLimitPrefix(i);
    if (!ReadList(i)) return shape_;
    if (!ReadFrom(i)) return shape_;
    CheckQualifiers();
    return shape_;
  }

private:
  // Keeps the first reason given. The returned copy holds whatever was read so far, so Items may
  // be partly filled when ReadOnlyReason is set.
  TSelectShape Fail(const std::string& reason) {
    if (shape_.ReadOnlyReason.empty()) shape_.ReadOnlyReason = reason;
    return shape_;
  }

  // An index past the end gives false, so callers may look ahead freely. A quoted name never
  // matches: "from" in quotes is a column, not the keyword.
  bool Is(size_t i, const char* upperWord) const {
    return i < toks_.size() && toks_[i].Kind == TTok::Word && UpperCase(toks_[i].Text) == upperWord;
  }
  bool IsPunct(size_t i, const char* p) const {
    return i < toks_.size() && toks_[i].Kind == TTok::Punct && toks_[i].Text == p;
  }

  // Words inside parentheses do not count, so a LIMIT in a subquery leaves the text pageable. An
  // unquoted column called first gives false, as the word alone decides.
  bool Pageable() const {
    if (!Is(0, "SELECT")) return false;
    static const char* const own[] = {"LIMIT", "OFFSET", "FETCH", "ROWS", "TOP", "FIRST", "SKIP",
                                      "FOR", "INTO", "LOCK", "PROCEDURE"};
    int depth = 0;
    for (size_t i = 0; i < toks_.size(); ++i) {
      const TToken& t = toks_[i];
      if (t.Kind == TTok::End) return false;
      if (t.Kind == TTok::Punct) {
        if (t.Text == "(") ++depth;
        else if (t.Text == ")") --depth;
        else if (t.Text == ";" && depth == 0) return false;
        continue;
      }
      if (depth != 0 || t.Kind != TTok::Word) continue;
      const std::string u = UpperCase(t.Text);
      for (const char* w : own)
        if (u == w) return false;
    }
    return true;
  }

  // An ORDER BY inside "OVER (ORDER BY a)" is at depth 1 and does not count. Comparing i + 1 with
  // the size keeps an empty list from wrapping around.
  bool Ordered() const {
    int depth = 0;
    for (size_t i = 0; i + 1 < toks_.size(); ++i) {
      if (IsPunct(i, "(")) ++depth;
      else if (IsPunct(i, ")")) --depth;
      else if (depth == 0 && Is(i, "ORDER") && Is(i + 1, "BY")) return true;
    }
    return false;
  }

  // Reasons found anywhere at the top level: several results combined, grouping, a
  // statement after the first, an unterminated quote.
  bool ScanTopLevel() {
    // This scan is what refuses "SELECT a FROM t UNION SELECT b FROM u": ReadFrom accepts UNION
    // and GROUP as clause words after the table and looks no further than for a JOIN.
    int depth = 0;
    for (size_t i = 0; i < toks_.size(); ++i) {
      const TToken& t = toks_[i];
      // Tested before the depth, so a quote left open inside parentheses is found as well.
      if (t.Kind == TTok::End) {
        Fail("The query text has an unterminated quote or comment.");
        return false;
      }
      if (t.Kind == TTok::Punct) {
        if (t.Text == "(") ++depth;
        else if (t.Text == ")") --depth;
        else if (t.Text == ";" && depth == 0) {
          Fail("The query text holds more than one statement.");
          return false;
        }
        continue;
      }
      if (depth != 0 || t.Kind != TTok::Word) continue;
      const std::string u = UpperCase(t.Text);
      if (u == "UNION" || u == "INTERSECT" || u == "EXCEPT" || u == "MINUS") {
        Fail("The query combines the rows of several queries (" + u + ").");
        return false;
      }
      if (u == "GROUP" || u == "HAVING") {
        Fail("The query groups rows (" + u + (u == "GROUP" ? " BY" : "") + ").");
        return false;
      }
    }
    return true;
  }

  // SQL Server's TOP n, Firebird's FIRST n and SKIP n.
  size_t SkipLimitPrefix(size_t i) const {
    // The word counts as a limit when a number or "(" follows, so in "SELECT first, a" it stays a
    // column. "FIRST 10 SKIP 20" takes two rounds, moving i from 1 to 3 to 5.
    while (i + 1 < toks_.size() && (Is(i, "TOP") || Is(i, "FIRST") || Is(i, "SKIP")) &&
           (toks_[i + 1].Kind == TTok::Number || IsPunct(i + 1, "("))) {
      if (toks_[i + 1].Kind == TTok::Number) {
        i += 2;
      } else {
        // For "TOP (5) a" with TOP at 1, j stops at the ")" at 4 and i becomes 5. Without a ")" i
        // ends beyond the list, which ReadList reports as a missing FROM.
        size_t j = i + 2;
        while (j < toks_.size() && !IsPunct(j, ")")) ++j;
        i = j + 1;
      }
      if (Is(i, "PERCENT")) ++i;
    }
    return i;
  }

  // The select list up to FROM, item by item: `*`, `q.*`, `col`, `q.col`, `s.q.col`, each
  // with an optional `[AS] alias`.
  bool ReadList(size_t& i) {
    for (int number = 1;; ++number) {
      if (i >= toks_.size()) { Fail("The query reads no table (no FROM)."); return false; }
      const size_t start = i;
      // Commas and FROM inside parentheses do not end an item, so "EXTRACT(YEAR FROM d)" reaches
      // ReadItem whole and is named whole in the message.
      int depth = 0;
      size_t end = i;
      while (end < toks_.size()) {
        if (IsPunct(end, "(")) ++depth;
        else if (IsPunct(end, ")")) --depth;
        else if (depth == 0 && (IsPunct(end, ",") || Is(end, "FROM"))) break;
        ++end;
      }
      if (end == start) { Fail("The query text cannot be read as a SELECT list."); return false; }
      TSelectItem item;
      if (!ReadItem(start, end, item)) {
        const std::string text = sql_.substr(toks_[start].Begin, toks_[end - 1].End - toks_[start].Begin);
        Fail(fmt::format("Column {} ({}) is not a plain column of a table.", number,
                         text.size() > 60 ? text.substr(0, 60) + "..." : text));
        return false;
      }
      shape_.Items.push_back(std::move(item));
      i = end;
      if (i >= toks_.size()) { Fail("The query reads no table (no FROM)."); return false; }
      if (IsPunct(i, ",")) { ++i; continue; }
      // The token before FROM ends the list: in "SELECT a, b FROM t" this gives 11, so text put
      // there follows b.
      shape_.ListEnd = toks_[i - 1].End;
      ++i;  // FROM
      return true;
    }
  }

  // Reads the tokens from b up to but not including e. For "s.q.col AS x" the parts are s, q and
  // col: col becomes the column, q the qualifier, x the alias, and s is dropped.
  bool ReadItem(size_t b, size_t e, TSelectItem& item) {
    item.Begin = toks_[b].Begin;
    item.End = toks_[e - 1].End;
    std::vector<const TToken*> parts;
    size_t i = b;
    for (;;) {
      // No test against e is needed here: the token at e is a comma or FROM, or there is none.
      if (IsPunct(i, "*")) { item.Star = true; ++i; break; }
      if (i >= e || !IsName(toks_[i])) return false;
      if (toks_[i].Kind == TTok::Word && IsClauseWord(UpperCase(toks_[i].Text))) return false;
      parts.push_back(&toks_[i]);
      ++i;
      if (i < e && IsPunct(i, ".")) { ++i; continue; }
      break;
    }
    if (item.Star) {
      if (i != e) return false;
    } else {
      item.Column = parts.back()->Text;
      item.ColumnQuoted = parts.back()->Kind == TTok::Quoted;
      parts.pop_back();
      if (i < e && Is(i, "AS")) ++i;
      if (i < e) {
        // Exactly one name may be left. This refuses "a + 1" and "a b c", whose first token alone
        // looks like a column.
        if (i + 1 != e || !IsName(toks_[i])) return false;
        item.Alias = toks_[i].Text;
        ++i;
      }
    }
    // The column is already taken off, so three parts are a catalog, schema and table before it.
    if (parts.size() > 3) return false;
    if (!parts.empty()) item.Qualifier = parts.back()->Text;
    return true;
  }

  // FROM <[catalog.][schema.]table> [[AS] alias], then nothing but WHERE, ORDER BY and
  // the row-limit and locking clauses.
  bool ReadFrom(size_t& i) {
    std::vector<const TToken*> parts;
    const size_t start = i;
    for (;;) {
      if (IsPunct(i, "(")) { Fail("The query reads from a subquery, not from a table."); return false; }
      if (i >= toks_.size() || !IsName(toks_[i])) { Fail("The query reads no table after FROM."); return false; }
      parts.push_back(&toks_[i]);
      ++i;
      if (IsPunct(i, ".")) { ++i; continue; }
      break;
    }
    if (IsPunct(i, "(")) { Fail("The query reads from a function, not from a table."); return false; }
    if (parts.size() > 3) { Fail("The query text cannot be read as a SELECT from one table."); return false; }
    // The last part is the table and the one before it the schema; a catalog survives in
    // TableText, not in a field of its own.
    shape_.Table = parts.back()->Text;
    shape_.TableQuoted = parts.back()->Kind == TTok::Quoted;
    if (parts.size() >= 2) shape_.Schema = parts[parts.size() - 2]->Text;
    const size_t nameEnd = i;
    shape_.TableText = sql_.substr(toks_[start].Begin, toks_[nameEnd - 1].End - toks_[start].Begin);
    // Stands until an alias replaces it. "FROM s.t AS x" gives TableText "s.t", QualifierText "x"
    // and TableRefText "s.t AS x", all cut from the text so that quotes are kept.
    shape_.QualifierText = shape_.TableText;
    if (Is(i, "AS")) ++i;
    if (i < toks_.size() && IsName(toks_[i]) &&
        !(toks_[i].Kind == TTok::Word && IsClauseWord(UpperCase(toks_[i].Text)))) {
      shape_.Alias = toks_[i].Text;
      shape_.QualifierText = sql_.substr(toks_[i].Begin, toks_[i].End - toks_[i].Begin);
      ++i;
    }
    shape_.TableRefText = sql_.substr(toks_[start].Begin, toks_[i - 1].End - toks_[start].Begin);
    if (i >= toks_.size()) return true;
    // Must come before the clause-word test, which join words would pass; the scan for JOIN below
    // does not see a comma or STRAIGHT_JOIN.
    if (IsPunct(i, ",") || (toks_[i].Kind == TTok::Word && IsJoinWord(UpperCase(toks_[i].Text)))) {
      Fail("The query reads more than one table.");
      return false;
    }
    if (toks_[i].Kind != TTok::Word || !IsClauseWord(UpperCase(toks_[i].Text))) {
      Fail("The query text cannot be read as a SELECT from one table.");
      return false;
    }
    // Joins may follow later clauses only in texts no engine takes; still refuse them.
    int depth = 0;
    // Counting depth lets a subquery in WHERE have joins of its own.
    for (size_t j = i; j < toks_.size(); ++j) {
      if (IsPunct(j, "(")) ++depth;
      else if (IsPunct(j, ")")) --depth;
      else if (depth == 0 && toks_[j].Kind == TTok::Word && UpperCase(toks_[j].Text) == "JOIN") {
        Fail("The query reads more than one table.");
        return false;
      }
    }
    return true;
  }

  // A column qualified by something other than the table or its alias is not this table's.
  void CheckQualifiers() {
    // Compares without regard to case and ignores a schema before the qualifier. "SELECT x.a FROM
    // t y" stops at column 1, naming x; t.a would pass although t has an alias.
    for (size_t k = 0; k < shape_.Items.size(); ++k) {
      const std::string& q = shape_.Items[k].Qualifier;
      if (q.empty()) continue;
      if (UpperCase(q) == UpperCase(shape_.Table) || (!shape_.Alias.empty() && UpperCase(q) == UpperCase(shape_.Alias))) continue;
      Fail(fmt::format("Column {} names \"{}\", which is not the table the query reads.", k + 1, q));
      return;
    }
  }

  const std::string& sql_;
  // Read shortens this before the steps run. It must not change after that, as ReadItem and
  // ReadFrom keep pointers into it.
  std::vector<TToken> toks_;
  TSelectShape shape_;
};

}  // namespace

// The reader borrows the text and lives for this one expression; the shape is returned by value
// and holds its own strings.
TSelectShape ParseSelectShape(const std::string& sql, TScriptDialect dialect) {
  return TShapeReader(sql, dialect).Read();
}
