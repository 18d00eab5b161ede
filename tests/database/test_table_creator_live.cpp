// The script of a table with a key, an auto-increment column (where the database takes
// one), a LOB column and two indexes runs for real on every provider that can run here,
// and the metadata read back shows what the script asked for.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>

#include "AccessProviderCases.h"
#include "core/UStrUtils.h"
#include "database/UDBDictionary.h"
#include "database/UDBObjectFactory.h"
#include "database/UNameText.h"
#include "database/UTableCreator.h"
#include "database/UUniSqlExecutor.h"
#include "support/TestSupport.h"

namespace {

// The table creator of each provider row that has one.
const std::map<std::string, std::string> kCreatorOfProvider = {
    {"SQLite", "SQLite"},   {"PostgreSQL", "PostgreSQL"}, {"MySQL", "MySQL"},
    {"MariaDB", "MySQL"},   {"FirebirdServer", "InterBase"}, {"FirebirdEmbedded", "InterBase"},
};

struct TMetaRow {
  std::map<std::string, std::string> values;
  std::string operator[](const std::string& k) const {
    auto it = values.find(k);
    return it == values.end() ? std::string() : it->second;
  }
};

std::vector<TMetaRow> ReadMeta(TUniConnection& c, const std::string& kind, const std::string& table) {
  TUniMetaData meta(&c);
  meta.MetaDataKind = kind;
  meta.Restrictions.SetValue("TABLE_NAME", table);
  meta.Open();
  std::vector<TMetaRow> rows;
  for (; !meta.Eof(); meta.Next()) {
    TMetaRow row;
    for (int i = 0; i < meta.FieldCount(); ++i) row.values[meta.Fields(i).FieldName] = meta.Fields(i).AsString();
    rows.push_back(row);
  }
  meta.Close();
  return rows;
}

class CreatorLive : public ::testing::TestWithParam<size_t> {};

}  // namespace

TEST_P(CreatorLive, GeneratedScriptCreatesTheTableItDescribes) {
  const TAccessProviderCase& pc = AccessProviderCases()[GetParam()];
  auto creatorType = kCreatorOfProvider.find(pc.Name);
  if (creatorType == kCreatorOfProvider.end()) GTEST_SKIP() << "no table creator for " << pc.Name;
  if (pc.ServiceVar) VK_REQUIRE_SERVICE(pc.ServiceVar);

  vktest::TempDir scratch;
  TUniConnection connection;
  pc.Configure(connection, scratch.str());
  connection.Connect();
  TUniSqlExecutor executor;
  executor.SetConnection(&connection);
  auto creator = TDBObjectFactory::CreateTableCreator(creatorType->second);
  creator->SetSqlExecutor(&executor);

  const std::string suffix = std::to_string(getpid());
  const std::string table = "vk_docs_" + suffix;
  // Firebird keeps unquoted names in upper case.
  const bool upper = creatorType->second == "InterBase";
  auto stored = [&](const std::string& name) { return upper ? UpperCase(name) : name; };

  TTableInfo info;
  info.TableName = table;
  info.Columns = {"id", "title", "body", "note"};
  info.ColumnTypes.SetValue("id", "integer");
  info.ColumnTypes.SetValue("title", "varchar(100)");
  info.ColumnTypes.SetValue("body", pc.BlobType);
  info.PrimaryKeys.SetFlag("id", true);
  const bool autoInc = creator->AllowsAutoIncrement();
  info.AutoIncrements.SetFlag("id", autoInc);
  if (creator->AllowsDefault()) info.Defaults.SetValue("title", "it's");
  const std::string ixTitle = "ix_title_" + suffix, ixPair = "ix_pair_" + suffix;
  info.IndexColumns.SetValue(ixTitle, "title");
  info.IndexTypes.SetValue(ixTitle, "UNIQUE");
  info.IndexColumns.SetValue(ixPair, "note,title");  // key order differs from column order
  info.IndexTypes.SetValue(ixPair, "NON_UNIQUE");
  creator->SetTableInfo(&info);
  creator->GenerateSQL();
  const std::string script = creator->GetScript();

  ASSERT_TRUE(creator->ExecuteSQL(script)) << script;
  struct Cleanup {
    TUniConnection& c;
    std::string table;
    ~Cleanup() {
      try {
        c.ExecSQL("drop table " + table);
      } catch (...) {
      }
    }
  } cleanup{connection, table};

  // Columns: names in order, NOT NULL on the key and the unique-index column.
  auto columns = ReadMeta(connection, "Columns", stored(table));
  ASSERT_EQ(columns.size(), 4u) << script;
  std::vector<std::string> names;
  for (const auto& c : columns) names.push_back(LowerCase(c["COLUMN_NAME"]));
  EXPECT_EQ(names, (std::vector<std::string>{"id", "title", "body", "note"}));
  EXPECT_EQ(columns[0]["NULLABLE"], "0");
  EXPECT_EQ(columns[1]["NULLABLE"], "0");
  EXPECT_EQ(columns[2]["NULLABLE"], "1");
  TFieldInfo title;
  title.FieldType = "varchar(100)";
  title.DefaultValue = "it's";
  if (creator->AllowsDefault() && !creator->DBHelper->GetDefaultClause(title).empty()) {
    EXPECT_EQ(UnwrapDefaultValue(columns[1]["DEFAULT_VALUE"]), "it's");
  }

  // The key and both indexes; the two-column index lists note before title.
  auto key = ReadMeta(connection, "SpecialColumns", stored(table));
  ASSERT_EQ(key.size(), 1u);
  EXPECT_EQ(LowerCase(key[0]["COLUMN_NAME"]), "id");
  // Where index names are per database the creator appends the table name.
  auto isIndex = [](const TMetaRow& row, const std::string& name) {
    return vkdb::StartsWith(LowerCase(row["INDEX_NAME"]), name);
  };
  std::map<std::string, std::string> uniqueOf;
  for (const auto& ix : ReadMeta(connection, "Indexes", stored(table)))
    for (const std::string& name : {ixTitle, ixPair})
      if (isIndex(ix, name)) uniqueOf[name] = ix["UNIQUE"];
  EXPECT_EQ(uniqueOf[ixTitle], "1") << script;
  EXPECT_EQ(uniqueOf[ixPair], "0") << script;
  std::vector<std::pair<std::string, std::string>> pairColumns;
  for (const auto& ic : ReadMeta(connection, "IndexColumns", stored(table)))
    if (isIndex(ic, ixPair))
      pairColumns.emplace_back(ic["COLUMN_POSITION"], LowerCase(ic["COLUMN_NAME"]));
  std::sort(pairColumns.begin(), pairColumns.end());
  ASSERT_EQ(pairColumns.size(), 2u);
  EXPECT_EQ(pairColumns[0].second, "note");
  EXPECT_EQ(pairColumns[1].second, "title");

  // The dictionary reads the same structure, and that structure, written out again by
  // the creator under a second name, makes a second table.
  auto dictionary = TDBObjectFactory::CreateDictionary(&connection);
  ASSERT_TRUE(dictionary);
  const std::string schema = dictionary->HasSchemas() ? dictionary->GetDefaultSchema() : std::string();
  auto readBack = dictionary->GetTableInfo(schema, stored(table));
  ASSERT_TRUE(readBack);
  ASSERT_EQ(readBack->Columns.size(), 4u);
  // The InterBase dictionary reads no key (its base readers have none).
  if (creatorType->second != "InterBase") {
    EXPECT_TRUE(readBack->PrimaryKeys.Flag(readBack->Columns[0]));
  }
  EXPECT_TRUE(readBack->NotNulls.Flag(readBack->Columns[1]));
  std::string pairText;
  for (const auto& [name, cols] : readBack->IndexColumns)
    if (vkdb::StartsWith(LowerCase(name), ixPair)) pairText = LowerCase(cols);
  EXPECT_EQ(pairText, "note,title");

  TTableInfo copy = *readBack;
  copy.TableName = table + "_2";
  copy.IndexColumns.Clear();
  copy.IndexTypes.Clear();
  for (const auto& [name, cols] : readBack->IndexColumns) {
    copy.IndexColumns.SetValue(name + "_2", cols);
    copy.IndexTypes.SetValue(name + "_2", readBack->IndexTypes.Value(name));
  }
  auto second = TDBObjectFactory::CreateTableCreator(creatorType->second);
  second->SetSqlExecutor(&executor);
  second->SetTableInfo(&copy);
  second->GenerateSQL();
  ASSERT_TRUE(second->ExecuteSQL(second->GetScript())) << second->GetScript();
  Cleanup cleanup2{connection, table + "_2"};
  EXPECT_EQ(ReadMeta(connection, "Columns", stored(table + "_2")).size(), 4u) << second->GetScript();

  // A row goes in (the key filled by the database where it is auto-increment) and its
  // large value comes back byte for byte.
  const std::string bytes = vktest::RandomBytes(70000, 7);
  TUniQuery insert(&connection);
  insert.SetSQL(autoInc ? "insert into " + table + " (title, body) values (:t, :b)"
                        : "insert into " + table + " (id, title, body) values (1, :t, :b)");
  insert.ParamByName("t").SetAsString("first");
  insert.ParamByName("b").SetAsBlob(bytes);
  insert.ExecSQL();
  TUniQuery select(&connection);
  select.SetSQL("select id, body from " + table);
  select.Open();
  ASSERT_FALSE(select.Eof());
  EXPECT_EQ(select.Fields(0).AsInteger(), 1);
  EXPECT_TRUE(select.Fields(1).AsBytes() == bytes);
  select.Close();
}

INSTANTIATE_TEST_SUITE_P(Providers, CreatorLive, ::testing::Range<size_t>(0, AccessProviderCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return AccessProviderCases()[info.param].Name;
                         });
