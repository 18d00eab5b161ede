// Values quoted for the shell come out of "sh -c" exactly as they went in.

#include "core/UShellQuote.h"
#include "support/TestSupport.h"

TEST(ShellQuote, AwkwardValuesRoundTripThroughTheShell) {
  const std::string values[] = {
      "",
      "plain",
      "two words  and\ttab",
      "quote\"inside",
      "\"",
      "$HOME and ${PATH} and $(id) and $1",
      "`id` and back`tick",
      "back\\slash\\",
      "\\\"",
      "\\$HOME",
      "single 'quotes'",
      "semi;colon && pipe | amp & redirect > x < y",
      "glob * ? [a-z] ~user",
      "line\nend\r\n",
      "!bang #hash %percent",
      "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
      "};DumpFile=/tmp/x;",
  };
  for (const std::string& v : values) {
    SCOPED_TRACE(v);
    for (const char* shell : {"/bin/sh", "/bin/bash"}) {
      // The format %s prints its argument with no escape handling and no added newline, so the
      // output can be compared byte for byte. The quoted text is joined into the command line,
      // where the shell has to undo the quoting.
      auto r = vktest::RunProcess({shell, "-c", "printf %s " + ShellDoubleQuote(v)});
      EXPECT_EQ(r.exitCode, 0) << shell << ": " << r.err;
      EXPECT_EQ(r.out, v) << shell;
    }
  }
}

TEST(ShellQuote, KeepsTheDoubleQuotedFormAndStopsAtNul) {
  EXPECT_EQ(ShellDoubleQuote("abc"), "\"abc\"");
  // Inside double quotes the shell still interprets the quote, dollar, backtick and backslash, so
  // each of these gets a backslash in front.
  EXPECT_EQ(ShellDoubleQuote("a\"$`\\b"), "\"a\\\"\\$\\`\\\\b\"");
  EXPECT_EQ(ShellDoubleQuote(std::string("ab\0cd", 5)), "\"ab\"");
}
