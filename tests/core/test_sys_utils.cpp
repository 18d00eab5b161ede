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

// The system text comes from uname(2): no child is started, so none inherits a secret
// from the environment, and no "uname" that PATH finds first is run.
TEST(SysUtils, OSVersionStartsNoChildProcess) {
  vktest::TempDir dir;
  const std::string expected = vktest::RunProcess({"/bin/uname", "-a"}).out;
  const std::string spy = (dir / "uname").string();
  vktest::WriteFile(spy, "#!/bin/sh\nenv > \"$(dirname \"$0\")/seen\"\necho fake\n");
  std::filesystem::permissions(spy, std::filesystem::perms::owner_all);
  std::string path = dir.str() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  ScopedEnv p("PATH", path.c_str());
  ScopedEnv pw("VENDRAKOLITH_PASSWORD", "s3cret-in-env");
  EXPECT_EQ(GetOSVersion(), expected);
  EXPECT_FALSE(std::filesystem::exists(dir / "seen"));
}
