#include "ScopedEnv.h"
#include "core/USysUtils.h"
#include "support/TestSupport.h"

TEST(SysUtils, UILanguageFromTheLastOptionThenLang) {
  ScopedEnv lang("LANG", "fr_FR.UTF-8");
  struct Case { TStringList args; const char* expect; } cases[] = {
      {{"prog", "-l", "de"}, "de"},
      {{"prog", "--lang", "de", "--LANG", "it"}, "it"},
      {{"prog", "--lang", "de", "-l"}, "de"},  // an option as the last argument is not taken
      {{"prog", "-l"}, "fr_FR.UTF-8"},
      {{"prog", "-L", "de"}, "fr_FR.UTF-8"},  // compared exactly
  };
  for (const auto& c : cases) {
    SetCommandLine(c.args);
    EXPECT_EQ(GetUILanguage(), c.expect) << c.args.size();
  }
  SetCommandLine(TStringList{"prog"});
  EXPECT_EQ(ParamCount(), 0);
  EXPECT_EQ(ParamStr(5), "");
}

TEST(SysUtils, PathHelpers) {
  ScopedEnv home("HOME", "/home/u");
  EXPECT_EQ(GetDocumentsFolder(), "/home/u/Documents/");
  EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
  EXPECT_EQ(ExtractFileExt("/a/task.ILT"), ".ILT");
  EXPECT_EQ(ExtractFileExt("/a/archive.tar.gz"), ".gz");
  EXPECT_EQ(ExtractFileName("/a/b.txt"), "b.txt");
  EXPECT_EQ(ExtractFilePath("/a/b.txt"), "/a/");
  EXPECT_EQ(ChangeFileExt("/a.d/x.ilt", ".txt"), "/a.d/x.txt");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/x"), "/x/");
}
