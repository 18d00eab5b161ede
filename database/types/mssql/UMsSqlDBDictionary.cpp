/*
 * Reads schemas, column types, indexes, identity columns and collations of SQL Server from
 * INFORMATION_SCHEMA and the sys catalog views. GetTableInfo first asks for the server's release,
 * since the oldest one handled takes the generic reader, and then fills one TTableInfo from three
 * queries in turn: columns, indexes, identity. Schema and table names go in as query parameters,
 * not as SQL text. The two free functions work on the connection of any dictionary passed to them.
 */
#include "database/types/mssql/UMsSqlDBDictionary.h"

#include "core/UStrUtils.h"

#include <algorithm>
#include <cctype>

#include "database/types/mssql/UMsSqlDBHelper.h"

namespace {

// SQL Server writes a national text default as (N'...').
std::string MsSqlDefault(const std::string& catalogText) {
  // For (N'abc') the first call takes off the parentheses and leaves N'abc'. The N stands before
  // the quote, so it is cut off below and a second call unwraps 'abc' to abc.
  const std::string value = UnwrapDefaultValue(catalogText);
  if (value.size() >= 2 && (value[0] == 'N' || value[0] == 'n') && value[1] == '\'')
    return UnwrapDefaultValue(value.substr(1));
  return value;
}

// The catalog reports -1 as the length of a (MAX) type, so varchar with -1 becomes varchar(MAX),
// while 50 stays 50.
std::string MaxLength(const std::string& length) { return length == "-1" ? "MAX" : length; }

// ORDINAL_POSITION puts TTableInfo::Columns in the table's own column order.
const char* const kColumnsSql =
    "select COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, NUMERIC_PRECISION, "
    "NUMERIC_SCALE, CHARACTER_MAXIMUM_LENGTH from INFORMATION_SCHEMA.COLUMNS "
    "where TABLE_SCHEMA = :schema and TABLE_NAME = :table order by ORDINAL_POSITION";

// Key columns in key order, so a composite index keeps its column sequence.
const char* const kIndexesSql =
    "select i.is_unique, i.is_primary_key, i.name as IndexName, o.name as TableName, "
    "c.name as ColumnName from sys.indexes i "
    "join sys.objects o on o.object_id = i.object_id "
    "join sys.schemas s on s.schema_id = o.schema_id "
    "join sys.index_columns ic on ic.object_id = i.object_id and ic.index_id = i.index_id "
    "join sys.columns c on c.object_id = ic.object_id and c.column_id = ic.column_id "
    "where ic.is_included_column = 0 and s.name = :schema and o.name = :table "
    "order by i.index_id, ic.key_ordinal";

const char* const kIdentitySql =
    "select c.name as column_name from sys.objects o "
    "join sys.columns c on c.object_id = o.object_id "
    "join sys.schemas s on s.schema_id = o.schema_id "
    "where c.is_identity = 1 and s.name = :schema and o.name = :table";

const char* const kCollationsSql =
    "select c.name, c.collation_name from sys.columns c "
    "join sys.objects o on o.object_id = c.object_id "
    "join sys.schemas s on s.schema_id = o.schema_id "
    "where s.name = :schema and o.name = :table order by c.column_id";

}  // namespace

TMsSqlDBDictionary::TMsSqlDBDictionary() : TUniDBDictionary(std::make_unique<TMsSqlDBHelper>()) {}

// Schemas whose names start with db_ are left out, which covers those of the fixed database roles,
// such as db_owner.
TStringList TMsSqlDBDictionary::GetSchemas() {
  TStringList names;
  auto q = OpenQuery(
      "select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA where left(schema_name,3)<>'db_'");
  for (; !q->Eof(); q->Next()) names.push_back(q->FieldByName("SCHEMA_NAME").AsString());
  return names;
}

std::string TMsSqlDBDictionary::GetDefaultSchema() { return "dbo"; }

// Rebuilds the declared type from its catalog parts, because DATA_TYPE holds the bare name:
// decimal with precision 18 and scale 2 becomes "decimal(18,2)", nvarchar with length -1 becomes
// "nvarchar(MAX)". Types outside these branches keep the bare name.
TExactNameValueList TMsSqlDBDictionary::GetDBFieldTypes(const std::string& schema,
                                                   const std::string& table) {
  TExactNameValueList result;
  auto q = OpenQuery(
      "select COLUMN_NAME, DATA_TYPE, NUMERIC_PRECISION, NUMERIC_SCALE, "
      "CHARACTER_MAXIMUM_LENGTH from INFORMATION_SCHEMA.COLUMNS "
      "where TABLE_SCHEMA = :schema and TABLE_NAME = :table",
      {{"schema", schema}, {"table", table}});
  for (; !q->Eof(); q->Next()) {
    const std::string t = LowerCase(q->FieldByName("DATA_TYPE").AsString());
    const std::string length = q->FieldByName("CHARACTER_MAXIMUM_LENGTH").AsString();
    std::string type = t;
    if (t == "decimal" || t == "numeric")
      type = t + "(" + q->FieldByName("NUMERIC_PRECISION").AsString() + "," +
             q->FieldByName("NUMERIC_SCALE").AsString() + ")";
    else if (t == "varchar" || t == "nvarchar" || t == "varbinary")
      type = t + "(" + MaxLength(length) + ")";
    else if (t == "char" || t == "nchar")
      type = t + "(" + length + ")";
    result.SetValue(q->FieldByName("COLUMN_NAME").AsString(), type);
  }
  return result;
}

std::unique_ptr<TTableInfo> TMsSqlDBDictionary::GetTableInfo(const std::string& schema,
                                                             const std::string& table) {
  DictionaryLog("TMsSqlDBDictionary.GetTableInfo: " + schema + "." + table);
  // SQL Server 2000 has no sys catalog views.
  if (GetMsSqlServerVersion(*this) == 2000) return TUniDBDictionary::GetTableInfo(schema, table);

  auto info = std::make_unique<TTableInfo>();
  info->Schema = schema;
  info->TableName = table;
  const std::vector<std::pair<std::string, std::string>> names = {{"schema", schema},
                                                                  {"table", table}};
  {
    // Each query has a block of its own, so it goes out of scope before the next one opens on the
    // same connection.
    auto q = OpenQuery(kColumnsSql, names);
    for (; !q->Eof(); q->Next()) {
      const std::string name = q->FieldByName("COLUMN_NAME").AsString();
      const std::string t = LowerCase(q->FieldByName("DATA_TYPE").AsString());
      const std::string length = q->FieldByName("CHARACTER_MAXIMUM_LENGTH").AsString();
      std::string type = t;
      if (t.find("decimal") != std::string::npos || t.find("numeric") != std::string::npos)
        type = t + "(" + Trim(q->FieldByName("NUMERIC_PRECISION").AsString()) + "," +
               Trim(q->FieldByName("NUMERIC_SCALE").AsString()) + ")";
      else if (t == "varchar" || t == "nvarchar" || t == "varbinary")
        type = t + "(" + MaxLength(length) + ")";
      else if (t == "char" || t == "nchar")
        type = t + "(" + length + ")";
      info->Columns.push_back(name);
      info->ColumnTypes.SetValue(name, type);
      // These lists hold flags as text, "-1" for true and "0" for false.
      info->NotNulls.SetValue(name, q->FieldByName("IS_NULLABLE").AsString() == "NO" ? "-1" : "0");
      info->Defaults.SetValue(name, MsSqlDefault(q->FieldByName("COLUMN_DEFAULT").AsString()));
    }
  }
  {
    auto q = OpenQuery(kIndexesSql, names);
    for (; !q->Eof(); q->Next()) {
      const std::string column = q->FieldByName("ColumnName").AsString();
      if (q->FieldByName("is_primary_key").AsBoolean()) {
        // Key columns go to PrimaryKeys alone, so the index behind the primary key is not listed a
        // second time as an ordinary index.
        info->PrimaryKeys.SetValue(column, "-1");
        continue;
      }
      const std::string index = q->FieldByName("IndexName").AsString();
      // One row arrives per index column: an index on (a, b) comes as two rows with the same
      // IndexName, collected here in that order. Its type is simply written again with the same
      // value.
      AppendIndexColumn(*info, index, column);
      info->IndexTypes.SetValue(index,
                                q->FieldByName("is_unique").AsBoolean() ? "UNIQUE" : "NON_UNIQUE");
    }
  }
  {
    auto q = OpenQuery(kIdentitySql, names);
    // Only identity columns get an entry; for the others the name is absent, not "0".
    for (; !q->Eof(); q->Next())
      info->AutoIncrements.SetValue(q->FieldByName("column_name").AsString(), "-1");
  }
  return info;
}

void TMsSqlDBDictionary::GetColumnCollations(const std::string& schema, const std::string& table,
                                             TExactNameValueList& list) {
  // Drops what the caller's list held before. The query covers all columns of the table, including
  // those without a collation, where collation_name is NULL.
  list.Clear();
  auto q = OpenQuery(kCollationsSql, {{"schema", schema}, {"table", table}});
  for (; !q->Eof(); q->Next())
    list.SetValue(q->FieldByName("name").AsString(), q->FieldByName("collation_name").AsString());
}

TStringList GetMsSqlDatabaseNames(TDBDictionary& dictionary) {
  TStringList names;
  TUniQuery q(dictionary.Connection);
  // The three-part name reads the server-wide list whichever database the connection is in.
  q.SetSQL("SELECT name AS DATABASENAME FROM master.dbo.sysdatabases");
  q.Open();
  for (; !q.Eof(); q.Next()) names.push_back(q.FieldByName("DATABASENAME").AsString());
  return names;
}

// Takes the year from between the marker and the next dash: "Microsoft SQL Server  2000 - 8.00"
// gives 2000. A banner without the marker, such as Azure SQL's "Microsoft SQL Azure", gives 0, as
// does any text other than digits before the dash. Each call queries the server.
int GetMsSqlServerVersion(TDBDictionary& dictionary) {
  TUniQuery q(dictionary.Connection);
  q.SetSQL("select @@version");
  q.Open();
  if (q.Eof() || q.FieldCount() == 0) return 0;
  const std::string banner = q.Fields(0).AsString();
  const std::string marker = "Microsoft SQL Server";
  const size_t start = banner.find(marker);
  if (start == std::string::npos) return 0;
  const size_t dash = banner.find('-', start + marker.size());
  if (dash == std::string::npos) return 0;
  // In that example the marker is 20 characters long and the dash is at index 27, so 27 - 0 - 20 =
  // 7 characters are cut out, "  2000 ", and trimmed.
  const std::string year = Trim(banner.substr(start + marker.size(), dash - start - marker.size()));
  if (year.empty() || !std::all_of(year.begin(), year.end(), ::isdigit)) return 0;
  // The text is known to be digits, but a run too long for an int still makes stoi throw.
  try {
    return std::stoi(year);
  } catch (const std::exception&) {
    return 0;
  }
}
