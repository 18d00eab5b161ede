/*
 * Reads schemas, column types and table structure from Oracle's catalog views. The lookups by
 * table share two helpers: TableCondition writes the condition with named parameters and
 * NameParams supplies their values, and both must treat an empty schema alike. GetTableInfo runs
 * three queries, for columns, indexes and the primary key, and collects the rows in one
 * TTableInfo. Query errors reach the caller except in GetDefaultSchema.
 */
#include "database/types/oracle/UOracleDBDictionary.h"

#include "core/UStrUtils.h"
#include "database/types/oracle/UOracleDBHelper.h"

namespace {

// The table condition, with the owner condition only when a schema is given.
std::string TableCondition(const std::string& tableColumn, const std::string& ownerColumn,
                           const std::string& schema) {
  std::string sql = tableColumn + " = :table";
  // With a schema this gives, for example, "TABLE_NAME = :table and OWNER = :schema".
  if (!schema.empty()) sql += " and " + ownerColumn + " = :schema";
  return sql;
}

// Adds the schema value under the same test as TableCondition, so the SQL and the parameter list
// name the same parameters. Values are unquoted because the catalog stores names without their
// quotes.
std::vector<std::pair<std::string, std::string>> NameParams(const std::string& schema,
                                                            const std::string& table) {
  std::vector<std::pair<std::string, std::string>> params = {{"table", UnquoteOracleName(table)}};
  if (!schema.empty()) params.emplace_back("schema", UnquoteOracleName(schema));
  return params;
}

}  // namespace

std::string UnquoteOracleName(const std::string& name) {
  const std::string trimmed = Trim(name);
  // An unquoted name keeps its case, so it must already be written as the catalog has it, usually
  // in upper case.
  if (trimmed.empty() || trimmed.front() != '"') return trimmed;
  std::string result;
  for (size_t i = 1; i < trimmed.size(); ++i) {
    if (trimmed[i] == '"') {
      // A doubled quote stands for one and both characters are consumed; a single one ends the
      // name, and whatever follows is dropped. For example, "My""Tab" with its outer quotes
      // becomes My"Tab.
      if (i + 1 < trimmed.size() && trimmed[i + 1] == '"') {
        result += '"';
        ++i;
        continue;
      }
      break;
    }
    result += trimmed[i];
  }
  return result;
}

TOracleDBDictionary::TOracleDBDictionary() : TUniDBDictionary(std::make_unique<TOracleDBHelper>()) {}

TStringList TOracleDBDictionary::GetSchemas() {
  TStringList names;
  // PUBLIC owns public synonyms but is not a user listed in ALL_USERS, so it is added by hand. The
  // final ORDER BY sorts the combined result.
  auto q = OpenQuery(
      "select username from sys.all_users  union all  select 'PUBLIC' username from dual  order by 1");
  for (; !q->Eof(); q->Next()) names.push_back(q->Fields(0).AsString());
  return names;
}

std::string TOracleDBDictionary::GetDefaultSchema() {
  try {
    auto q = OpenQuery(
        "select SYS_CONTEXT('USERENV','CURRENT_SCHEMA') CURRENT_SCHEMA from dual");
    if (q->Eof() || q->FieldCount() == 0) return "";
    return Trim(q->Fields(0).AsString());
  } catch (const std::exception&) {
    // Deliberately tolerated: the default schema is only a preselection.
    return "";
  }
}

TExactNameValueList TOracleDBDictionary::GetDBFieldTypes(const std::string& schema,
                                                    const std::string& table) {
  TExactNameValueList result;
  // COLUMN_ID keeps the columns in the order of the table definition.
  auto q = OpenQuery("select COLUMN_NAME, DATA_TYPE from ALL_TAB_COLUMNS where " +
                         TableCondition("TABLE_NAME", "OWNER", schema) + " order by COLUMN_ID",
                     NameParams(schema, table));
  for (; !q->Eof(); q->Next())
    result.SetValue(q->FieldByName("COLUMN_NAME").AsString(), q->FieldByName("DATA_TYPE").AsString());
  return result;
}

std::unique_ptr<TTableInfo> TOracleDBDictionary::GetTableInfo(const std::string& schema,
                                                              const std::string& table) {
  DictionaryLog("TOracleDBDictionary.GetTableInfo: " + schema + "." + table);
  auto info = std::make_unique<TTableInfo>();
  info->Schema = schema;
  info->TableName = table;
  // The three queries below use the same two parameter names, so one list serves them all.
  const auto params = NameParams(schema, table);
  {
    auto q = OpenQuery(
        "select COLUMN_NAME, DATA_TYPE, CHAR_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, "
        "DATA_DEFAULT from ALL_TAB_COLUMNS where " +
            TableCondition("TABLE_NAME", "OWNER", schema) + " order by COLUMN_ID",
        params);
    for (; !q->Eof(); q->Next()) {
      const std::string name = q->FieldByName("COLUMN_NAME").AsString();
      // Lower case is needed for the comparisons below and is also what ends up in ColumnTypes.
      const std::string t = LowerCase(q->FieldByName("DATA_TYPE").AsString());
      std::string type = t;
      if (t == "number") {
        const std::string p = Trim(q->FieldByName("DATA_PRECISION").AsString());
        const std::string s = Trim(q->FieldByName("DATA_SCALE").AsString());
        // Precision 10 and scale 2 give "number(10,2)". If either is null in the catalog, as for a
        // plain NUMBER, the type stays "number" without brackets.
        if (!p.empty() && !s.empty()) type = t + "(" + p + "," + s + ")";
      } else if (t.find("char") != std::string::npos) {
        // Covers char, varchar2, nchar and nvarchar2. CHAR_LENGTH counts characters, not bytes, so
        // a varchar2 of 50 characters gives "varchar2(50)" in any character set.
        type = t + "(" + q->FieldByName("CHAR_LENGTH").AsString() + ")";
      }
      info->Columns.push_back(name);
      info->ColumnTypes.SetValue(name, type);
      // Flags are kept as text, "-1" for true and "0" for false; NULLABLE = "N" means that the
      // column is NOT NULL.
      info->NotNulls.SetValue(name, q->FieldByName("NULLABLE").AsString() == "N" ? "-1" : "0");
      // The catalog keeps the default expression as it was typed, often with trailing blanks or a
      // line break, hence the Trim before unwrapping.
      info->Defaults.SetValue(name, UnwrapDefaultValue(Trim(q->FieldByName("DATA_DEFAULT").AsString())));
    }
  }
  {
    // Columns in key order, so a composite index keeps its sequence.
    auto q = OpenQuery(
        "select c.column_name, c.index_name, i.uniqueness from user_ind_columns c "
        "join user_indexes i on i.index_name = c.index_name and i.table_name = c.table_name "
        "where " + TableCondition("i.TABLE_NAME", "i.TABLE_OWNER", schema) +
            " order by c.index_name, c.column_position",
        params);
    for (; !q->Eof(); q->Next()) {
      const std::string index = q->FieldByName("INDEX_NAME").AsString();
      // There is one row per indexed column, so an index on two columns passes here twice and its
      // type is simply set again to the same value.
      AppendIndexColumn(*info, index, q->FieldByName("COLUMN_NAME").AsString());
      info->IndexTypes.SetValue(
          index, q->FieldByName("UNIQUENESS").AsString() == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE");
    }
  }
  // Constraint names are unique only within an owner, so the join compares the owner as well. A
  // table without a primary key leaves PrimaryKeys empty.
  auto q = OpenQuery(
      "select cc.column_name from all_constraints c join all_cons_columns cc "
      "on cc.constraint_name = c.constraint_name and cc.table_name = c.table_name "
      "and cc.owner = c.owner where c.constraint_type = 'P' and " +
          TableCondition("c.table_name", "c.owner", schema) + " order by cc.position",
      params);
  for (; !q->Eof(); q->Next()) info->PrimaryKeys.SetValue(q->FieldByName("COLUMN_NAME").AsString(), "-1");
  // An unknown table gives an object with empty lists, not a null pointer.
  return info;
}
