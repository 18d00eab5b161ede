/*
 * Answers the connection's metadata requests by running ODBC catalog functions and turning their
 * results into rows of optional text. Each Meta method builds a TOdbcCatalog, which owns one
 * statement handle and the escaped name patterns, makes its catalog call on that handle and reads
 * the result through CatalogRows. Index and primary key requests first list the matching tables,
 * then query them one by one on the same handle, so a result has to be read to its end and closed
 * before the next call. The order of values pushed into a row is the column order the caller
 * receives.
 */
#include <algorithm>
#include <cstdlib>

#include "database/dac/providers/odbc/UOdbcDriver.h"

namespace {

using TRow = std::vector<std::optional<std::string>>;

// Gives nullopt both for SQL NULL and for a failed read. The buffer holds 512 bytes including the
// terminating NUL, so a longer value comes back as its first 511 bytes.
std::optional<std::string> GetText(SQLHSTMT st, SQLUSMALLINT column) {
  std::string value(512, '\0');
  SQLLEN indicator = 0;
  SQLRETURN rc = vkodbc::SQLGetData(st, column, SQL_C_CHAR, value.data(), static_cast<SQLLEN>(value.size()), &indicator);
  if (!OdbcOk(rc) || indicator == SQL_NULL_DATA) return std::nullopt;
  // The indicator is the full length of the value, so it can be used as the size only when it is
  // below 512. A larger or negative one (length not known) means the text ends at the NUL the
  // driver wrote.
  if (indicator >= 0 && static_cast<size_t>(indicator) < value.size()) value.resize(static_cast<size_t>(indicator));
  else value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
  return value;
}

// Reads every row of a catalog result, the given columns (1-based) as text.
std::vector<TRow> CatalogRows(SQLHSTMT st, const std::vector<SQLUSMALLINT>& columns) {
  std::vector<TRow> rows;
  while (OdbcOk(vkodbc::SQLFetch(st))) {
    TRow row;
    for (SQLUSMALLINT c : columns) row.push_back(GetText(st, c));
    rows.push_back(std::move(row));
  }
  // Closing the cursor lets the same handle run the next catalog call. The loops over tables
  // depend on it, because they issue a new call for each table on this statement.
  vkodbc::SQLFreeStmt(st, SQL_CLOSE);
  return rows;
}

// A missing value becomes a null pointer, which a catalog function takes as "no restriction",
// unlike an empty string. The cast is there because ODBC declares input text as non-const. The
// pointer is valid only while the string lives unchanged, so callers pass named variables.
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

// One catalog request: its statement, the escaped patterns of the restrictions, and the
// tables of the restriction for the kinds that go table by table.
class TOdbcCatalog {
public:
  TOdbcCatalog(SQLHDBC dbc, const std::string& provider, const TNameValueList& restrictions)
      : FStmt(SQL_HANDLE_STMT, dbc), FProvider(provider) {
    // Catalog names are patterns in SQLTables and SQLColumns: escape "_" and "%".
    SQLSMALLINT escapeLength = 0;
    vkodbc::SQLGetInfo(dbc, SQL_SEARCH_PATTERN_ESCAPE, FEscape, sizeof FEscape, &escapeLength);
    // An empty TABLE_SCHEMA leaves the pattern unset and thus a null argument, while an empty
    // TABLE_NAME becomes "%", which matches all names.
    if (!restrictions.Value("TABLE_SCHEMA").empty()) SchemaPattern = Pattern(restrictions.Value("TABLE_SCHEMA"));
    const std::string table = restrictions.Value("TABLE_NAME");
    TablePattern = table.empty() ? std::string("%") : Pattern(table);
  }

  SQLHSTMT St() { return FStmt.Get(); }
  [[noreturn]] void Fail(const char* what) { RaiseOdbcError(SQL_HANDLE_STMT, St(), FProvider, what); }

  // (catalog, schema, name, type) of the tables of the restriction whose type is in `types`.
  std::vector<TRow> Tables(const std::string& types) {
    // Kept in a local so that the pointer taken by Arg stays valid for the whole call.
    std::optional<std::string> typeList = types;
    if (!OdbcOk(vkodbc::SQLTables(St(), nullptr, 0, Arg(SchemaPattern), ArgLength(SchemaPattern), Arg(TablePattern),
                          ArgLength(TablePattern), Arg(typeList), ArgLength(typeList))))
      Fail("Cannot list tables");
    return CatalogRows(St(), {1, 2, 3, 4});
  }

  std::optional<std::string> SchemaPattern;
  std::optional<std::string> TablePattern;

private:
  // With "\" as the driver's escape, "my_table" becomes "my\_table" and no longer matches
  // "myXtable". The escape character is itself escaped. If the driver reported none, FEscape is
  // still all zero and the name goes out unchanged.
  std::string Pattern(const std::string& name) const {
    if (FEscape[0] == '\0') return name;
    std::string out;
    for (char c : name) {
      if (c == '_' || c == '%' || c == FEscape[0]) out += FEscape[0];
      out += c;
    }
    return out;
  }

  TOdbcHandle FStmt;
  std::string FProvider;
  char FEscape[8] = {0};
};

// The indexes of the restriction's tables; with `withColumns` one row per index column.
void IndexRows(TOdbcCatalog& catalog, const TNameValueList& restrictions, bool withColumns, std::vector<TRow>& rows) {
  // An empty name means all indexes of the tables. The comparison below is exact and
  // case-sensitive, since SQLStatistics has no argument for an index name.
  const std::string indexName = restrictions.Value("INDEX_NAME");
  for (auto& t : catalog.Tables("TABLE")) {
    std::optional<std::string> name = t[2];
    // The schema and table name go in as the driver listed them, without escaping, because
    // SQLStatistics takes plain names here and not patterns.
    if (!OdbcOk(vkodbc::SQLStatistics(catalog.St(), nullptr, 0, Arg(t[1]), ArgLength(t[1]), Arg(name), ArgLength(name),
                              SQL_INDEX_ALL, SQL_QUICK)))
      catalog.Fail("Cannot list indexes");
    // 4 NON_UNIQUE 6 INDEX_NAME 7 TYPE 8 ORDINAL_POSITION 9 COLUMN_NAME 10 ASC_OR_DESC
    std::vector<std::string> seen;
    // Positions in ix follow this list and not the ODBC numbers: ix[0] is NON_UNIQUE, ix[1]
    // INDEX_NAME, ix[3] ORDINAL_POSITION, ix[4] COLUMN_NAME and ix[5] ASC_OR_DESC.
    for (auto& ix : CatalogRows(catalog.St(), {4, 6, 7, 8, 9, 10})) {
      if (!ix[1] || ix[2].value_or("0") == "0") continue;  // the table's statistics row
      if (!indexName.empty() && *ix[1] != indexName) continue;
      if (withColumns) {
        rows.push_back({t[0], t[1], t[2], ix[1], ix[4], ix[3], std::string(ix[5].value_or("A") == "D" ? "DESC" : "ASC")});
      } else if (std::find(seen.begin(), seen.end(), *ix[1]) == seen.end()) {
        seen.push_back(*ix[1]);
        // NON_UNIQUE is turned round into a "unique" flag: "0" gives "1", and anything else, NULL
        // included, gives "0".
        rows.push_back({t[0], t[1], t[2], ix[1], std::string(ix[0].value_or("1") == "0" ? "1" : "0")});
      }
    }
  }
}

}  // namespace

void TOdbcConnection::MetaTables(const TNameValueList& restrictions, std::vector<TRow>& rows) {
  TOdbcCatalog catalog(Dbc(), Provider(), restrictions);
  std::string types = UpperCase(restrictions.Value("TABLE_TYPE"));
  std::string list;
  // An empty restriction asks for both kinds and yields "TABLE,VIEW"; "view" yields "VIEW". A type
  // containing neither word leaves the list empty, and the method returns without rows instead of
  // sending an empty list, which would not restrict the type.
  if (types.empty() || types.find("TABLE") != std::string::npos) list = "TABLE";
  if (types.empty() || types.find("VIEW") != std::string::npos) list += list.empty() ? "VIEW" : ",VIEW";
  if (list.empty()) return;
  for (auto& t : catalog.Tables(list)) rows.push_back({t[0], t[1], t[2], UpperCase(t[3].value_or(""))});
}

void TOdbcConnection::MetaColumns(const TNameValueList& restrictions, std::vector<TRow>& rows) {
  TOdbcCatalog catalog(Dbc(), Provider(), restrictions);
  std::optional<std::string> all = std::string("%");
  if (!OdbcOk(vkodbc::SQLColumns(catalog.St(), nullptr, 0, Arg(catalog.SchemaPattern), ArgLength(catalog.SchemaPattern),
                         Arg(catalog.TablePattern), ArgLength(catalog.TablePattern), Arg(all), ArgLength(all))))
    catalog.Fail("Cannot list columns");
  // 1 TABLE_CAT 2 TABLE_SCHEM 3 TABLE_NAME 4 COLUMN_NAME 5 DATA_TYPE 6 TYPE_NAME 7 COLUMN_SIZE
  // 9 DECIMAL_DIGITS 11 NULLABLE 13 COLUMN_DEF 17 ORDINAL_POSITION
  for (auto& c : CatalogRows(catalog.St(), {1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 17})) {
    int odbcType = std::atoi(c[4].value_or("0").c_str());
    std::optional<std::string> length, precision, scale;
    // COLUMN_SIZE is a length for text and binary columns but a digit count for exact numbers. A
    // VARCHAR(40) reports length 40, a DECIMAL(10,2) precision 10 and scale 2, and other types
    // leave all three null.
    if (IsCharOrBinary(odbcType)) length = c[6];
    if (IsExactNumber(odbcType)) {
      precision = c[6];
      scale = c[7];
    }
    // Only a definite "0" counts as not nullable; NULL and "2" (unknown) are reported as nullable.
    std::string nullable = c[8].value_or("1") == "0" ? "0" : "1";
    rows.push_back({c[0], c[1], c[2], c[3], c[10], c[5], length, precision, scale, nullable, c[9]});
  }
}

void TOdbcConnection::MetaIndexes(const TNameValueList& restrictions, std::vector<TRow>& rows) {
  TOdbcCatalog catalog(Dbc(), Provider(), restrictions);
  IndexRows(catalog, restrictions, false, rows);
}

void TOdbcConnection::MetaIndexColumns(const TNameValueList& restrictions, std::vector<TRow>& rows) {
  TOdbcCatalog catalog(Dbc(), Provider(), restrictions);
  IndexRows(catalog, restrictions, true, rows);
}

void TOdbcConnection::MetaSpecialColumns(const TNameValueList& restrictions, std::vector<TRow>& rows) {
  TOdbcCatalog catalog(Dbc(), Provider(), restrictions);
  for (auto& t : catalog.Tables("TABLE")) {
    std::optional<std::string> name = t[2];
    if (!OdbcOk(vkodbc::SQLPrimaryKeys(catalog.St(), nullptr, 0, Arg(t[1]), ArgLength(t[1]), Arg(name),
                                       ArgLength(name))))
      catalog.Fail("Cannot list the primary key");
    // 4 COLUMN_NAME 5 KEY_SEQ
    auto keys = CatalogRows(catalog.St(), {4, 5});
    // Puts the key columns in key order. The sequence is compared as a number, because as text
    // "10" would sort before "2".
    std::sort(keys.begin(), keys.end(), [](const TRow& a, const TRow& b) {
      return std::atoi(a[1].value_or("0").c_str()) < std::atoi(b[1].value_or("0").c_str());
    });
    for (auto& k : keys) rows.push_back({t[1], t[2], k[0]});
  }
}
