/*
 * Pins down the edge cases of the text helpers: splitting, cutting around a delimiter, padding and
 * regular expressions. The functions that return several texts fill a caller's list, and the tests
 * reuse one list to show that old content is replaced.
 */
#include "core/UException.h"
#include "core/UStrUtils.h"
#include "support/TestSupport.h"

TEST(StrUtils, SplitString) {
  // White space is trimmed at the ends of the whole text but kept inside it, while a delimiter at
  // the end still yields an empty last item.
  struct Case { std::string text, delim; TStringList expect; } cases[] = {
      {"a|b|", "|", {"a", "b", ""}},
      {"", "|", {""}},
      {"  \t2024|x|y z \r\n", "|", {"2024", "x", "y z"}},
      {"a::b::::c", "::", {"a", "b", "", "c"}},
      {"abc", "|", {"abc"}},
  };
  TStringList l{"stale"};
  for (const auto& c : cases) {
    SplitString(c.text, c.delim, l);
    EXPECT_EQ(l, c.expect) << c.text;
  }
}

TEST(StrUtils, CuttingHelpers) {
  EXPECT_EQ(CountOccurrences("aa", "aaaaa"), 2);  // non-overlapping
  EXPECT_EQ(CountOccurrences("", "abc"), 0);
  EXPECT_TRUE(TextContains("hello", "ell"));
  EXPECT_EQ(TextAfterLastChar("a/b/c.txt", '/'), "c.txt");
  EXPECT_EQ(TextAfterLastChar("plain", '/'), "plain");
  // The position counts from one: the last slash is the fourth character. A missing character
  // gives -1, not 0.
  EXPECT_EQ(LastCharPos("a/b/c", '/'), 4);
  EXPECT_EQ(LastCharPos("abc", '/'), -1);
  EXPECT_EQ(TextAfter("key=val=x", "="), "val=x");
  EXPECT_EQ(TextBefore("key=val=x", "="), "key");
  EXPECT_EQ(TextAfter("abc", "#"), "");
  // A missing delimiter gives an empty text on either side, unlike TextAfterLastChar, which
  // returns the whole text.
  EXPECT_EQ(TextBefore("abc", "#"), "");
  EXPECT_EQ(TextBetween("f(a,b) g(c)", "(", ")"), "a,b");
  EXPECT_EQ(PadLeft("7", 3, '0'), "007");
  EXPECT_EQ(PadLeft("1234", 3, '0'), "1234");
  EXPECT_EQ(RightChars("abc", 2), "bc");
  EXPECT_EQ(RightChars("abc", 10), "abc");
  EXPECT_EQ(DropRightChars("abc", 1), "ab");
  EXPECT_EQ(DropRightChars("abc", 10), "");
  EXPECT_EQ(RemoveTrailingChar("path/", '/'), "path");
  EXPECT_EQ(RemoveTrailingChar("path", '/'), "path");
  EXPECT_EQ(StringToBytes(std::string("a\0b", 3)), (std::vector<uint8_t>{'a', 0, 'b'}));
}

TEST(StrUtils, RegexMatchesAndGroups) {
  TStringList l;
  RegexMatches("id=12, id=345; id=6", "\\d+", l);
  EXPECT_EQ(l, (TStringList{"12", "345", "6"}));
  RegexMatches("", "x*", l);
  EXPECT_TRUE(l.empty());
  // A pattern matching empty text moves on instead of looping.
  RegexMatches("bab", "a*", l);
  // Empty before the first b, then "a", then empty before the second b and empty at the end.
  EXPECT_EQ(l, (TStringList{"", "a", "", ""}));
  RegexMatches("\xC3\xA4\xC3\xB6", "", l);  // steps whole UTF-8 characters
  EXPECT_EQ(l.size(), 3u);
  RegexMatches("ab\xFF" "ab", "ab", l);  // invalid UTF-8 in the text is no error
  EXPECT_EQ(l, (TStringList{"ab", "ab"}));

  RegexGroups("2024-05-06", "(\\d{4})-(\\d\\d)(x)?-(\\d\\d)", l);
  // The optional third group takes no part in the match but keeps its place as an empty item, so
  // later groups do not shift.
  EXPECT_EQ(l, (TStringList{"2024", "05", "", "06"}));
  RegexGroups("none", "(\\d+)", l);
  EXPECT_TRUE(l.empty());
  EXPECT_THROW(RegexMatches("abc", "(unclosed", l), Exception);
}
