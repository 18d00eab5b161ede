// Large files go into the table in pieces where the database can take them so. The value
// stored is the file byte for byte; a file that fails half-way leaves no row and the run
// goes on; a table that reads the value while its row is stored gets it whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <limits>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>

#include "EngineTestKit.h"
#include "database/ServerTestKit.h"
#include "engine/UOutputer.h"
#include "engine/ULobImporter.h"

namespace fs = std::filesystem;
using enginetest::HasLine;
using enginetest::Row;
using enginetest::TTaskRun;
using vktest::RandomBytes;
using vktest::WriteFile;

namespace {

// The files of one run: a value of several pieces with a remainder, one of exactly one
// piece, and one small enough to be read whole (the run streams from one piece on).
const std::string kLarge = RandomBytes((3 << 20) + 5, 1);
const std::string kOnePiece = RandomBytes(1 << 20, 2);
const std::string kSmall = RandomBytes(100, 3);

// Text of `size` bytes, valid UTF-8: letters, and a two-byte letter now and then, one of
// them across the end of the first piece.
std::string RandomText(size_t size, unsigned seed) {
  std::string text = RandomBytes(size, seed);
  for (char& c : text) c = static_cast<char>('a' + static_cast<unsigned char>(c) % 26);
  for (size_t at = 1000; at + 1 < size; at += 1000) text.replace(at, 2, "\xc3\xa9");
  if (size > (1 << 20)) text.replace((1 << 20) - 1, 2, "\xc3\xa9");
  return text;
}
const std::string kLargeText = RandomText((3 << 20) + 5, 4);
const std::string kOnePieceText = RandomText(1 << 20, 5);

// An importer whose file `Victim` loses its second half once it is opened, as when another
// program truncates it mid-run.
class TShrinkingImporter : public TLobImporter {
public:
  using TLobImporter::TLobImporter;
  std::string Victim;

protected:
  void BindFileBytes(const std::string& path, int index) override {
    TLobImporter::BindFileBytes(path, index);
    if (fs::path(path).filename() == Victim) fs::resize_file(path, fs::file_size(path) / 2);
  }
};

// Points a connection at its database; a database that lives in a file goes into `scratch`.
using TConfigure = void (*)(TUniConnection&, const fs::path& scratch);

void ConfigureSQLite(TUniConnection& c, const fs::path& scratch) {
  c.ProviderName = "SQLite";
  c.Database = (scratch / "test.db").string();
}

void ConfigureFirebirdEmbedded(TUniConnection& c, const fs::path& scratch) {
  c.ProviderName = "InterBase";
  c.Database = (scratch / "test.fdb").string();
  c.Username = "SYSDBA";
  c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
}

template <void (*Configure)(TUniConnection&)>
void ConfigureServer(TUniConnection& c, const fs::path&) {
  Configure(c);
}

struct TProvider {
  const char* Name;
  const char* EnvVar;  // empty: needs no server
  TConfigure Configure;
  const char* DBType;
  const char* BlobType;
  const char* TextType;  // a text column (on a server, with a character set of its own); null: none tested
};

void PrintTo(const TProvider& p, std::ostream* os) { *os << p.Name; }

class LargeImport {
public:
  // `createTable` names the table "vk_large": a server's gets a name of this process.
  LargeImport(const TProvider& provider, const std::string& createTable) : fileDatabase(!*provider.EnvVar) {
    provider.Configure(db.Connection, dir.path());
    if (!fileDatabase) table += "_" + std::to_string(::getpid());
    db.Open(provider.DBType);
    DropTable();
    db.Exec(std::regex_replace(createTable, std::regex("\\bvk_large\\b"), table));
    fs::create_directories(in);
  }
  ~LargeImport() { DropTable(); }

  TTaskRun Run(const std::string& victim = {}, TImportType type = TImportType::Insert,
               int64_t streamFrom = 1 << 20) {
    TLobImportSession session;
    session.ImportType = type;
    session.Table = table;
    session.ImportField = "data";
    session.NameField = "id";
    session.LoadFolder = in.string();
    session.ExtensionField = extField;
    TShrinkingImporter importer(&db.Connection, db.Dictionary.get());
    importer.Victim = victim;
    importer.StreamFrom = streamFrom;  // by default the pieces' size: a value of one piece is streamed too
    importer.SetImportSession(&session);
    return enginetest::RunConverter(importer, dir / "run.log");
  }

  // The stored value of each row, by id.
  std::vector<Row> Values() { return db.Rows("select id, data from " + table + " order by id"); }

  // A row of the table as it is before a run, its value of the column's kind.
  void Insert(int id, const std::string& value, TFieldType lobType) {
    TUniQuery q(&db.Connection);
    q.SetSQL("insert into " + table + " (id, data) values (:id, :data)");
    q.ParamByName("id").SetAsLargeInt(id);
    q.ParamByName("data").SetAsBlob(value, lobType);
    q.ExecSQL();
  }

  vktest::TempDir dir;
  fs::path in = dir / "in";
  enginetest::TEngineDb db;
  const bool fileDatabase;  // a fresh one per test
  std::string table = "vk_large";
  std::string extField;  // the extension column, if the run fills one

private:
  void DropTable() {
    if (fileDatabase) return;
    try {
      db.Exec("drop table " + table);
    } catch (const std::exception&) {
    }
  }
};

// The stored values by id, each as its id and whether it is `expected` of that id: values
// of megabytes are not printed when they differ.
using TMatches = std::vector<std::pair<std::string, bool>>;
TMatches Matches(const std::vector<Row>& rows, const std::map<std::string, std::string>& expected) {
  TMatches m;
  for (const Row& r : rows) {
    auto it = expected.find(r.at(0).value_or("NULL"));
    m.emplace_back(r.at(0).value_or("NULL"), it != expected.end() && r.at(1) == it->second);
  }
  return m;
}

const TProvider kProviders[] = {
    {"SQLite", "", ConfigureSQLite, "SQLite", "blob", "text"},
    {"PostgreSQL", "PG_HOST", ConfigureServer<vktest::ConfigurePostgres>, "PostgreSQL", "bytea", "text"},
    {"MariaDB", "MARIA_HOST", ConfigureServer<vktest::ConfigureMaria>, "MySQL", "longblob",
     "longtext character set latin1"},
    // The test server has no character sets beyond the built-in ones.
    {"FirebirdServer", "FB_HOST", ConfigureServer<vktest::ConfigureFirebird>, "InterBase", "blob sub_type binary",
     "blob sub_type text character set unicode_fss"},
    {"FirebirdEmbedded", "", ConfigureFirebirdEmbedded, "InterBase", "blob sub_type binary",
     "blob sub_type text character set win1252"},
};

class LargeFiles : public ::testing::TestWithParam<TProvider> {
protected:
  void SetUp() override {
    if (*GetParam().EnvVar) VK_REQUIRE_SERVICE(GetParam().EnvVar);
  }
  std::unique_ptr<LargeImport> Make(const char* dataType = nullptr) {
    const TProvider& p = GetParam();
    return MakeTable(std::string("id integer not null primary key, data ") + (dataType ? dataType : p.BlobType));
  }
  std::unique_ptr<LargeImport> MakeTable(const std::string& columns) {
    return std::make_unique<LargeImport>(GetParam(), "create table vk_large (" + columns + ")");
  }
};

}  // namespace

TEST_P(LargeFiles, ValuesArriveByteForByte) {
  auto s = Make();
  // A small file before a large one: where small files wait for a batch, they are stored first.
  WriteFile(s->in / "0.bin", kSmall);
  WriteFile(s->in / "1.bin", kLarge);
  WriteFile(s->in / "2.bin", kOnePiece);
  WriteFile(s->in / "3.bin", kSmall);
  WriteFile(s->in / "4.bin", "");
  TTaskRun run = s->Run();
  EXPECT_EQ(run.Done, 5) << run.Log;
  EXPECT_EQ(run.Errors, 0) << run.Log;
  EXPECT_EQ(Matches(s->Values(), {{"0", kSmall}, {"1", kLarge}, {"2", kOnePiece}, {"3", kSmall}, {"4", ""}}),
            (TMatches{{"0", true}, {"1", true}, {"2", true}, {"3", true}, {"4", true}}));
}

// An update gives rows their files' values, in pieces where the database can take them so.
TEST_P(LargeFiles, AnUpdateStoresValuesByteForByte) {
  auto s = Make();
  for (const char* id : {"1", "2"}) s->db.Exec("insert into " + s->table + " (id) values (" + id + ")");
  WriteFile(s->in / "1.bin", kLarge);
  WriteFile(s->in / "2.bin", kSmall);
  TTaskRun run = s->Run({}, TImportType::Update);
  EXPECT_EQ(run.Done, 2) << run.Log;
  EXPECT_EQ(run.Errors, 0) << run.Log;
  EXPECT_EQ(Matches(s->Values(), {{"1", kLarge}, {"2", kSmall}}), (TMatches{{"1", true}, {"2", true}}));
}

// The file shrinks after it was opened: the value half read is not stored, nothing of it
// stays, and the files after it are stored.
TEST_P(LargeFiles, AFileThatShrinksWhileReadLeavesNoRow) {
  auto s = Make();
  WriteFile(s->in / "1.bin", kLarge);
  WriteFile(s->in / "2.bin", kLarge);
  WriteFile(s->in / "3.bin", kSmall);
  TTaskRun run = s->Run("2.bin");
  EXPECT_EQ(run.Done, 2) << run.Log;
  EXPECT_EQ(run.Errors, 1) << run.Log;
  EXPECT_TRUE(HasLine(run, (s->in / "2.bin").string())) << run.Log;
  EXPECT_TRUE(HasLine(run, "became shorter while it was read")) << run.Log;
  EXPECT_EQ(Matches(s->Values(), {{"1", kLarge}, {"3", kSmall}}), (TMatches{{"1", true}, {"3", true}}));
}

// The database refuses a large file's row (its key is taken): that file fails alone, the
// row already there keeps its value, and the connection takes the files after it.
TEST_P(LargeFiles, ARefusedLargeFileFailsAlone) {
  auto s = Make();
  s->db.Exec("insert into " + s->table + " (id, data) values (2, 'kept')");
  WriteFile(s->in / "1.bin", kLarge);
  WriteFile(s->in / "2.bin", kLarge);
  WriteFile(s->in / "3.bin", kLarge);
  WriteFile(s->in / "4.bin", kSmall);
  TTaskRun run = s->Run();
  EXPECT_EQ(run.Done, 3) << run.Log;
  EXPECT_EQ(run.Errors, 1) << run.Log;
  EXPECT_TRUE(HasLine(run, (s->in / "2.bin").string())) << run.Log;
  EXPECT_EQ(Matches(s->Values(), {{"1", kLarge}, {"2", "kept"}, {"3", kLarge}, {"4", kSmall}}),
            (TMatches{{"1", true}, {"2", true}, {"3", true}, {"4", true}}));
}

// A text column with a character set of its own stores a file taken in pieces exactly as
// it stores the same file read whole.
TEST_P(LargeFiles, ATextColumnStoresPiecesAsAWholeValue) {
  if (!GetParam().TextType) GTEST_SKIP() << "no text column streamed on " << GetParam().Name;
  auto s = Make(GetParam().TextType);
  std::string text;
  while (text.size() <= (1 << 20)) text += "Gr\xc3\xbc\xc3\x9f""e, caf\xc3\xa9 " + std::to_string(text.size()) + "\n";
  WriteFile(s->in / "1.txt", text);
  TTaskRun whole = s->Run({}, TImportType::Insert, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(whole.Errors, 0) << whole.Log;
  fs::remove(s->in / "1.txt");
  WriteFile(s->in / "2.txt", text);
  TTaskRun pieces = s->Run();
  EXPECT_EQ(pieces.Errors, 0) << pieces.Log;
  const std::vector<Row> rows = s->Values();
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_TRUE(rows[0][1] && rows[1][1]);
  EXPECT_GT(rows[0][1]->size(), size_t{1} << 20);
  EXPECT_TRUE(*rows[0][1] == *rows[1][1]) << "the value in pieces is stored as other bytes than the whole one";
}

INSTANTIATE_TEST_SUITE_P(Providers, LargeFiles, ::testing::ValuesIn(kProviders),
                         [](const auto& info) { return std::string(info.param.Name); });

class LargeFileLayouts : public LargeFiles {};

// The value goes in pieces into a text column (and is stored as text), into a column that
// another filled column follows in the row, and by an update, where a key has two rows or
// none. Each row gets its file byte for byte; a file that shrinks while it is read fails
// alone and changes nothing (a file read whole would be stored: the pieces' path is taken).
TEST_P(LargeFileLayouts, EveryLayoutGetsItsFilesByteForByte) {
  const std::string blob = GetParam().BlobType;
  struct TCase {
    std::string Name, Columns;
    TImportType Type;
    const char* ExtField;
    bool Text;
  };
  const TCase cases[] = {
      {"text column", "id integer primary key, data text", TImportType::Insert, "", true},
      {"a filled column after the value", "id integer primary key, data " + blob + ", ext varchar(20)",
       TImportType::Insert, "ext", false},
      {"update", "id integer, data " + blob + ", note varchar(20) default 'kept'", TImportType::Update, "", false},
      {"update of text", "id integer, data text", TImportType::Update, "", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto s = MakeTable(c.Columns);
    s->extField = c.ExtField;
    const std::string& large = c.Text ? kLargeText : kLarge;
    const std::string& onePiece = c.Text ? kOnePieceText : kOnePiece;
    const TFieldType lobType = c.Text ? ftMemo : ftBlob;
    std::map<std::string, std::string> expected = {{"1", large}, {"3", onePiece}};
    if (c.Type == TImportType::Update) {
      for (int id : {1, 1, 2, 3}) s->Insert(id, "old", lobType);
      expected["2"] = "old";
      WriteFile(s->in / "4.bin", large);  // no row has its key
    }
    WriteFile(s->in / "1.bin", large);
    WriteFile(s->in / "2.bin", large);
    WriteFile(s->in / "3.bin", onePiece);
    TTaskRun run = s->Run("2.bin", c.Type);
    EXPECT_EQ(run.Errors, 1) << run.Log;
    EXPECT_TRUE(HasLine(run, "became shorter while it was read")) << run.Log;
    if (c.Type == TImportType::Update) {
      EXPECT_TRUE(HasLine(run, "No row has the key \"4\"")) << run.Log;
    }
    const std::vector<Row> rows = s->Values();
    for (const auto& [id, same] : Matches(rows, expected)) EXPECT_TRUE(same) << "the value of row " << id;
    EXPECT_EQ(rows.size(), c.Type == TImportType::Update ? 4u : 2u);
    const std::string type = c.Text ? "text" : GetParam().Name == std::string("SQLite") ? "blob" : "bytea";
    const char* typeOf = GetParam().Name == std::string("SQLite") ? "typeof(data)" : "pg_typeof(data)::text";
    for (const Row& r : s->db.Rows(std::string("select ") + typeOf + " from " + s->table))
      EXPECT_EQ(r.at(0), type);
    if (c.Name == "update") {
      EXPECT_EQ(s->db.Rows("select count(*) from " + s->table + " where note = 'kept'"), (std::vector<Row>{{"4"}}));
    }
  }
}

// The layouts above are the pieces' paths of SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Providers, LargeFileLayouts, ::testing::Values(kProviders[0], kProviders[1]),
                         [](const auto& info) { return std::string(info.param.Name); });

// Tables where something reads the value while its row is stored: a trigger, an index, a
// generated column, a check, a table without row ids. Each gets the file's bytes, never the
// zeros a row holds before its value is written into it.
TEST(LargeFilesSQLite, TablesThatReadTheValueGetItWhole) {
  struct TCase {
    const char* Name;
    const char* Schema;
    const char* Check;  // a query whose one value must be the file's bytes
  };
  const TCase cases[] = {
      {"trigger",
       "create table vk_large (id integer, data blob); create table copies (data blob);"
       "create trigger keep after insert on vk_large begin insert into copies values (new.data); end",
       "select data from copies"},
      {"temporary trigger",
       "create table vk_large (id integer, data blob); create temp table copies (data blob);"
       "create temp trigger keep after insert on main.vk_large begin insert into copies values (new.data); end",
       "select data from copies"},
      {"index", "create table vk_large (id integer, data blob); create index by_data on vk_large (data)",
       "select data from vk_large indexed by by_data where data > x''"},
      {"generated column",
       "create table vk_large (id integer, data blob, head blob as (substr(data, 1, 64)) stored)",
       "select data from vk_large where head = substr(data, 1, 64)"},
      {"check", "create table vk_large (id integer, data blob check (substr(data, 1, 1) <> x'00'))",
       "select data from vk_large"},
      {"without rowid", "create table vk_large (id integer primary key, data blob) without rowid",
       "select data from vk_large"},
  };
  // Starts with a byte other than 0, so that the check holds for the file and not for zeros.
  const std::string file = "\x01" + kLarge;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    LargeImport s(kProviders[0], "create table placeholder (x)");
    for (const std::string& statement : SplitSqlStatements(c.Schema, TScriptDialect::SQLite)) s.db.Exec(statement);
    WriteFile(s.in / "1.bin", file);
    TTaskRun run = s.Run();
    EXPECT_EQ(run.Errors, 0) << run.Log;
    const std::vector<Row> rows = s.db.Rows(c.Check);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0][0] == file) << "the value read while the row was stored differs from the file";
    EXPECT_EQ(s.db.Rows("pragma integrity_check"), (std::vector<Row>{{"ok"}}));
  }
}

// Text that PostgreSQL cannot take fails that file alone, with the message it has when the
// file is sent whole: the server's for an invalid byte sequence, ours for a NUL byte.
TEST(LargeFilesPostgreSQL, TextTheServerRefusesFailsThatFileAsWhenSentWhole) {
  VK_REQUIRE_SERVICE("PG_HOST");
  std::string invalid = kLargeText, withNul = kLargeText;
  invalid[(2 << 20) + 7] = '\xff';
  withNul[(1 << 20) + 3] = '\0';
  for (int64_t streamFrom : {int64_t{1} << 20, int64_t{0}}) {
    SCOPED_TRACE(streamFrom ? "in pieces" : "whole");
    LargeImport s(kProviders[1], "create table vk_large (id integer primary key, data text)");
    WriteFile(s.in / "1.bin", invalid);
    WriteFile(s.in / "2.bin", withNul);
    WriteFile(s.in / "3.bin", kLargeText);
    TTaskRun run = s.Run({}, TImportType::Insert, streamFrom);
    EXPECT_EQ(run.Done, 1) << run.Log;
    EXPECT_EQ(run.Errors, 2) << run.Log;
    EXPECT_TRUE(HasLine(run, "invalid byte sequence for encoding \"UTF8\": 0xff")) << run.Log;
    EXPECT_TRUE(HasLine(run, "contains a NUL byte, which a text column cannot store")) << run.Log;
    EXPECT_EQ(Matches(s.Values(), {{"3", kLargeText}}), (TMatches{{"3", true}}));
  }
}

// JSON, JSONB and XML columns take a file in pieces as they take it whole: the same value
// stored, and a document the type refuses failing that file alone with the same message.
TEST(LargeFilesPostgreSQL, DocumentColumnsStorePiecesAsAWholeValue) {
  VK_REQUIRE_SERVICE("PG_HOST");
  std::string json = "[", xml = "<list>";
  for (int i = 0; json.size() <= (2 << 20); ++i) {
    json += (i ? ", {\"n\": " : "{\"n\": ") + std::to_string(i) + ", \"s\": \"caf\xc3\xa9  x\"}";
    xml += "<item n=\"" + std::to_string(i) + "\">caf\xc3\xa9</item>";
  }
  json += "]";
  xml += "</list>";
  struct TCase {
    const char* Type;
    std::string Valid, Refused;  // a document the type takes, and one it refuses
    const char* Message;
  };
  const TCase cases[] = {
      {"json", json, json.substr(0, json.size() - 1), "invalid input syntax for type json"},
      {"jsonb", json, json.substr(0, json.size() - 1), "invalid input syntax for type json"},
      {"xml", xml, xml.substr(0, xml.size() - 1), "invalid XML content"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type);
    LargeImport s(kProviders[1], std::string("create table vk_large (id integer primary key, data ") + c.Type + ")");
    for (int64_t streamFrom : {int64_t{0}, int64_t{1} << 20}) {
      SCOPED_TRACE(streamFrom ? "in pieces" : "whole");
      for (const auto& entry : fs::directory_iterator(s.in)) fs::remove(entry.path());
      const int first = streamFrom ? 3 : 1;  // the whole run stores rows 1 and 2, the other 3 and 4
      WriteFile(s.in / (std::to_string(first) + ".doc"), c.Valid);
      WriteFile(s.in / (std::to_string(first + 1) + ".doc"), c.Refused);
      // A file that shrinks while it is read fails only where it is read in pieces.
      WriteFile(s.in / "5.doc", c.Valid);
      TTaskRun run = s.Run("5.doc", TImportType::Insert, streamFrom);
      EXPECT_EQ(run.Done, streamFrom ? 1 : 2) << run.Log;
      EXPECT_EQ(run.Errors, streamFrom ? 2 : 1) << run.Log;
      EXPECT_TRUE(HasLine(run, c.Message)) << run.Log;
      EXPECT_EQ(HasLine(run, "became shorter while it was read"), streamFrom != 0) << run.Log;
      s.db.Exec("delete from " + s.table + " where id = 5");
    }
    const std::vector<Row> rows = s.db.Rows("select id, data::text from " + s.table + " order by id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], "3");
    ASSERT_TRUE(rows[0][1] && rows[1][1]);
    EXPECT_GT(rows[0][1]->size(), size_t{1} << 20);
    EXPECT_TRUE(*rows[0][1] == *rows[1][1]) << "the document in pieces is stored as another than the whole one";
  }
}
