// The SQL lexer that every reader of SQL text shares: where each dialect's strings, quoted
// names and comments end, and the one-line form a task file keeps.
#include <string>

#include "support/TestSupport.h"
#include "database/dac/USqlLexer.h"

namespace {

using D = TScriptDialect;

// The tokens other than blanks, each as a letter for its kind and its text, "|" between.
std::string Tokens(const std::string& sql, D dialect) {
  TSqlLexer lexer(sql, dialect);
  std::string out;
  TSqlToken t;
  while (lexer.Next(t)) {
    static const char kLetters[] = "_CBVSNDW#P";
    if (t.Kind == TSqlTokenKind::Blank) continue;
    if (!out.empty()) out += '|';
    out += kLetters[static_cast<int>(t.Kind)];
    out += lexer.Text(t);
    if (!t.Closed) out += "<open>";
  }
  return out;
}

TEST(SqlLexer, ReadsEachDialectsQuotesAndComments) {
  struct Case {
    D dialect;
    std::string sql;
    std::string tokens;
  } cases[] = {
      // C comment, B block comment, V version comment, S string, N quoted name,
      // D dollar string, W word, # number, P symbol.
      {D::Generic, "select 'it''s' -- c\n/* d */ x", "Wselect|S'it''s'|C-- c|B/* d */|Wx"},
      {D::Generic, "[a--b] `c` \"d\"\"e\"", "N[a--b]|N`c`|N\"d\"\"e\""},
      {D::PostgreSQL, "$$a -- b$$ $t$x$$y$t$ $1 a$$b", "D$$a -- b$$|D$t$x$$y$t$|W$1|Wa$$b"},
      {D::PostgreSQL, "E'a\\'b' 'c\\' x", "WE|S'a\\'b'|S'c\\'|Wx"},
      {D::PostgreSQL, "/* a /* b */ c */ [1]", "B/* a /* b */ c */|P[|#1|P]"},
      {D::PostgreSQL, "$$never closed", "D$$never closed<open>"},
      {D::MySQL, "# note\na #b", "C# note|Wa|C#b"},
      {D::MySQL, "1--1 -- c\n--\tc", "#1|P-|P-|#1|C-- c|C--\tc"},
      {D::MySQL, "'a\\'b' \"c\\\"d\" `e``f`", "S'a\\'b'|S\"c\\\"d\"|N`e``f`"},
      {D::MySQL, "/*!50003 CREATE*/ /*M!999999\\- sandbox */ [x]", "V/*!50003 CREATE*/|B/*M!999999\\- sandbox */|P[|Wx|P]"},
      {D::MySQL, "END$$", "WEND$$"},
      {D::SQLite, "[a]]b] `c` 'd", "N[a]|P]|Wb|P]|N`c`|S'd<open>"},
      {D::SqlServer, "[a]]b] /* x /* y */ z */ #t", "N[a]]b]|B/* x /* y */ z */|P#|Wt"},
      {D::Oracle, "q'[it's]' Q'{a}' q'!b!' quote", "Sq'[it's]'|SQ'{a}'|Sq'!b!'|Wquote"},
      {D::InterBase, "\"a\" `b` [c]", "N\"a\"|P`|Wb|P`|P[|Wc|P]"},
      {D::Generic, "/* open", "B/* open<open>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.sql, c.dialect), c.tokens) << c.sql;
}

TEST(SqlLexer, UnquotesAsTheDialectEscapes) {
  struct Case {
    D dialect;
    std::string sql;
    std::string text;
  } cases[] = {
      {D::Generic, "'it''s'", "it's"},
      {D::SqlServer, "[a]]b]", "a]b"},
      {D::MySQL, "'a\\'b\\nc'", "a'b\nc"},
      {D::MySQL, "`a``b`", "a`b"},
      {D::PostgreSQL, "\"a\"\"b\"", "a\"b"},
      {D::PostgreSQL, "$t$x$$y$t$", "x$$y"},
      {D::Oracle, "q'(a'b)'", "a'b"},
  };
  for (const auto& c : cases) {
    TSqlLexer lexer(c.sql, c.dialect);
    EXPECT_EQ(lexer.Unquoted(lexer.At(0)), c.text) << c.sql;
  }
}

TEST(SqlLexer, FindsTheFirstWordAfterComments) {
  EXPECT_TRUE(SqlStartsWithWord("-- a\n/* b */ Select 1", D::Generic, "SELECT"));
  EXPECT_TRUE(SqlStartsWithWord("# a\nwith x as (select 1) select * from x", D::MySQL, "with"));
  EXPECT_FALSE(SqlStartsWithWord("# a\nselect 1", D::PostgreSQL, "select"));
  EXPECT_FALSE(SqlStartsWithWord("selected", D::Generic, "select"));
  EXPECT_FALSE(SqlStartsWithWord("/* select", D::Generic, "select"));
}

// The export form keeps a where clause or query on one line of its task file.
TEST(SqlOnOneLine, DropsOnlyRealLineCommentsBeforeJoiningTheLines) {
  struct Case {
    D dialect;
    std::string text;
    std::string line;
  } cases[] = {
      {D::SQLite, "kind = 'txt' -- text only\r\nand name <> 'a'\n", "kind = 'txt'  and name <> 'a'"},
      {D::PostgreSQL, "note = $$a -- b$$\nand id > 1", "note = $$a -- b$$ and id > 1"},
      {D::MySQL, "a = 1 # first\nand b = '#x' -- second\nand c = 2", "a = 1  and b = '#x'  and c = 2"},
      {D::MySQL, "a = 1--1\nand b = 2", "a = 1--1 and b = 2"},
      {D::SqlServer, "select [a--b] from t\nwhere c = 1", "select [a--b] from t where c = 1"},
      {D::Generic, "a = '--' /* -- \n */ -- x", "a = '--' /* --   */"},
  };
  for (const auto& c : cases) EXPECT_EQ(SqlOnOneLine(c.text, c.dialect), c.line) << c.text;
}

}  // namespace
