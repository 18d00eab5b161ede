/*
 * Reads table descriptions from a database catalog and builds the SQL texts that name those
 * tables. GetTableInfo fills one TTableInfo step by step with columns, indexes and constraints,
 * and each step opens its own metadata rows through OpenTableMetaData. Catalog reads and queries
 * go through Conn, so a connection must be set first, while the naming methods need none. Names
 * take one of two ways into SQL: GetQualifiedTableName leaves them to the dialect's usual rules,
 * GetCatalogTableName quotes them as exact catalog names.
 */
#include "database/UDBDictionary.h"

#include "database/UNameText.h"

#include <algorithm>
#include <cctype>

#include "core/ULog.h"
#include "core/UStrUtils.h"
#include "database/UDBHelper.h"

// Collects the columns of an index in one comma-separated text, in the order of the calls: A and
// then B give "A,B". GetUniqueIndexFields relies on the comma to recognise an index over several
// columns.
void AppendIndexColumn(TTableInfo& info, const std::string& index, const std::string& column) {
  if (!info.IndexColumns.Has(index))
    info.IndexColumns.SetValue(index, column);
  else
    info.IndexColumns.SetValue(index, info.IndexColumns.Value(index) + "," + column);
}

void DictionaryLog(const std::string& line) { TLog::GetLogger("Global")->Debug(line); }

namespace {
// The type text of a "decimal" or "numeric" Columns row: t + "(p,s)" when both are given.
std::string DecimalTypeText(TUniMetaData& meta, const std::string& t) {
  const std::string p = Trim(meta.FieldByName("DATA_PRECISION").AsString());
  const std::string s = Trim(meta.FieldByName("DATA_SCALE").AsString());
  // Precision 10 and scale 2 give "decimal(10,2)"; if either is blank the bare type name stays.
  return !p.empty() && !s.empty() ? t + "(" + p + "," + s + ")" : t;
}
}  // namespace

// The dictionary owns the dialect, which may be null; the methods that quote or qualify names each
// have a fallback for that.
TDBDictionary::TDBDictionary(std::unique_ptr<TDBHelper> dialect) : Dialect(std::move(dialect)) {}
TDBDictionary::~TDBDictionary() = default;

// Turns a missing connection into an exception, where GetProviderName and GetDatabaseName answer
// "" instead.
TUniConnection& TDBDictionary::Conn() const {
  if (!Connection) throw EDatabaseError("The dictionary has no connection");
  return *Connection;
}

void TDBDictionary::SetConnection(TUniConnection* connection) {
  // Only the pointer is kept and the dictionary does not free it, so the connection must outlive
  // its use here; null takes it away again.
  Connection = connection;
}

std::string TDBDictionary::GetProviderName() const { return Connection ? Connection->ProviderName : ""; }

std::string TDBDictionary::GetDatabaseName() const { return Connection ? Connection->Database : ""; }

std::string TDBDictionary::QuoteName(const std::string& name) const {
  return Dialect ? Dialect->QuoteName(name) : name;
}

std::string TDBDictionary::GetQualifiedTableName(const std::string& schema,
                                                 const std::string& table) const {
  if (Dialect) return Dialect->QualifyName(schema, table);
  // Without a dialect the names go in unquoted, as in s.t, or just t when the schema is empty.
  return schema.empty() ? table : schema + "." + table;
}

std::string TDBDictionary::GetSelectAllSQL(const std::string& schema,
                                           const std::string& table) const {
  return "select * from " + GetQualifiedTableName(schema, table);
}

std::string TDBDictionary::MetaDataName(const std::string& name) { return name; }

std::unique_ptr<TUniMetaData> TDBDictionary::OpenTableMetaData(const std::string& kind,
                                                               const std::string& schema,
                                                               const std::string& table) {
  auto meta = std::make_unique<TUniMetaData>(&Conn());
  meta->MetaDataKind = kind;
  // The data-access layer matches restrictions as exact catalog names; MetaDataName's
  // quoting is what the names look like in the log and in SQL, not what it takes.
  meta->Restrictions.SetValue("TABLE_SCHEMA", schema);
  meta->Restrictions.SetValue("TABLE_NAME", table);
  // The restrictions have to be in place before Open, which runs the catalog request. The caller
  // receives opened rows and can start with Eof at once.
  meta->Open();
  return meta;
}

std::unique_ptr<TUniQuery> TDBDictionary::OpenQuery(
    const std::string& sql, const std::vector<std::pair<std::string, std::string>>& params) {
  auto query = std::make_unique<TUniQuery>(&Conn());
  query->SetSQL(sql);
  // Values are bound as string parameters and not pasted into the SQL, so quotes inside them need
  // no escaping.
  for (const auto& [name, value] : params) query->ParamByName(name).SetAsString(value);
  query->Open();
  return query;
}

void TDBDictionary::GetColumns(const std::string& schema, const std::string& table,
                               TTableInfo& info) {
  auto meta = OpenTableMetaData("Columns", schema, table);
  for (; !meta->Eof(); meta->Next()) {
    const std::string name = meta->FieldByName("COLUMN_NAME").AsString();
    // The type is compared in lower case, and the stored type text is lower case as well, apart
    // from "MAX".
    const std::string t = LowerCase(meta->FieldByName("DATA_TYPE").AsString());
    std::string type = t;
    if (t == "decimal" || t == "numeric") {
      type = DecimalTypeText(*meta, t);
    } else if (t == "varchar" || t == "nvarchar" || t == "varchar2" || t == "nvarchar2" ||
               t == "vargraphic" || t == "varbinary") {
      std::string n = meta->FieldByName("DATA_LENGTH").AsString();
      // A length of -1 stands for no fixed limit, so nvarchar with -1 is stored as
      // "nvarchar(MAX)".
      if (n == "-1") n = "MAX";
      type = t + "(" + n + ")";
    } else if (t == "char" || t == "nchar") {
      type = t + "(" + meta->FieldByName("DATA_LENGTH").AsString() + ")";
    }
    // Columns keeps the order of the catalog rows; the other lists are looked up by column name.
    info.Columns.push_back(name);
    info.ColumnTypes.SetValue(name, type);
    // The flag is inverted and kept as text: NULLABLE "0" gives "-1", meaning not null, and
    // anything else gives "0".
    info.NotNulls.SetValue(name, meta->FieldByName("NULLABLE").AsString() == "0" ? "-1" : "0");
    info.Defaults.SetValue(name, UnwrapDefaultValue(meta->FieldByName("DEFAULT_VALUE").AsString()));
  }
}

void TDBDictionary::GetIndexes(const std::string& schema, const std::string& table,
                               TTableInfo& info) {
  {
    // The block destroys these rows before the second metadata request is opened.
    auto meta = OpenTableMetaData("Indexes", schema, table);
    for (; !meta->Eof(); meta->Next()) {
      bool unique = false;
      try {
        // Only this read is guarded; a database error while reading INDEX_NAME still reaches the
        // caller.
        unique = meta->FieldByName("UNIQUE").AsBoolean();
      } catch (const EDatabaseError&) {
        unique = false;  // anything unreadable counts as not unique
      }
      info.IndexTypes.SetValue(meta->FieldByName("INDEX_NAME").AsString(),
                               unique ? "UNIQUE" : "NON_UNIQUE");
    }
  }
  auto meta = OpenTableMetaData("IndexColumns", schema, table);
  for (; !meta->Eof(); meta->Next())
    AppendIndexColumn(info, meta->FieldByName("INDEX_NAME").AsString(),
                      meta->FieldByName("COLUMN_NAME").AsString());
}

void TDBDictionary::GetConstraints(const std::string&, const std::string&, TTableInfo&) {}

TExactNameValueList TDBDictionary::GetDBFieldTypes(const std::string& schema,
                                              const std::string& table) {
  DictionaryLog("TDBDictionary.GetDBFieldTypes: " + MetaDataName(schema) + "." +
                MetaDataName(table));
  TExactNameValueList result;
  auto meta = OpenTableMetaData("Columns", schema, table);
  for (; !meta->Eof(); meta->Next()) {
    // The text differs from that of GetColumns in two cases: a length of -1 stays "(-1)", and
    // varchar2 and nvarchar2 carry no length.
    const std::string t = LowerCase(meta->FieldByName("DATA_TYPE").AsString());
    std::string type = t;
    if (t == "decimal" || t == "numeric") {
      type = DecimalTypeText(*meta, t);
    } else if (t == "varchar" || t == "nvarchar" || t == "char" || t == "nchar" ||
               t == "vargraphic" || t == "varbinary") {
      type = t + "(" + meta->FieldByName("DATA_LENGTH").AsString() + ")";
    }
    result.SetValue(meta->FieldByName("COLUMN_NAME").AsString(), type);
  }
  return result;
}

std::unique_ptr<TTableInfo> TDBDictionary::GetTableInfo(const std::string& schema,
                                                        const std::string& table) {
  DictionaryLog("TDBDictionary.GetTableInfo: " + MetaDataName(schema) + "." + MetaDataName(table));
  // The caller owns the result. When an exception leaves one of the steps, the partly filled
  // object is freed with it.
  auto info = std::make_unique<TTableInfo>();
  info->Schema = schema;
  info->TableName = table;
  GetColumns(schema, table, *info);
  GetIndexes(schema, table, *info);
  GetConstraints(schema, table, *info);
  return info;
}

void TDBDictionary::GetColumnCollations(const std::string&, const std::string&, TExactNameValueList&) {}

TStringList TDBDictionary::GetUniqueIndexFields(const std::string& schema,
                                                const std::string& table) {
  // A scratch object: only the index lists are filled, without the cost of reading columns and
  // constraints.
  TTableInfo info;
  info.Schema = schema;
  info.TableName = table;
  GetIndexes(schema, table, info);
  TStringList result;
  for (const auto& [index, type] : info.IndexTypes.Items()) {
    if (type != "UNIQUE") continue;
    const std::string columns = info.IndexColumns.Value(index);
    // Only an index over a single column makes that column unique by itself, so "A,B" is left out.
    // A column with two such indexes appears twice.
    if (columns.find(',') == std::string::npos) result.push_back(columns);
  }
  return result;
}

std::string TDBDictionary::GetDropTableSQL(const std::string& schema, const std::string& table) {
  return "drop table " + GetQualifiedTableName(schema, table);
}

std::string TDBDictionary::GetDropCatalogTableSQL(const std::string& schema,
                                                  const std::string& table) const {
  return "drop table " + GetCatalogTableName(schema, table);
}

// Schema and table are quoted separately, so a dot inside a name stays part of it. Without a
// dialect double quotes are used, giving "s"."t", or just "t" when the schema is empty.
std::string TDBDictionary::GetCatalogTableName(const std::string& schema, const std::string& table) const {
  auto quote = [this](const std::string& n) {
    return Dialect ? Dialect->QuoteExactName(n) : vkdb::EncloseEscaped(n, '"', '"');
  };
  std::string name = quote(table);
  if (!schema.empty()) name = quote(schema) + "." + name;
  return name;
}

std::string TDBDictionary::GetCatalogSelectAllSQL(const std::string& schema, const std::string& table) const {
  return "select * from " + GetCatalogTableName(schema, table);
}

// Wraps the statement as a derived table and lets the server count. The result -1 means that the
// count could not be had, including when no connection is set, so callers must keep it apart from
// 0 rows.
int64_t TDBDictionary::CountRecords(const std::string& sql) {
  // A statement terminator inside the derived table is a syntax error everywhere.
  std::string inner = Trim(sql);
  while (!inner.empty() && inner.back() == ';') inner = Trim(inner.substr(0, inner.size() - 1));
  try {
    // The query is created inside the try so that the exception from Conn also ends as -1.
    TUniQuery query(&Conn());
    query.QueryRecCount = false;
    query.UniDirectional = true;
    query.FetchRows = 1;
    // The alias is there because several databases refuse a derived table without a name.
    query.SetSQL("select count(1) from (" + inner + ") a");
    query.Open();
    if (query.Eof()) return -1;
    return query.Fields(0).AsLargeInt();
  } catch (const std::exception&) {
    return -1;
  }
}
