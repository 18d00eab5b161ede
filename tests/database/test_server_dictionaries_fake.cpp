// The dictionaries of servers that cannot run here (SQL Server, Oracle, Redshift),
// through the "Fake" provider: the statements they send, with every schema and table
// name bound as a parameter, and how they read the rows they get back.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "database/FakeTestKit.h"
#include "core/UStrUtils.h"
#include "database/types/mssql/UMsSqlDBDictionary.h"
#include "database/types/oracle/UOracleDBDictionary.h"
#include "database/types/redshift/URedshiftDBDictionary.h"

namespace {

// The dictionaries read text columns only.
constexpr auto Rows = &vktest::FakeTextResult;

// Base of the server fixtures. A test scripts answers on fake() by a piece of SQL text, runs a
// dictionary over the inherited connection, then uses Sent() to look at the statements that hold a
// given piece.
class FakeDictionary : public vktest::FakeConnectionTest {
protected:
  // The names arrive as parameter values and never inside the SQL text.
  static void ExpectNamesBound(const TFakeStatement& s, const std::vector<std::string>& names) {
    // The values go into one list without their positions, so the check proves that a name is
    // bound somewhere, not to which parameter. A null value becomes "<null>" so that it can be
    // compared as text.
    std::vector<std::string> values;
    for (const auto& p : s.Params) values.push_back(p.Value.value_or("<null>"));
    for (const auto& name : names) {
      EXPECT_NE(std::find(values.begin(), values.end(), name), values.end())
          << name << " not bound in: " << s.Sql;
      // This is a plain substring search, so a name that also occurs in the fixed part of the
      // statement fails here. Test names have to be distinctive enough for that.
      EXPECT_EQ(s.Sql.find(name), std::string::npos) << name << " pasted into: " << s.Sql;
    }
  }
};

// ------------------------------------------------------------------ SQL Server

class MsSqlFake : public FakeDictionary {
protected:
  // The answers set here are defaults. A test may script the same piece of SQL again, and the
  // later answer then takes the place of the earlier one, as the version tests do with @@version.
  void SetUp() override {
    FakeDictionary::SetUp();
    dictionary.SetConnection(&connection);
    // The version decides which way GetTableInfo goes: with this banner it reads the catalog
    // views, with a 2000 banner the generic metadata.
    fake().OnStatement("@@version",
                       Rows({""}, {{"Microsoft SQL Server 2019 (RTM) 15.0.2000.5 - (X64)"}}));
    // Each row is a case of its own for building a type or cleaning a default: length -1,
    // precision with scale, a type name in mixed case, an N'' literal with a doubled quote, and a
    // function call as default.
    fake().OnStatement(
        "INFORMATION_SCHEMA.COLUMNS",
        Rows({"COLUMN_NAME", "DATA_TYPE", "COLUMN_DEFAULT", "IS_NULLABLE", "NUMERIC_PRECISION",
              "NUMERIC_SCALE", "CHARACTER_MAXIMUM_LENGTH"},
             {{"id", "int", std::nullopt, "NO", "10", "0", std::nullopt},
              {"body", "varchar", std::nullopt, "YES", std::nullopt, std::nullopt, "-1"},
              {"amount", "decimal", "((0))", "YES", "10", "2", std::nullopt},
              {"code", "nchar", "(N'x''y')", "NO", std::nullopt, std::nullopt, "4"},
              {"title", "NVarChar", "('it''s')", "YES", std::nullopt, std::nullopt, "20"},
              {"img", "varbinary", std::nullopt, "YES", std::nullopt, std::nullopt, "-1"},
              {"created", "datetime", "(getdate())", "YES", std::nullopt, std::nullopt, std::nullopt}}));
    // One row stands for one index column, so ix_multi takes two rows that the dictionary has to
    // join into a single index.
    fake().OnStatement("sys.indexes",
                       Rows({"is_unique", "is_primary_key", "IndexName", "TableName", "ColumnName"},
                            {{"1", "1", "PK_odd", "Odd'Name", "id"},
                             {"1", "0", "ux_title", "Odd'Name", "title"},
                             {"0", "0", "ix_multi", "Odd'Name", "code"},
                             {"0", "0", "ix_multi", "Odd'Name", "amount"}}));
    fake().OnStatement("is_identity", Rows({"column_name"}, {{"id"}}));
  }
  TMsSqlDBDictionary dictionary;
};

TEST_F(MsSqlFake, TableInfoFromTheCatalogViews) {
  // The quote in the table name would end a string literal early if the name were pasted into the
  // SQL. Bound as a parameter, it has to come through unchanged.
  auto info = dictionary.GetTableInfo("dbo", "Odd'Name");
  EXPECT_EQ(info->Schema, "dbo");
  EXPECT_EQ(info->TableName, "Odd'Name");
  EXPECT_EQ(info->Columns,
            (TStringList{"id", "body", "amount", "code", "title", "img", "created"}));
  // Length -1 turns into (MAX), decimal takes both precision and scale, and NVarChar is
  // lowercased. The int column stays bare although its row carries precision 10 and scale 0.
  const std::pair<const char*, const char*> types[] = {
      {"id", "int"},           {"body", "varchar(MAX)"}, {"amount", "decimal(10,2)"},
      {"code", "nchar(4)"},    {"title", "nvarchar(20)"}, {"img", "varbinary(MAX)"},
      {"created", "datetime"}};
  for (const auto& [column, type] : types) EXPECT_EQ(info->ColumnTypes.Value(column), type) << column;
  // Flags are kept as text, "-1" for true and "0" for false. IS_NULLABLE "NO" therefore reads as
  // "-1" here.
  EXPECT_EQ(info->NotNulls.Value("id"), "-1");
  EXPECT_EQ(info->NotNulls.Value("body"), "0");
  // Defaults lose their wrapping: ((0)) gives 0, and (N'x''y') loses the parentheses, the N and
  // the outer quotes while the doubled quote becomes one, giving x'y. From (getdate()) just the
  // outer pair goes, so the call keeps its own parentheses. A null default reads as an empty
  // string.
  EXPECT_EQ(info->Defaults.Value("amount"), "0");
  EXPECT_EQ(info->Defaults.Value("code"), "x'y");
  EXPECT_EQ(info->Defaults.Value("title"), "it's");
  EXPECT_EQ(info->Defaults.Value("created"), "getdate()");
  EXPECT_EQ(info->Defaults.Value("id"), "");
  // The key's own index is not listed among the indexes.
  EXPECT_EQ(info->PrimaryKeys.Value("id"), "-1");
  EXPECT_FALSE(info->IndexTypes.Has("PK_odd"));
  EXPECT_EQ(info->IndexTypes.Value("ux_title"), "UNIQUE");
  EXPECT_EQ(info->IndexTypes.Value("ix_multi"), "NON_UNIQUE");
  // The order is that of the index rows, not of the table, where amount comes before code.
  EXPECT_EQ(info->IndexColumns.Value("ix_multi"), "code,amount");
  EXPECT_EQ(info->AutoIncrements.Value("id"), "-1");
  // A column that is not an identity reads as an empty string here, not as "0" like a nullable
  // column in NotNulls.
  EXPECT_EQ(info->AutoIncrements.Value("amount"), "");

  // Columns in table order, index columns in key order; names only as parameters.
  const auto columns = Sent("INFORMATION_SCHEMA.COLUMNS");
  // Has to be an ASSERT: with no statement sent, columns[0] below would be read out of range.
  ASSERT_EQ(columns.size(), 1u);
  // The fake hands back its rows as scripted whatever the statement asks for, so the ordering can
  // be checked in the SQL text alone.
  EXPECT_NE(columns[0].Sql.find("order by ORDINAL_POSITION"), std::string::npos);
  ExpectNamesBound(columns[0], {"dbo", "Odd'Name"});
  const auto indexes = Sent("sys.indexes");
  ASSERT_EQ(indexes.size(), 1u);
  // Columns added to an index with INCLUDE are not part of its key. Without this condition they
  // would be listed among the index columns.
  EXPECT_NE(indexes[0].Sql.find("is_included_column = 0"), std::string::npos);
  EXPECT_NE(indexes[0].Sql.find("ic.key_ordinal"), std::string::npos);
  ExpectNamesBound(indexes[0], {"dbo", "Odd'Name"});
  const auto identity = Sent("is_identity");
  ASSERT_EQ(identity.size(), 1u);
  ExpectNamesBound(identity[0], {"dbo", "Odd'Name"});
}

// With a 2000 banner the same GetTableInfo call sends no statement to INFORMATION_SCHEMA or sys
// views and takes its rows from the metadata kinds scripted with SetMetaData.
TEST_F(MsSqlFake, Server2000ReadsThroughTheGenericMetadata) {
  fake().OnStatement("@@version",
                     Rows({""}, {{"Microsoft SQL Server  2000 - 8.00.2039 (Intel X86)"}}));
  // The metadata has its own column names and marks nullability with 0 and 1 instead of NO and
  // YES, so "0" for column a has to end up as "-1" in NotNulls.
  fake().SetMetaData("Columns",
                     {"COLUMN_NAME", "DATA_TYPE", "DATA_PRECISION", "DATA_SCALE", "DATA_LENGTH",
                      "DEFAULT_VALUE", "NULLABLE"},
                     {{"a", "varchar", std::nullopt, std::nullopt, "-1", "('q')", "0"},
                      {"b", "numeric", "10", "", "10", std::nullopt, "1"}});
  fake().SetMetaData("Indexes", {"INDEX_NAME", "UNIQUE"}, {{"ux_a", "1"}});
  fake().SetMetaData("IndexColumns", {"INDEX_NAME", "COLUMN_NAME"}, {{"ux_a", "a"}});
  auto info = dictionary.GetTableInfo("dbo", "old");
  EXPECT_TRUE(Sent("INFORMATION_SCHEMA").empty());
  EXPECT_TRUE(Sent("sys.").empty());
  EXPECT_EQ(info->Columns, (TStringList{"a", "b"}));
  EXPECT_EQ(info->ColumnTypes.Value("a"), "varchar(MAX)");
  // The scale is an empty string, and the type then stays plain numeric although a precision of 10
  // is given.
  EXPECT_EQ(info->ColumnTypes.Value("b"), "numeric");
  EXPECT_EQ(info->NotNulls.Value("a"), "-1");
  EXPECT_EQ(info->Defaults.Value("a"), "q");
  EXPECT_EQ(info->IndexTypes.Value("ux_a"), "UNIQUE");
  EXPECT_EQ(dictionary.GetUniqueIndexFields("dbo", "old"), TStringList{"a"});
}

TEST_F(MsSqlFake, FieldTypesSchemasCollationsAndDatabases) {
  const TExactNameValueList types = dictionary.GetDBFieldTypes("sales", "Odd'Name");
  EXPECT_EQ(types.Value("body"), "varchar(MAX)");
  EXPECT_EQ(types.Value("title"), "nvarchar(20)");
  EXPECT_EQ(types.Value("amount"), "decimal(10,2)");
  ExpectNamesBound(Sent("INFORMATION_SCHEMA.COLUMNS").at(0), {"sales", "Odd'Name"});

  fake().OnStatement("SCHEMATA", Rows({"SCHEMA_NAME"}, {{"dbo"}, {"sales"}}));
  EXPECT_EQ(dictionary.GetSchemas(), (TStringList{"dbo", "sales"}));
  // The filter compares three characters: db_owner starts with db_ and is left out, while dbo does
  // not match and stays.
  EXPECT_EQ(Sent("SCHEMATA").at(0).Sql,
            "select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA where left(schema_name,3)<>'db_'");
  EXPECT_EQ(dictionary.GetDefaultSchema(), "dbo");

  fake().OnStatement("collation_name",
                     Rows({"name", "collation_name"}, {{"title", "Latin1_General_CI_AS"}, {"id", std::nullopt}}));
  TExactNameValueList collations;
  // An entry left from before shows that GetColumnCollations empties the list it is given rather
  // than adding to it.
  collations.SetValue("stale", "x");
  dictionary.GetColumnCollations("dbo", "Odd'Name", collations);
  EXPECT_EQ(collations.Count(), 2u);
  EXPECT_EQ(collations.Value("title"), "Latin1_General_CI_AS");
  // A column whose collation is null still gets an entry, which is why the count is 2.
  EXPECT_TRUE(collations.Has("id"));
  EXPECT_FALSE(collations.Has("stale"));
  ExpectNamesBound(Sent("collation_name").at(0), {"dbo", "Odd'Name"});

  fake().OnStatement("sysdatabases", Rows({"DATABASENAME"}, {{"master"}, {"sales"}}));
  EXPECT_EQ(GetMsSqlDatabaseNames(dictionary), (TStringList{"master", "sales"}));
}

TEST_F(MsSqlFake, ServerVersionFromTheBanner) {
  // A banner that is not recognised gives 0 instead of an error. The two spaces before 2000 do no
  // harm, but 2008 R2, Azure and a year with nothing after it all count as unknown.
  const std::pair<const char*, int> banners[] = {
      {"Microsoft SQL Server  2000 - 8.00.2039 (Intel X86)", 2000},
      {"Microsoft SQL Server 2008 R2 (RTM) - 10.50.1600.1", 0},
      {"Microsoft SQL Server 2014 - 12.0.2000.8 (X64)", 2014},
      {"Microsoft SQL Azure (RTM) - 12.0.2000.8", 0},
      {"Microsoft SQL Server 2016", 0},
      {"", 0},
  };
  for (const auto& [banner, year] : banners) {
    fake().OnStatement("@@version", Rows({""}, {{banner}}));
    EXPECT_EQ(GetMsSqlServerVersion(dictionary), year) << banner;
  }
  // A result without rows is a different case from a row with an empty banner, and gives 0 as
  // well.
  fake().OnStatement("@@version", Rows({""}, {}));
  EXPECT_EQ(GetMsSqlServerVersion(dictionary), 0);
}

TEST_F(MsSqlFake, RejectedCatalogQueryRaisesTheDatabaseMessage) {
  // One failing statement is enough to fail the whole GetTableInfo call: the error reaches the
  // caller instead of a result that lacks its indexes.
  fake().FailStatement("sys.indexes", "The SELECT permission was denied", 229);
  try {
    dictionary.GetTableInfo("dbo", "t");
    FAIL() << "expected the database error";
  } catch (const EDatabaseError& e) {
    // The comparison is exact, so the server's message must arrive with no prefix or error number
    // added.
    EXPECT_STREQ(e.what(), "The SELECT permission was denied");
  }
}

// ------------------------------------------------------------------ Oracle

class OracleFake : public FakeDictionary {
protected:
  void SetUp() override {
    FakeDictionary::SetUp();
    dictionary.SetConnection(&connection);
    // Defaults arrive as the text typed in the table definition, with trailing blanks or line
    // breaks, as for PRICE and NAME. CHAR_LENGTH is "0" for types that have no character length.
    fake().OnStatement(
        "ALL_TAB_COLUMNS",
        Rows({"COLUMN_NAME", "DATA_TYPE", "CHAR_LENGTH", "DATA_PRECISION", "DATA_SCALE",
              "NULLABLE", "DATA_DEFAULT"},
             {{"ID", "NUMBER", "0", std::nullopt, std::nullopt, "N", std::nullopt},
              {"PRICE", "NUMBER", "0", "10", "2", "Y", "0 "},
              {"NAME", "VARCHAR2", "40", std::nullopt, std::nullopt, "Y", "'it''s'\n"},
              {"CODE", "NCHAR", "3", std::nullopt, std::nullopt, "N", std::nullopt},
              {"BODY", "CLOB", "0", std::nullopt, std::nullopt, "Y", std::nullopt},
              {"AT", "TIMESTAMP(6)", "0", std::nullopt, std::nullopt, "Y", "SYSDATE"}}));
    fake().OnStatement("user_ind_columns",
                       Rows({"COLUMN_NAME", "INDEX_NAME", "UNIQUENESS"},
                            {{"ID", "SYS_C001", "UNIQUE"},
                             {"CODE", "IX_MULTI", "NONUNIQUE"},
                             {"NAME", "IX_MULTI", "NONUNIQUE"}}));
    fake().OnStatement("all_constraints", Rows({"COLUMN_NAME"}, {{"ID"}}));
  }
  TOracleDBDictionary dictionary;
};

TEST_F(OracleFake, TableInfoFromTheCatalogViews) {
  auto info = dictionary.GetTableInfo("SCOTT", "Mixed Case");
  EXPECT_EQ(info->Columns, (TStringList{"ID", "PRICE", "NAME", "CODE", "BODY", "AT"}));
  // NUMBER without precision stays bare, and a CHAR_LENGTH of 0 adds no length, so BODY is clob
  // and not clob(0). TIMESTAMP(6) already carries its precision in the type name and is merely
  // lowercased.
  const std::pair<const char*, const char*> types[] = {
      {"ID", "number"},       {"PRICE", "number(10,2)"}, {"NAME", "varchar2(40)"},
      {"CODE", "nchar(3)"},   {"BODY", "clob"},          {"AT", "timestamp(6)"}};
  for (const auto& [column, type] : types) EXPECT_EQ(info->ColumnTypes.Value(column), type) << column;
  EXPECT_EQ(info->NotNulls.Value("ID"), "-1");
  EXPECT_EQ(info->NotNulls.Value("NAME"), "0");
  // The trailing line break has to go before the quotes can be taken off: 'it''s' plus a line
  // break becomes it's. SYSDATE has no quotes and passes through as it is.
  EXPECT_EQ(info->Defaults.Value("NAME"), "it's");
  EXPECT_EQ(info->Defaults.Value("PRICE"), "0");
  EXPECT_EQ(info->Defaults.Value("AT"), "SYSDATE");
  EXPECT_EQ(info->PrimaryKeys.Value("ID"), "-1");
  // The index backing the key is listed like any other.
  EXPECT_EQ(info->IndexTypes.Value("SYS_C001"), "UNIQUE");
  // Oracle's NONUNIQUE is turned into NON_UNIQUE, the same word the SQL Server dictionary gives,
  // so callers can compare one value for both.
  EXPECT_EQ(info->IndexTypes.Value("IX_MULTI"), "NON_UNIQUE");
  EXPECT_EQ(info->IndexColumns.Value("IX_MULTI"), "CODE,NAME");

  for (const char* part : {"ALL_TAB_COLUMNS", "user_ind_columns", "all_constraints"}) {
    const auto sent = Sent(part);
    ASSERT_EQ(sent.size(), 1u) << part;
    ExpectNamesBound(sent[0], {"SCOTT", "Mixed Case"});
  }
  EXPECT_NE(Sent("user_ind_columns")[0].Sql.find("column_position"), std::string::npos);
}

TEST_F(OracleFake, QuotedNameMatchesTheStoredNameAndEmptySchemaHasNoOwnerCondition) {
  // Without the C++ escapes the name is "Say ""Hi""" with blanks around it. The blanks and the
  // outer quotes go and each doubled quote becomes one, which leaves Say "Hi" as the value to
  // bind.
  auto info = dictionary.GetTableInfo("", "  \"Say \"\"Hi\"\"\" ");
  EXPECT_EQ(info->Columns.size(), 6u);
  for (const char* part : {"ALL_TAB_COLUMNS", "user_ind_columns", "all_constraints"}) {
    const auto sent = Sent(part);
    ASSERT_EQ(sent.size(), 1u) << part;
    // With an empty schema the table name is the sole parameter. The ASSERT also guards the read
    // of Params[0] below.
    ASSERT_EQ(sent[0].Params.size(), 1u) << sent[0].Sql;
    EXPECT_EQ(sent[0].Params[0].Value, "Say \"Hi\"");
    // The statement is lowercased first so that an owner condition is noticed in whatever case it
    // is written.
    EXPECT_EQ(LowerCase(sent[0].Sql).find("owner = ?"), std::string::npos) << sent[0].Sql;
  }
}

TEST_F(OracleFake, FieldTypesKeepTheCatalogSpelling) {
  // Unlike GetTableInfo, which gives varchar2(40) for the same row, this call returns DATA_TYPE
  // untouched, without a length and in capitals.
  const TExactNameValueList types = dictionary.GetDBFieldTypes("SCOTT", "T");
  EXPECT_EQ(types.Value("NAME"), "VARCHAR2");
  EXPECT_EQ(types.Value("AT"), "TIMESTAMP(6)");
  // Just the schema is checked. The table name T is also a letter in ALL_TAB_COLUMNS, so the
  // substring search in ExpectNamesBound would report it as pasted.
  ExpectNamesBound(Sent("ALL_TAB_COLUMNS").at(0), {"SCOTT"});
}

TEST(OracleNames, Unquote) {
  // Unquoted names are trimmed but not raised to upper case, so emp stays emp. A quote that is
  // opened and not closed is dropped too.
  const std::pair<const char*, const char*> cases[] = {
      {"EMP", "EMP"}, {"  emp ", "emp"}, {"\"Mixed\"", "Mixed"},
      {"\"a\"\"b\"", "a\"b"}, {"\"open", "open"}, {"", ""}};
  for (const auto& [name, stored] : cases) EXPECT_EQ(UnquoteOracleName(name), stored) << name;
}

// ------------------------------------------------------------------ Redshift

class RedshiftFake : public FakeDictionary {
protected:
  void SetUp() override {
    FakeDictionary::SetUp();
    dictionary.SetConnection(&connection);
  }
  TRedshiftDBDictionary dictionary;
};

TEST_F(RedshiftFake, TableInfoHasColumnsOnly) {
  fake().OnStatement(
      "INFORMATION_SCHEMA.COLUMNS",
      Rows({"COLUMN_NAME", "DATA_TYPE", "COLUMN_DEFAULT", "IS_NULLABLE", "CHARACTER_MAXIMUM_LENGTH",
            "NUMERIC_PRECISION", "NUMERIC_SCALE"},
           {{"id", "integer", std::nullopt, "NO", std::nullopt, "32", "0"},
            {"name", "character varying", "'n/a'::character varying", "YES", "256", std::nullopt, std::nullopt},
            {"price", "numeric", std::nullopt, "YES", std::nullopt, "12", "2"}}));
  // The cast after the default 'n/a' is cut off along with the quotes. As with SQL Server, the
  // integer column shows no precision although its row has 32 and 0.
  auto info = dictionary.GetTableInfo("public", "Sales");
  EXPECT_EQ(info->Columns, (TStringList{"id", "name", "price"}));
  EXPECT_EQ(info->ColumnTypes.Value("id"), "integer");
  EXPECT_EQ(info->ColumnTypes.Value("name"), "character varying(256)");
  EXPECT_EQ(info->ColumnTypes.Value("price"), "numeric(12,2)");
  EXPECT_EQ(info->Defaults.Value("name"), "n/a");
  EXPECT_EQ(info->NotNulls.Value("id"), "-1");
  // Keys are not looked up, yet each column still has the explicit value "0" rather than an empty
  // string.
  for (const auto& column : info->Columns) EXPECT_EQ(info->PrimaryKeys.Value(column), "0");
  EXPECT_EQ(info->IndexTypes.Count(), 0u);
  EXPECT_EQ(info->IndexColumns.Count(), 0u);
  EXPECT_TRUE(Sent("pg_index").empty());
  ExpectNamesBound(Sent("INFORMATION_SCHEMA.COLUMNS").at(0), {"public", "Sales"});
}

// ------------------------------------------------------------------ schemas

// A dictionary that asks the server for its schemas and for the current one.
struct TSchemaCase {
  std::string Name;  // test parameter name
  // A factory and not a finished object, because gtest copies the parameter values and a
  // unique_ptr cannot be copied. Each test run also gets a fresh dictionary this way.
  std::unique_ptr<TDBDictionary> (*MakeDictionary)();
  std::string SchemasTable;  // what the schema list's statement reads
  std::string SchemasSql;
  std::string SchemaColumn;
  TStringList Schemas;
  std::string CurrentSchemaColumn;  // also what the current schema's statement asks for
  std::string CurrentSchema;        // as the server answers, and as the dictionary gives it
  std::string CurrentSchemaRead;
  std::string Refusal;           // the server's refusal of the current schema
  std::string FallbackSchema;    // what the dictionary then gives
};

// gtest finds this overload by the argument's type and uses it in its messages. Without it the
// struct would be printed as raw bytes.
void PrintTo(const TSchemaCase& c, std::ostream* out) { *out << c.Name; }

template <class T>
std::unique_ptr<TDBDictionary> Make() {
  return std::make_unique<T>();
}

class FakeSchemas : public FakeDictionary, public ::testing::WithParamInterface<TSchemaCase> {};

TEST_P(FakeSchemas, SchemasAndDefaultSchema) {
  const TSchemaCase& k = GetParam();
  auto dictionary = k.MakeDictionary();
  dictionary->SetConnection(&connection);
  std::vector<vktest::FakeRow> rows;
  for (const auto& schema : k.Schemas) rows.push_back({schema});
  fake().OnStatement(k.SchemasTable, Rows({k.SchemaColumn}, rows));
  EXPECT_EQ(dictionary->GetSchemas(), k.Schemas);
  EXPECT_EQ(Sent(k.SchemasTable).at(0).Sql, k.SchemasSql);
  // The same text serves as the piece of SQL to match and as the name of the column returned, so
  // the dictionary has to read the column under that name. Oracle's answer has blanks around it,
  // which must be trimmed.
  fake().OnStatement(k.CurrentSchemaColumn, Rows({k.CurrentSchemaColumn}, {{k.CurrentSchema}}));
  EXPECT_EQ(dictionary->GetDefaultSchema(), k.CurrentSchemaRead);
  // Replaces the answer scripted just above. A refusal here is not raised to the caller: Oracle
  // falls back to an empty schema and Redshift to public.
  fake().FailStatement(k.CurrentSchemaColumn, k.Refusal);
  EXPECT_EQ(dictionary->GetDefaultSchema(), k.FallbackSchema);
}

// The lambda makes the case name part of the test name, so a new case needs a unique Name of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Servers, FakeSchemas,
    ::testing::Values(
        TSchemaCase{"Oracle", Make<TOracleDBDictionary>, "all_users",
                    "select username from sys.all_users  union all  select 'PUBLIC' username from dual  order by 1",
                    "USERNAME", {"PUBLIC", "SCOTT"}, "CURRENT_SCHEMA", " SCOTT ", "SCOTT", "ORA-00942: table or view does not exist", ""},
        TSchemaCase{"Redshift", Make<TRedshiftDBDictionary>, "INFORMATION_SCHEMA.TABLES",
                    "select distinct table_schema from INFORMATION_SCHEMA.TABLES", "table_schema",
                    {"public", "stage"}, "current_schema",
                    "stage", "stage", "permission denied", "public"}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
