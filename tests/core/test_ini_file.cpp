/*
 * Checks an INI file class that finds names without regard to case but keeps the file's own text,
 * order and comments when it rewrites it. A write goes to disk at once unless CacheUpdates is set,
 * in which case it waits for UpdateFile. The tests therefore compare the whole file after a
 * change, or open a second object on the same path, to see what was really saved. Permissions,
 * links, refused input and files that cannot be read are covered as well.
 */
#include <sys/stat.h>

#include "core/UException.h"
#include "core/UIniFile.h"
#include "support/TestSupport.h"

using vktest::ReadFile;
using vktest::TempDir;
using vktest::WriteFile;

// Gives the permission bits alone; the mask removes the file type that st_mode also carries.
static unsigned FileMode(const std::filesystem::path& p) {
  struct stat st;
  EXPECT_EQ(stat(p.c_str(), &st), 0);
  return st.st_mode & 0777;
}

TEST(IniFile, NamesIgnoreCaseAndValuesPassUnchanged) {
  TempDir dir;
  auto file = dir / "a.ini";
  // The value begins after the first "=" and ends before the line end, so the spaces around "host"
  // and the later "=" in "a=b;c" belong to it, while the \r does not.
  WriteFile(file, "[SourceDB]\r\nServer= host \r\nPassword=a=b;c\r\n");
  TIniFile ini(file.string());
  EXPECT_EQ(ini.ReadString("sourcedb", "SERVER", "x"), " host ");
  EXPECT_EQ(ini.ReadString("SourceDB", "password", ""), "a=b;c");
  EXPECT_EQ(ini.ReadString("SourceDB", "Missing", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("Nope", "Server", "dflt"), "dflt");
  EXPECT_TRUE(ini.SectionExists("SOURCEDB"));
  EXPECT_TRUE(ini.ValueExists("sourcedb", "server"));
  EXPECT_FALSE(ini.ValueExists("sourcedb", "Port"));
}

TEST(IniFile, RewriteKeepsOrderCommentsAndUnknownEntries) {
  TempDir dir;
  auto file = dir / "a.ini";
  WriteFile(file, "; top comment\n[B]\nz=1\nUnknown=keep me\n\n[A]\nk=v\n");
  TIniFile ini(file.string());
  ini.WriteString("b", "Z", "2");      // existing key keeps its place and spelling
  ini.WriteString("b", "New", "n");    // new key after the last entry, before the blank line
  ini.WriteString("C", "x", "y");      // new section at the end
  EXPECT_EQ(ReadFile(file), "; top comment\n[B]\nz=2\nUnknown=keep me\nNew=n\n\n[A]\nk=v\n[C]\nx=y\n");

  TStringList l;
  ini.ReadSections(l);
  EXPECT_EQ(l, (TStringList{"B", "A", "C"}));
  ini.ReadSection("B", l);
  EXPECT_EQ(l, (TStringList{"z", "Unknown", "New"}));
  // Values come back as "key=value" with the key as spelled in the file: "z=2", although it was
  // written as "Z".
  ini.ReadSectionValues("b", l);
  EXPECT_EQ(l, (TStringList{"z=2", "Unknown=keep me", "New=n"}));

  ini.DeleteKey("B", "UNKNOWN");
  ini.EraseSection("a");
  // The blank line after "New=n" stays because it belongs to section B; erasing A removes only its
  // header and its entries.
  EXPECT_EQ(ReadFile(file), "; top comment\n[B]\nz=2\nNew=n\n\n[C]\nx=y\n");
  EXPECT_EQ(TIniFile(file.string()).ReadString("C", "X", ""), "y");
}

TEST(IniFile, IntegersAndBooleans) {
  TempDir dir;
  TIniFile ini((dir / "n.ini").string());
  // With caching on, the writes in the loops below stay in memory, which the check for the missing
  // file relies on.
  ini.CacheUpdates = true;
  // "$" and "0x" both mark hexadecimal, so "$1F" is 31. The text must be a number as a whole:
  // "12abc" gives the default 99, not 12.
  struct Case { std::string text; int64_t expect; } ints[] = {
      {"42", 42}, {"-7", -7}, {"$1F", 31}, {"0x10", 16}, {"", 99}, {"12abc", 99}, {"abc", 99}, {"- 1", 99},
  };
  for (const auto& c : ints) {
    ini.WriteString("S", "I", c.text);
    EXPECT_EQ(ini.ReadInteger("S", "I", 99), c.expect) << c.text;
  }
  // In these cases a non-empty text is false only when it starts with "0": "07" is false although
  // its number is not zero, and "False" is true. Only the empty text gives the default.
  struct BCase { std::string text; bool def; bool expect; } bools[] = {
      {"", true, true}, {"", false, false}, {"1", false, true}, {"0", true, false},
      {"07", true, false}, {"-1", false, true}, {"False", false, true}, {"yes", false, true},
  };
  for (const auto& c : bools) {
    ini.WriteString("S", "B", c.text);
    EXPECT_EQ(ini.ReadBool("S", "B", c.def), c.expect) << "'" << c.text << "'";
  }
  ini.WriteBool("S", "B", true);
  EXPECT_EQ(ini.ReadString("S", "B", ""), "1");
  ini.WriteBool("S", "B", false);
  EXPECT_EQ(ini.ReadString("S", "B", ""), "0");
  EXPECT_FALSE(std::filesystem::exists(dir / "n.ini"));  // cached until UpdateFile
  ini.UpdateFile();
  EXPECT_TRUE(std::filesystem::exists(dir / "n.ini"));
}

TEST(IniFile, WriteCreatesFoldersAndAppliesTheFileMode) {
  TempDir dir;
  auto file = dir / "sub" / "deeper" / "secret.ini";
  // The mode given here applies to the file, while the folders created on the way get 0700.
  TIniFile ini(file.string(), 0600);
  ini.WriteString("Logon", "Password", "ABCD");
  EXPECT_EQ(FileMode(file), 0600u);
  EXPECT_EQ(FileMode(dir / "sub"), 0700u);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

  // A link is written through: the file it points to gets the new content.
  auto real = dir / "real.ini";
  WriteFile(real, "[A]\nk=v\n");
  std::filesystem::create_symlink(real, dir / "link.ini");
  TIniFile((dir / "link.ini").string()).WriteString("A", "k", "via link");
  // Putting a new file in place of the link itself would leave real.ini with its old content and
  // turn the link into a plain file.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
  EXPECT_EQ(ReadFile(real), "[A]\nk=via link\n");

  // Keeping the mode: a file made 0640 by its owner stays 0640 after a rewrite.
  auto other = dir / "plain.ini";
  WriteFile(other, "[A]\nk=v\n");
  // The mode is set by chmod because the umask could take bits away from a mode given at creation.
  chmod(other.c_str(), 0640);
  TIniFile(other.string()).WriteString("A", "k", "w");
  EXPECT_EQ(FileMode(other), 0640u);
}

TEST(IniFile, RefusesTextThatWouldChangeTheFileStructure) {
  TempDir dir;
  auto file = dir / "a.ini";
  TIniFile ini(file.string());
  // Written as it is, this value would add a section "Evil" with an entry of its own when the file
  // is next read.
  EXPECT_THROW(ini.WriteString("S", "k", "v\n[Evil]\nx=1"), Exception);
  // This line would read back as key "a" with value "b=v".
  EXPECT_THROW(ini.WriteString("S", "a=b", "v"), Exception);
  EXPECT_THROW(ini.WriteString("S]x", "k", "v"), Exception);
  EXPECT_THROW(ini.WriteString("S", "", "v"), Exception);
  // No file appears, so a refused write stops before anything is saved.
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(IniFile, UnreadableFileRaisesInsteadOfBeingWipedLater) {
  TempDir dir;
  std::filesystem::create_directory(dir / "is_a_folder.ini");
  // The constructor has to raise: a save writes the whole content back, so a failed read taken as
  // an empty file would lose the entries at the next write.
  EXPECT_THROW(TIniFile{(dir / "is_a_folder.ini").string()}, Exception);
  if (geteuid() != 0) {  // root reads every file
    auto file = dir / "locked.ini";
    WriteFile(file, "[A]\nk=v\n");
    chmod(file.c_str(), 0);
    EXPECT_THROW(TIniFile{file.string()}, Exception);
  }
}
