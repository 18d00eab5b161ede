#include <algorithm>
#include <cstdlib>

#include "database/dac/providers/odbc/UOdbcDriver.h"

namespace {

using TRow = std::vector<std::optional<std::string>>;

std::optional<std::string> GetText(SQLHSTMT st, SQLUSMALLINT column) {
  std::string value(512, '\0');
  SQLLEN indicator = 0;
  SQLRETURN rc = SQLGetData(st, column, SQL_C_CHAR, value.data(), static_cast<SQLLEN>(value.size()), &indicator);
  if (!OdbcOk(rc) || indicator == SQL_NULL_DATA) return std::nullopt;
  if (indicator >= 0 && static_cast<size_t>(indicator) < value.size()) value.resize(static_cast<size_t>(indicator));
  else value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
  return value;
}

// Reads every row of a catalog result, the given columns (1-based) as text.
std::vector<TRow> CatalogRows(SQLHSTMT st, const std::vector<SQLUSMALLINT>& columns) {
  std::vector<TRow> rows;
  while (OdbcOk(SQLFetch(st))) {
    TRow row;
    for (SQLUSMALLINT c : columns) row.push_back(GetText(st, c));
    rows.push_back(std::move(row));
  }
  SQLFreeStmt(st, SQL_CLOSE);
  return rows;
}

SQLCHAR* Arg(const std::optional<std::string>& s) {
  return s ? reinterpret_cast<SQLCHAR*>(const_cast<char*>(s->c_str())) : nullptr;
}
SQLSMALLINT ArgLength(const std::optional<std::string>& s) {
  return s ? static_cast<SQLSMALLINT>(s->size()) : 0;
}

bool IsCharOrBinary(int odbcType) {
  switch (odbcType) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR: case SQL_WCHAR: case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR: case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
      return true;
    default:
      return false;
  }
}

bool IsExactNumber(int odbcType) { return odbcType == SQL_NUMERIC || odbcType == SQL_DECIMAL; }

}  // namespace

void TOdbcConnection::MetaData(const std::string& kind, const TNameValueList& restrictions,
                               std::vector<std::string>& columns, std::vector<TRow>& rows) {
  SQLHDBC dbc = Dbc();
  rows.clear();
  TOdbcHandle stmt(SQL_HANDLE_STMT, dbc);
  SQLHSTMT st = stmt.Get();
  auto fail = [&](const char* what) { RaiseOdbcError(SQL_HANDLE_STMT, st, provider_, what); };

  // Catalog names are patterns in SQLTables and SQLColumns: escape "_" and "%".
  char escape[8] = {0};
  SQLSMALLINT escapeLength = 0;
  SQLGetInfo(dbc, SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof escape, &escapeLength);
  auto pattern = [&](const std::string& name) {
    if (escape[0] == '\0') return name;
    std::string out;
    for (char c : name) {
      if (c == '_' || c == '%' || c == escape[0]) out += escape[0];
      out += c;
    }
    return out;
  };
  std::optional<std::string> schema, table;
  if (!restrictions.Value("TABLE_SCHEMA").empty()) schema = restrictions.Value("TABLE_SCHEMA");
  if (!restrictions.Value("TABLE_NAME").empty()) table = restrictions.Value("TABLE_NAME");
  std::optional<std::string> schemaPattern = schema ? std::optional(pattern(*schema)) : std::nullopt;

  // Tables of the restriction, as (schema, name) pairs, for the kinds that go table by table.
  auto tables = [&](const std::string& types) {
    std::optional<std::string> tablePattern = table ? pattern(*table) : std::string("%");
    std::optional<std::string> typeList = types;
    if (!OdbcOk(SQLTables(st, nullptr, 0, Arg(schemaPattern), ArgLength(schemaPattern), Arg(tablePattern),
                          ArgLength(tablePattern), Arg(typeList), ArgLength(typeList))))
      fail("Cannot list tables");
    return CatalogRows(st, {1, 2, 3, 4});
  };

  if (SameText(kind, "Tables")) {
    columns = kTablesMetaColumns;
    std::string types = UpperCase(restrictions.Value("TABLE_TYPE"));
    std::string list;
    if (types.empty() || types.find("TABLE") != std::string::npos) list = "TABLE";
    if (types.empty() || types.find("VIEW") != std::string::npos) list += list.empty() ? "VIEW" : ",VIEW";
    if (list.empty()) return;
    for (auto& t : tables(list)) rows.push_back({t[0], t[1], t[2], UpperCase(t[3].value_or(""))});
  } else if (SameText(kind, "Columns")) {
    columns = kColumnsMetaColumns;
    std::optional<std::string> tablePattern = table ? pattern(*table) : std::string("%");
    std::optional<std::string> all = std::string("%");
    if (!OdbcOk(SQLColumns(st, nullptr, 0, Arg(schemaPattern), ArgLength(schemaPattern), Arg(tablePattern),
                           ArgLength(tablePattern), Arg(all), ArgLength(all))))
      fail("Cannot list columns");
    // 1 TABLE_CAT 2 TABLE_SCHEM 3 TABLE_NAME 4 COLUMN_NAME 5 DATA_TYPE 6 TYPE_NAME 7 COLUMN_SIZE
    // 9 DECIMAL_DIGITS 11 NULLABLE 13 COLUMN_DEF 17 ORDINAL_POSITION
    for (auto& c : CatalogRows(st, {1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 17})) {
      int odbcType = std::atoi(c[4].value_or("0").c_str());
      std::optional<std::string> length, precision, scale;
      if (IsCharOrBinary(odbcType)) length = c[6];
      if (IsExactNumber(odbcType)) {
        precision = c[6];
        scale = c[7];
      }
      std::string nullable = c[8].value_or("1") == "0" ? "0" : "1";
      rows.push_back({c[0], c[1], c[2], c[3], c[10], c[5], length, precision, scale, nullable, c[9]});
    }
  } else if (SameText(kind, "Indexes") || SameText(kind, "IndexColumns")) {
    bool withColumns = SameText(kind, "IndexColumns");
    columns = withColumns ? kIndexColumnsMetaColumns : kIndexesMetaColumns;
    const std::string indexName = restrictions.Value("INDEX_NAME");
    for (auto& t : tables("TABLE")) {
      std::optional<std::string> name = t[2];
      if (!OdbcOk(SQLStatistics(st, nullptr, 0, Arg(t[1]), ArgLength(t[1]), Arg(name), ArgLength(name),
                                SQL_INDEX_ALL, SQL_QUICK)))
        fail("Cannot list indexes");
      // 4 NON_UNIQUE 6 INDEX_NAME 7 TYPE 8 ORDINAL_POSITION 9 COLUMN_NAME 10 ASC_OR_DESC
      std::vector<std::string> seen;
      for (auto& ix : CatalogRows(st, {4, 6, 7, 8, 9, 10})) {
        if (!ix[1] || ix[2].value_or("0") == "0") continue;  // the table's statistics row
        if (!indexName.empty() && *ix[1] != indexName) continue;
        if (withColumns) {
          rows.push_back({t[0], t[1], t[2], ix[1], ix[4], ix[3], std::string(ix[5].value_or("A") == "D" ? "DESC" : "ASC")});
        } else if (std::find(seen.begin(), seen.end(), *ix[1]) == seen.end()) {
          seen.push_back(*ix[1]);
          rows.push_back({t[0], t[1], t[2], ix[1], std::string(ix[0].value_or("1") == "0" ? "1" : "0")});
        }
      }
    }
  } else if (SameText(kind, "SpecialColumns")) {
    columns = kSpecialColumnsMetaColumns;
    for (auto& t : tables("TABLE")) {
      std::optional<std::string> name = t[2];
      if (!OdbcOk(SQLPrimaryKeys(st, nullptr, 0, Arg(t[1]), ArgLength(t[1]), Arg(name), ArgLength(name))))
        fail("Cannot list the primary key");
      // 4 COLUMN_NAME 5 KEY_SEQ
      auto keys = CatalogRows(st, {4, 5});
      std::sort(keys.begin(), keys.end(), [](const TRow& a, const TRow& b) {
        return std::atoi(a[1].value_or("0").c_str()) < std::atoi(b[1].value_or("0").c_str());
      });
      for (auto& k : keys) rows.push_back({t[1], t[2], k[0]});
    }
  } else {
    throw EDatabaseError("Unsupported metadata kind: " + kind, provider_);
  }
}
