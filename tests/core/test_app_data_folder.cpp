/*
 * Checks where the program keeps its per-user files, how single settings are read and written
 * there, and how booleans are spelled as text. The folder follows from XDG_CONFIG_HOME, HOME and
 * the application name, so a test sets these before it asks for a path. The application name is
 * state shared by the whole process, and the tests that set it clear it again at the end.
 */
#include "core/UAppDataFolder.h"
#include "core/UException.h"
#include "core/USysUtils.h"
#include "support/TestSupport.h"
#include "ScopedEnv.h"


TEST(AppDataFolder, FolderForEachProgramName) {
  // A set, non-empty xdg wins over home, which otherwise gets ".config" added. A final slash on
  // either must not be doubled, and a "Cmd" or "_beta" ending on the program name leads to the
  // same folder: "VendrakolithCmd_nightly" with home "/home/u" gives
  // "/home/u/.config/Vendrakolith/".
  struct Case { const char* app; const char* xdg; const char* home; const char* expect; } cases[] = {
      {"Vendrakolith", nullptr, "/home/a_b", "/home/a_b/.config/Vendrakolith/"},
      {"VendrakolithCmd", nullptr, "/home/a_b", "/home/a_b/.config/Vendrakolith/"},
      {"Vendrakolith_beta", nullptr, "/home/u/", "/home/u/.config/Vendrakolith/"},
      {"VendrakolithCmd_nightly", nullptr, "/home/u", "/home/u/.config/Vendrakolith/"},
      {"Vendrakolith", "/tmp/cfg", "/home/u", "/tmp/cfg/Vendrakolith/"},
      {"VendrakolithCmd", "/tmp/cfg/", "/home/u", "/tmp/cfg/Vendrakolith/"},
      {"Vendrakolith", "", "/home/u", "/home/u/.config/Vendrakolith/"},  // empty counts as unset
      // Only the last folder is folded.
      {"Vendrakolith", "/srv/VendrakolithCmd", "/home/u", "/srv/VendrakolithCmd/Vendrakolith/"},
      {"Other", nullptr, "/home/Vendrakolith_x", "/home/Vendrakolith_x/.config/Other/"},
  };
  for (const auto& c : cases) {
    ScopedEnv x("XDG_CONFIG_HOME", c.xdg), h("HOME", c.home);
    SetApplicationName(c.app);
    // A null xdg is printed as "-" because streaming a null char pointer is undefined.
    EXPECT_EQ(GetAppDataFolder("Vendrakolith"), c.expect) << c.app << " " << (c.xdg ? c.xdg : "-");
  }
  SetApplicationName("");
}

TEST(AppDataFolder, AppSettingsCreateThePrivateFolderOnFirstWrite) {
  vktest::TempDir dir;
  ScopedEnv x("XDG_CONFIG_HOME", dir.str().c_str());
  SetApplicationName("VendrakolithCmd");
  // These paths are worked out while the folder does not exist yet; asking for them must not
  // create it.
  EXPECT_EQ(GetConfIniPath(), dir.str() + "/Vendrakolith/conf.ini");
  EXPECT_EQ(GetErrorLogPath(), dir.str() + "/Vendrakolith/exception.log");
  EXPECT_EQ(GetConfigIniPath(), dir.str() + "/Vendrakolith/config.ini");

  EXPECT_EQ(ReadAppSetting("ShowTaskListOnLaunch"), "");
  // A setting that was never written reads as "", and ReadBoolText turns "" into the caller's
  // default, here true.
  EXPECT_TRUE(ReadBoolText(ReadAppSetting("ShowTaskListOnLaunch"), true));
  EXPECT_FALSE(std::filesystem::exists(dir / "Vendrakolith"));  // reading creates nothing

  WriteAppSetting("ShowTaskListOnLaunch", BoolToText(false));
  WriteAppSetting("LastDBType", "MySQL / MariaDB");
  EXPECT_EQ(ReadAppSetting("showtasklistonlaunch"), "0");
  EXPECT_EQ(vktest::ReadFile(dir / "Vendrakolith" / "conf.ini"),
            "[App]\nShowTaskListOnLaunch=0\nLastDBType=MySQL / MariaDB\n");
  // The permissions are compared as a whole, so a single group or other bit would fail the test.
  EXPECT_EQ(std::filesystem::status(dir / "Vendrakolith").permissions(), std::filesystem::perms::owner_all);

  // A conf.ini that cannot be read reads as empty and is never overwritten.
  std::filesystem::remove(dir / "Vendrakolith" / "conf.ini");
  // A folder under the file's name makes reading fail even for root, which permission bits would
  // not do.
  std::filesystem::create_directory(dir / "Vendrakolith" / "conf.ini");
  EXPECT_EQ(ReadAppSetting("LastDBType"), "");
  EXPECT_THROW(WriteAppSetting("LastDBType", "SQLite"), Exception);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Vendrakolith" / "conf.ini"));
  SetApplicationName("");
}

TEST(AppDataFolder, BooleanTexts) {
  // A number other than zero is true, so "27" is. Text that is neither a number nor true or false
  // gives the default, which is why "yes" appears with both defaults.
  struct Case { const char* text; bool def; bool expect; } cases[] = {
      {"-1", false, true}, {"1", false, true}, {"27", false, true}, {"TRUE", false, true}, {"true", false, true},
      {"0", true, false}, {"False", true, false}, {"", true, true}, {"", false, false},
      {"yes", true, true}, {"yes", false, false}, {"-", false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadBoolText(c.text, c.def), c.expect) << "'" << c.text << "'";
  // True is written as "-1", which the table above reads back as true whatever the default.
  EXPECT_EQ(BoolToText(true), "-1");
  EXPECT_EQ(BoolToText(false), "0");
}
