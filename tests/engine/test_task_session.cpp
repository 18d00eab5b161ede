// Task files: what is written and read back, what survives a save, and the
// statement an export session builds.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/UIniFile.h"
#include "core/UMRUList.h"
#include "engine/UOutputer.h"
#include "engine/USessionExecutor.h"
#include "engine/USessionObjectFactory.h"
#include "engine/UTaskSession.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using vktest::ReadFile;
using vktest::TempDir;
using vktest::WriteFile;

// The save goes into a file that already holds both logon sections, so one pass checks two things:
// the [Import] keys read back equal, and the sections the session doesn't own are still there.
TEST(TaskSession, ImportRoundTripKeepsEverySettingAndOtherSections) {
  TempDir dir;
  std::string file = (dir / "job.ilt").string();
  WriteFile(file, "[SourceDB]\nDBType=SQLite\nDatabase=/data/x.db\n\n[TargetDB]\nDBType=SQLite\n");
  TLobImportSession s;
  s.Schema = "main";
  s.Table = "docs";
  s.ImportField = "body";
  s.LoadFromType = TLoadFromType::ListFile;
  s.LoadListFile = "/in/list.txt";
  s.LoadFolder = "/in";
  s.IncludeSubFolder = true;
  s.NameField = "name";
  s.IncludeNameExt = true;
  s.ImportType = TImportType::Update;
  s.ExtType = TImportExtType::WithExt;
  s.Ext = ".pdf";
  // Set to false on purpose: a file without this key reads as true, so a key lost in saving would
  // show in Equals.
  s.UseMoreOptions = false;
  s.ExtensionField = "ext";
  s.FolderField = "dir";
  s.AfterLoadFolder = true;
  // The field type, not the file name, decides the default extension: String gives "ist" below
  // although the file is job.ilt.
  s.SetFieldType("String");
  s.SaveToFile(file);

  TLobImportSession back;
  back.LoadFromFile(file);
  EXPECT_TRUE(back.Equals(s));
  EXPECT_EQ(back.GetDefaultExt(), "ist");
  // A save makes the current values the ones to compare with, so the session counts as unchanged
  // until a field differs again. Here one flipped field is enough.
  EXPECT_FALSE(s.IsChanged());
  s.AfterLoadFolder = false;
  EXPECT_TRUE(s.IsChanged());

  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("SourceDB", "Database", ""), "/data/x.db");
  EXPECT_EQ(ini.ReadString("TargetDB", "DBType", ""), "SQLite");
  // Yes/no settings are stored as 1 or 0, so true must appear in the file as "1".
  EXPECT_EQ(ini.ReadString("Import", "IncludeSubFolder", ""), "1");
}

TEST(TaskSession, SecondSaveKeepsTheFirstAsBak) {
  TempDir dir;
  std::string file = (dir / "job.elt").string();
  TLobExportSession s;
  s.Table = "first";
  s.SaveToFile(file);
  // Taken before the second save, which overwrites the same path; afterwards these bytes exist
  // only in the ".bak".
  std::string firstSave = ReadFile(file);
  s.Table = "second";
  s.SaveToFile(file);
  EXPECT_EQ(ReadFile(file + ".bak"), firstSave);
  EXPECT_NE(ReadFile(file).find("Table=second"), std::string::npos);
}

// The earlier file is kept as ".bak", written as the task is (a link there replaced, the
// mode kept, 0600 when it holds a password); a task saved for the first time has none.
TEST(TaskSession, BakIsTheEarlierFileOnlyAndWrittenWhole) {
  TempDir dir;
  const std::string file = (dir / "job.ilt").string();
  TLobImportSession s;
  s.Table = "first";
  s.SaveToFile(file);
  // symlink_status looks at the name itself, so even a link that points nowhere would count as a
  // ".bak" here.
  EXPECT_FALSE(fs::exists(fs::symlink_status(file + ".bak")));

  const std::string victim = (dir / "victim").string();
  WriteFile(victim, "mine\n");
  ASSERT_EQ(symlink(victim.c_str(), (file + ".bak").c_str()), 0);
  // The session writes only its own section, so the password is added by hand. It also makes the
  // file differ from what the first save wrote: the ".bak" must hold the file as found on disk,
  // not the session's last saved values.
  WriteFile(file, ReadFile(file) + "[SourceDB]\nSavePassword=1\nPassword=0A1B\n");
  // A wide mode to start from. The ".bak" would keep 0644 if the password in it did not narrow it
  // to 0600.
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  const std::string earlier = ReadFile(file);
  s.Table = "second";
  s.SaveToFile(file);
  EXPECT_EQ(ReadFile(file + ".bak"), earlier);
  // Without symlink_status the check would follow a surviving link to the victim, which is a
  // regular file, and pass.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file + ".bak")));
  EXPECT_EQ(ReadFile(victim), "mine\n");
  struct stat st {};
  ASSERT_EQ(stat((file + ".bak").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A link at the task's name (planted in a shared folder, say) is replaced by the task: the
// file it points to is neither written (it would gain the logon and its password, and mode
// 0600) nor read into the task or its ".bak".
TEST(TaskSession, ALinkAtTheNameIsReplacedNeitherFollowedNorCopied) {
  TempDir dir;
  const std::string victim = (dir / "victim").string();
  WriteFile(victim, "[Mine]\nkey=value\n");
  // A mode other than 0600, so that a change of mode made through the link would be seen on the
  // victim.
  ASSERT_EQ(chmod(victim.c_str(), 0640), 0);
  const std::string file = (dir / "l.ilt").string();
  ASSERT_EQ(symlink(victim.c_str(), file.c_str()), 0);
  TLobImportSession s;
  s.Table = "t";
  s.SaveToFile(file);
  EXPECT_EQ(ReadFile(victim), "[Mine]\nkey=value\n");
  struct stat st {};
  ASSERT_EQ(stat(victim.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The name must now hold a file of its own; asking about the link's target instead would be true
  // even if the link were still there.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
  EXPECT_EQ(ReadFile(file).find("Mine"), std::string::npos) << ReadFile(file);
  EXPECT_NE(ReadFile(file).find("Table=t\n"), std::string::npos) << ReadFile(file);
  // Nothing else in the folder: no ".bak" of the link, no temporary file.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before they are compared with
  // a fixed list.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"l.ilt", "victim"}));
}

// The ini format ends a value at the line break, so a break inside a value would turn the rest
// into a key or section of its own. Saving puts one space for each break, and "\r\n" counts as one
// break: "id > 3\r\nand id < 9" becomes "id > 3 and id < 9".
TEST(TaskSession, EveryValueStaysOnOneLine) {
  TempDir dir;
  std::string file = (dir / "job.elt").string();
  TLobExportSession s;
  s.WhereClause = "id > 3\r\nand id < 9";
  s.Query = "select a\nfrom t";
  s.Table = "t\rinjected=1";
  s.UnloadFolder = "/out\n[Import]";
  s.SaveToFile(file);
  TLobExportSession back;
  back.LoadFromFile(file);
  EXPECT_EQ(back.WhereClause, "id > 3 and id < 9");
  EXPECT_EQ(back.Query, "select a from t");
  EXPECT_EQ(back.Table, "t injected=1");
  EXPECT_EQ(back.UnloadFolder, "/out [Import]");
  // Reading the values back is not enough: the section list shows that "[Import]" inside
  // UnloadFolder stayed text and did not open a second section.
  TIniFile ini(file);
  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections, TStringList{"Export"});
  // The file holds the flattened values, yet the session must not count as changed right after its
  // own save, although it was given values with breaks.
  EXPECT_FALSE(s.IsChanged());
}

// Older names still fill the present fields: LobField gives ImportField or ExportField, Where
// gives WhereClause, and CreateSubFolder gives SubFolderCreateType. The file holds only such keys
// where it can, so a dropped fallback leaves a field empty or wrong.
TEST(TaskSession, OlderKeysAndMissingKeysReadAsTheirDefaults) {
  TempDir dir;
  std::string imp = (dir / "old.ist").string();
  WriteFile(imp, "[Import]\nTable=t\nLobField=data\n");
  TLobImportSession i;
  i.LoadFromFile(imp);
  EXPECT_EQ(i.ImportField, "data");
  EXPECT_EQ(i.ImportFieldType, "LOB");  // the key's default decides, not the extension
  EXPECT_TRUE(i.UseMoreOptions);

  struct Case {
    const char* text;
    TSubFolderCreateType subType;
  };
  // CreateSubFolder counts only when SubFolderCreateType is missing or empty: 1 then means
  // PerSubCount and 0 means None. With both set the newer key wins, so 2 gives PerSubField despite
  // CreateSubFolder=1.
  for (Case c : {Case{"CreateSubFolder=1\n", TSubFolderCreateType::PerSubCount},
                 Case{"CreateSubFolder=0\n", TSubFolderCreateType::None},
                 Case{"SubFolderCreateType=2\nCreateSubFolder=1\n", TSubFolderCreateType::PerSubField},
                 Case{"SubFolderCreateType=\nCreateSubFolder=1\n", TSubFolderCreateType::PerSubCount}}) {
    std::string exp = (dir / "old.elt").string();
    // Only the first "=" on a line parts key from value, so "Where=id=1" must read as the
    // condition "id=1".
    WriteFile(exp, std::string("[Export]\nLobField=blob\nWhere=id=1\n") + c.text);
    TLobExportSession e;
    e.LoadFromFile(exp);
    EXPECT_EQ(static_cast<int>(e.SubFolderCreateType), static_cast<int>(c.subType)) << c.text;
    EXPECT_EQ(e.ExportField, "blob");
    EXPECT_EQ(e.WhereClause, "id=1");
  }
}

// The password sits in a logon section the session itself never sets, so the mode has to follow
// from the whole file being written. The second half shows the other side: without a password the
// 0644 found on the file is kept.
TEST(TaskSession, FileWithPasswordIsWrittenOwnerOnly) {
  TempDir dir;
  std::string file = (dir / "job.ilt").string();
  WriteFile(file, "[SourceDB]\nDBType=PostgreSQL\nPassword=c2VjcmV0\n");
  // Set explicitly, since the mode of a newly made file depends on the process's umask.
  chmod(file.c_str(), 0644);
  TLobImportSession s;
  s.Table = "t";
  s.SaveToFile(file);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  std::string plain = (dir / "plain.ilt").string();
  WriteFile(plain, "[SourceDB]\nDBType=SQLite\n");
  chmod(plain.c_str(), 0644);
  s.SaveToFile(plain);
  ASSERT_EQ(stat(plain.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// Saving a, a and b gives two entries with the latest at index 0: a path already in the store is
// not added a second time.
TEST(TaskSession, SavedTasksGoToTheRecentStoreOnce) {
  TempDir dir;
  TMRUListFileStore store((dir / "saved_tasks.txt").string(), 5, false);
  TLobImportSession s;
  s.SetMRUStore(&store);
  s.SaveToFile((dir / "a.ilt").string());
  s.SaveToFile((dir / "a.ilt").string());
  s.SaveToFile((dir / "b.ilt").string());
  // An assertion that ends the test, so that Get(0) is not asked of a store with too few entries.
  ASSERT_EQ(store.Count(), 2);
  EXPECT_EQ(store.Get(0), (dir / "b.ilt").string());
}

// A condition of spaces only adds nothing. One that begins with "where" or "limit", in either case
// and after leading spaces, is appended after one space as it stands; anything else gets " where "
// in front. The leading space in " WHERE id > 2" is kept, hence the two spaces in the expected
// text.
TEST(TaskSession, AddWhereJoinsConditionsAsWritten) {
  struct Case {
    const char* condition;
    const char* expected;
  };
  for (Case c : {Case{"", "select x from t"}, Case{"   ", "select x from t"},
                 Case{"id > 2", "select x from t where id > 2"},
                 Case{" WHERE id > 2", "select x from t  WHERE id > 2"},
                 Case{"limit 3", "select x from t limit 3"},
                 Case{"Limit 3", "select x from t Limit 3"}}) {
    TLobExportSession s;
    s.Query = "select x from t";
    s.AddWhere(c.condition);
    EXPECT_EQ(s.Query, c.expected) << c.condition;
  }
}

TEST(TaskSession, DescriptionsAndBlankness) {
  TLobImportSession i;
  EXPECT_TRUE(i.IsBlank());
  // This text is the prompt shown in place of a folder, so a session holding only it must still
  // count as blank.
  i.LoadFolder = "select a directory";
  EXPECT_TRUE(i.IsBlank());
  i.LoadFolder = "/in";
  i.Table = "t";
  EXPECT_FALSE(i.IsBlank());
  EXPECT_EQ(i.GetDescription(), "From : /in\r\nTo : t");
  TLobExportSession e;
  // FromType picks what the description names as the source: with Query it is the statement, not
  // the table.
  e.FromType = TExportFromType::Query;
  e.Query = "select 1";
  e.UnloadFolder = "/out";
  EXPECT_EQ(e.GetDefaultDescription(), "From : select 1\r\nTo : /out");
  EXPECT_EQ(e.GetFileFilter(), "Export Lob Task (*.elt)|*.elt");
}

TEST(SessionObjectFactory, KindsByExactExtension) {
  TempDir dir;
  // The three null arguments are enough here, because telling kinds apart, loading a session and
  // making an outputer must work without them.
  TTarrowindSessionObjectFactory factory(nullptr, nullptr, nullptr);
  for (const char* name : {"a.ilt", "/x.y/a.ist", "a.elt", "a.est"})
    EXPECT_TRUE(factory.IsSessionFile(name)) << name;
  // The match is case-sensitive and looks only at the last extension of the file name: "a.ilt.bak"
  // ends in ".bak", "ilt" has no dot, and in "/x.ilt/a" the dot belongs to the folder.
  for (const char* name : {"a.ILT", "a.ilt.bak", "ilt", "/x.ilt/a", "a.sql"})
    EXPECT_FALSE(factory.IsSessionFile(name)) << name;

  std::string ist = (dir / "t.ist").string();
  WriteFile(ist, "[Import]\nTable=t\n");
  auto session = factory.LoadSession(ist);
  auto* import = dynamic_cast<TLobImportSession*>(session.get());
  ASSERT_NE(import, nullptr);
  EXPECT_EQ(import->ImportFieldType, "LOB");  // the file's missing key decides
  EXPECT_EQ(import->Table, "t");

  std::string est = (dir / "t.est").string();
  WriteFile(est, "[Export]\nExportFieldType=String\n");
  // The assignment gives up the import session, so the pointer "import" must not be used from here
  // on.
  session = factory.LoadSession(est);
  ASSERT_NE(dynamic_cast<TLobExportSession*>(session.get()), nullptr);
  EXPECT_EQ(session->GetDefaultExt(), "est");
  // An unknown extension gives a null executor, not an exception, so callers must test the result.
  EXPECT_EQ(factory.CreateExecutor((dir / "t.txt").string()), nullptr);
  auto outputer = factory.CreateOutputer(est, "/tmp/x.log");
  EXPECT_EQ(outputer->GetLogFile(), "/tmp/x.log");
}

TEST(TaskSession, StoredFilesLoadAndSaveByteForByte) {
  // Files as every earlier version wrote them: keys in the order of writing, one section
  // per kind among the logon sections.
  const std::string import =
      "[SourceDB]\nDBType=SQLite\nDatabase=/d/x.db\n\n"
      "[Import]\nSchema=main\nTable=docs\nImportFieldType=String\nImportField=body\nLoadFromType=1\n"
      "LoadListFile=/in/list.txt\nLoadFolder=/in\nIncludeSubFolder=1\nNameField=name\nIncludeNameExt=0\n"
      "ImportType=1\nExtType=1\nExt=.pdf\nUseMoreOptions=0\nExtensionField=ext\nFolderField=dir\n"
      "AfterLoadFolder=1\n";
  // Here the logon section follows the session's own, while the import text has it in front: a
  // save must leave the sections in the order it found them.
  const std::string exportText =
      "[Export]\nFromType=1\nSchema=s\nTable=t\nWhereType=1\nWhereListFile=/w.txt\nWhereClause=id > 2\n"
      "Query=select a from t\nExportFieldType=LOB\nExportField=a\nNameType=1\nNameField=n\nExtType=1\n"
      "ExtField=e\nExt=bin\nUnloadFolder=/out\nSubFolderCreateType=1\nSubCount=250\nSubField=g\n\n"
      "[TargetDB]\nDBType=PostgreSQL\n";
  TempDir dir;
  // Loads the stored text and saves it over itself. Comparing bytes, not values, also catches a
  // key moved, renamed or added and a blank line gained or lost, which a round trip through the
  // fields would miss.
  auto check = [&](TTaskSession& session, const std::string& name, const std::string& text) {
    const std::string file = (dir / name).string();
    WriteFile(file, text);
    session.LoadFromFile(file);
    session.SaveToFile(file);
    EXPECT_EQ(ReadFile(file), text) << name;
    EXPECT_FALSE(session.IsChanged()) << name;
  };
  TLobImportSession i;
  check(i, "stored.ist", import);
  // These checks tie the stored numbers to their names: files in use hold ImportType=1 for Update
  // and LoadFromType=1 for ListFile, so the numbers must keep their meaning.
  EXPECT_EQ(i.ImportType, TImportType::Update);
  EXPECT_EQ(i.LoadFromType, TLoadFromType::ListFile);
  TLobExportSession e;
  check(e, "stored.elt", exportText);
  EXPECT_EQ(e.SubFolderCreateType, TSubFolderCreateType::PerSubCount);
  EXPECT_EQ(e.SubCount, 250);
}

TEST(TaskSession, ValuesOutsideTheirSetAreRefusedNamingKeyAndValue) {
  TempDir dir;
  struct Case {
    const char* section;  // "Import" or "Export"
    const char* line;
    const char* refusal;  // "" when the value is taken
  };
  // Each row puts one line into an otherwise valid file and gives the end of the message expected.
  // The limits are tried from both sides: SubCount=-5 is below zero, and 99999999999 is above the
  // largest 32-bit signed integer, so it must be refused and not wrapped.
  const Case cases[] = {
      {"Import", "ImportType=2", "ImportType in section [Import] is \"2\"; it must be 0 or 1."},
      {"Import", "ImportType=update", "ImportType in section [Import] is \"update\"; it must be 0 or 1."},
      {"Import", "LoadFromType=-1", "LoadFromType in section [Import] is \"-1\"; it must be 0 or 1."},
      {"Import", "ExtType=1.5", "ExtType in section [Import] is \"1.5\"; it must be 0 or 1."},
      {"Import", "ImportFieldType=lob", "ImportFieldType in section [Import] is \"lob\"; it must be LOB or String."},
      {"Export", "FromType=2", "FromType in section [Export] is \"2\"; it must be 0 or 1."},
      {"Export", "WhereType=9", "WhereType in section [Export] is \"9\"; it must be 0 or 1."},
      {"Export", "NameType=x", "NameType in section [Export] is \"x\"; it must be 0 or 1."},
      {"Export", "ExtType=3", "ExtType in section [Export] is \"3\"; it must be 0 or 1."},
      {"Export", "SubFolderCreateType=7", "SubFolderCreateType in section [Export] is \"7\"; it must be 0, 1 or 2."},
      {"Export", "ExportFieldType=Blob", "ExportFieldType in section [Export] is \"Blob\"; it must be LOB or String."},
      {"Export", "SubCount=-5",
       "SubCount in section [Export] is \"-5\"; it must be a whole number from 0 to 2147483647."},
      {"Export", "SubCount=99999999999",
       "SubCount in section [Export] is \"99999999999\"; it must be a whole number from 0 to 2147483647."},
      {"Import", "IncludeSubFolder=no", "IncludeSubFolder in section [Import] is \"no\"; it must be 1 or 0 (True or False)."},
      {"Import", "IncludeNameExt=off", "IncludeNameExt in section [Import] is \"off\"; it must be 1 or 0 (True or False)."},
      {"Import", "UseMoreOptions=yes", "UseMoreOptions in section [Import] is \"yes\"; it must be 1 or 0 (True or False)."},
      {"Export", "CreateSubFolder=00", "CreateSubFolder in section [Export] is \"00\"; it must be 1 or 0 (True or False)."},
      // Forms the ini reader has always taken, and empty values, still read.
      {"Import", "ImportType=$1", ""},
      {"Export", "SubCount= 12 ", ""},
      {"Export", "NameType=", ""},
      {"Import", "ImportFieldType=", ""},
  };
  for (const Case& c : cases) {
    // The section name decides both the extension and the session class, so each row is read by
    // the kind that owns its key.
    const bool isImport = std::string(c.section) == "Import";
    const std::string file = (dir / (isImport ? "t.ilt" : "t.elt")).string();
    WriteFile(file, "[" + std::string(c.section) + "]\nTable=t\n" + c.line + "\n");
    std::unique_ptr<TTaskSession> s;
    if (isImport)
      s = std::make_unique<TLobImportSession>();
    else
      s = std::make_unique<TLobExportSession>();
    try {
      s->LoadFromFile(file);
      // Reached only when loading did not throw: right for rows without a refusal, a failure for
      // the others.
      EXPECT_STREQ(c.refusal, "") << c.line << " was taken";
    } catch (const ETaskFileError& e) {
      // A row that should be taken fails here if it throws, as its expected message would end
      // after the colon. The right side is a std::string, so the texts are compared, not the
      // pointers.
      EXPECT_EQ(e.what(), "Invalid task file \"" + file + "\": " + c.refusal) << c.line;
    }
  }
}

TEST(TaskSession, YesNoKeysReadAsWritten) {
  TempDir dir;
  const std::string file = (dir / "t.ilt").string();
  const std::pair<const char*, bool> cases[] = {
      {"1", true}, {"0", false}, {"-1", true}, {"True", true}, {"false", false}, {"False", false}, {" 0 ", false},
  };
  for (const auto& [value, expected] : cases) {
    // One value goes under three keys. UseMoreOptions reads as true when missing, so the false
    // rows prove that its value was really read.
    WriteFile(file, std::string("[Import]\nTable=t\nIncludeSubFolder=") + value + "\nAfterLoadFolder=" + value +
                        "\nUseMoreOptions=" + value + "\n");
    TLobImportSession s;
    s.SetMRUStore(nullptr);
    s.LoadFromFile(file);
    EXPECT_EQ(s.IncludeSubFolder, expected) << value;
    EXPECT_EQ(s.AfterLoadFolder, expected) << value;
    EXPECT_EQ(s.UseMoreOptions, expected) << value;
  }
  const std::string older = (dir / "t.elt").string();
  // The older key takes the words as well as the digits: False must end as None, just as 0 does.
  WriteFile(older, "[Export]\nTable=t\nCreateSubFolder=False\n");
  TLobExportSession e;
  e.SetMRUStore(nullptr);
  e.LoadFromFile(older);
  EXPECT_EQ(e.SubFolderCreateType, TSubFolderCreateType::None);
}

TEST(TaskSession, ARunNeedsTheSectionOfItsKindWithSettingsInIt) {
  TempDir dir;
  const std::string file = (dir / "job.ilt").string();
  struct Case {
    const char* text;
    std::string message;
  };
  // Blanks and line breaks alone count as empty, keys above the first section header belong to no
  // section, and a section with only a comment holds no settings. The "\x7f" is split from "ELF"
  // because E is a hex digit and would be drawn into the escape.
  const Case cases[] = {
      {"", "The task file \"" + file + "\" is empty; it needs an [Import] section."},
      {" \r\n\n", "The task file \"" + file + "\" is empty; it needs an [Import] section."},
      {"[SourceDB]\nDBType=SQLite\n[Export]\nTable=t\n", "The task file \"" + file + "\" has no [Import] section."},
      {"\x7f" "ELF\x02\x01\x01\x00\x00binary", "The task file \"" + file + "\" has no [Import] section."},
      {"Table=t\nLoadFolder=/in\n", "The task file \"" + file + "\" has no [Import] section."},
      {"[Import]\n; nothing set\n[SourceDB]\nDBType=SQLite\n",
       "The [Import] section of the task file \"" + file + "\" holds no settings."},
  };
  for (const Case& c : cases) {
    WriteFile(file, c.text);
    TIniFile ini(file);
    TLobImportSession s;
    // Outside the try on purpose: loading has to accept these files and fall back to defaults, and
    // only CheckSection, called for a run, refuses them.
    s.LoadFromIni(ini, file);
    try {
      s.CheckSection(ini);
      // Reached only when CheckSection returned normally, which is wrong for every row.
      ADD_FAILURE() << c.text;
    } catch (const ETaskFileError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}
