// Metadata of the InterBase provider, from the RDB$ system tables (user objects only).
// Firebird has no catalogs or schemas: those columns are NULL and their restrictions are
// not used. Names in restrictions are always bound parameters (see CatalogName).
#include "database/dac/UDriverText.h"
#include "database/dac/providers/interbase/UInterBaseDriver.h"

namespace vkfb {

namespace {

// "DEFAULT 'abc'" as the catalog keeps it -> "'abc'".
std::optional<std::string> DefaultValue(const std::optional<std::string>& source) {
  // No default at all stays NULL, which keeps it apart from a source that is only blanks and gives
  // an empty string.
  if (!source) return source;
  std::string text = *source;
  const auto start = text.find_first_not_of(" \t\r\n");
  text = start == std::string::npos ? std::string() : text.substr(start);
  // Leading blanks went first so that the keyword can be tested at position 0, in either case. The
  // second trim removes the blanks behind it: " default  0 " becomes "0".
  if (text.size() >= 7 && strncasecmp(text.c_str(), "DEFAULT", 7) == 0) text = text.substr(7);
  const auto b = text.find_first_not_of(" \t\r\n"), e = text.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
}

// The alias f must be RDB$FIELDS in the query that takes this in. Types 7, 8 and 16 also store
// exact decimals, so their sub type decides between numeric, decimal and the plain integer name.
const char* const kTypeName =
    "CASE f.RDB$FIELD_TYPE"
    " WHEN 7 THEN CASE f.RDB$FIELD_SUB_TYPE WHEN 1 THEN 'numeric' WHEN 2 THEN 'decimal' ELSE 'smallint' END"
    " WHEN 8 THEN CASE f.RDB$FIELD_SUB_TYPE WHEN 1 THEN 'numeric' WHEN 2 THEN 'decimal' ELSE 'integer' END"
    " WHEN 16 THEN CASE f.RDB$FIELD_SUB_TYPE WHEN 1 THEN 'numeric' WHEN 2 THEN 'decimal' ELSE 'bigint' END"
    " WHEN 10 THEN 'float' WHEN 27 THEN 'double precision' WHEN 12 THEN 'date' WHEN 13 THEN 'time'"
    " WHEN 35 THEN 'timestamp' WHEN 14 THEN 'char' WHEN 37 THEN 'varchar' WHEN 23 THEN 'boolean'"
    " WHEN 261 THEN CASE f.RDB$FIELD_SUB_TYPE WHEN 1 THEN 'blob sub_type text' ELSE 'blob' END"
    " ELSE 'unknown' END";

}  // namespace

// A name as the catalog stores it: a quoted name without its quotes; an unquoted one as
// written when an object of that exact name exists, else in upper case, as Firebird
// stores an unquoted identifier.
std::string TFbConnectionDriver::CatalogName(const std::string& name, const char* existsSql) {
  if (name.empty()) return name;
  const std::string unquoted = vkdrv::UnquoteName(name, '"', '"');
  // Unquoting changed the name, so it was quoted: its case is kept and no query is needed.
  if (unquoted != name) return unquoted;
  std::vector<std::vector<std::optional<std::string>>> found;
  // The SQL takes the name as its single parameter. For my_table, a row found means that the
  // lower-case name exists and is kept; with no row the result is MY_TABLE.
  CatalogQuery(existsSql, {name}, found);
  if (!found.empty()) return name;
  return UpperCase(name);
}

// RDB$RELATIONS holds views as well as tables, so the name of a view is resolved here too.
std::string TFbConnectionDriver::CatalogTable(const TNameValueList& restrictions) {
  return CatalogName(restrictions.Value("TABLE_NAME"), "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?");
}

std::string TFbConnectionDriver::CatalogIndex(const TNameValueList& restrictions) {
  return CatalogName(restrictions.Value("INDEX_NAME"), "SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?");
}

void TFbConnectionDriver::MetaTables(const TNameValueList& restrictions, TMetaRows& rows) {
  // The conditions collect SQL text and parameter values side by side, so Where() and Params must
  // go into the same query.
  vkdrv::TConditions c(vkdrv::TConditions::Question);
  c.Add("COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0");
  c.Equal("r.RDB$RELATION_NAME", CatalogTable(restrictions));
  const auto types = vkdrv::ParseTableTypes(restrictions.Value("TABLE_TYPE"));
  // Only a view has a view BLR. With both kinds wanted neither condition is added; with neither
  // wanted the two exclude each other and no row is returned.
  if (!types.Tables) c.Add("r.RDB$VIEW_BLR IS NOT NULL");
  if (!types.Views) c.Add("r.RDB$VIEW_BLR IS NULL");
  // System names are padded with blanks, hence TRIM in the output. The order of the selected
  // values is the layout of the row, with NULL for catalog and schema.
  CatalogQuery("SELECT NULL, NULL, TRIM(r.RDB$RELATION_NAME), "
        "CASE WHEN r.RDB$VIEW_BLR IS NULL THEN 'TABLE' ELSE 'VIEW' END FROM RDB$RELATIONS r" +
            c.Where() + " ORDER BY r.RDB$RELATION_NAME",
        c.Params, rows);
}

// A column is described in two places: RDB$RELATION_FIELDS has its name, position and own
// settings, RDB$FIELDS the domain with the type. Where both can hold a default or a null flag,
// COALESCE takes the column's own first.
void TFbConnectionDriver::MetaColumns(const TNameValueList& restrictions, TMetaRows& rows) {
  vkdrv::TConditions c(vkdrv::TConditions::Question);
  c.Add("COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0");
  c.Equal("rf.RDB$RELATION_NAME", CatalogTable(restrictions));
  c.Equal("rf.RDB$FIELD_NAME", CatalogName(restrictions.Value("COLUMN_NAME"),
                                           "SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME = ?"));
  // Positions are stored from 0 and reported from 1. Scales are stored negative, so NUMERIC(10,2)
  // has -2 and is reported as 2. Length is given only for char and varchar, precision and scale
  // only for numeric and decimal.
  CatalogQuery(std::string("SELECT NULL, NULL, TRIM(rf.RDB$RELATION_NAME), TRIM(rf.RDB$FIELD_NAME), "
                    "rf.RDB$FIELD_POSITION + 1, ") + kTypeName + ", "
        "CASE WHEN f.RDB$FIELD_TYPE IN (14, 37) THEN f.RDB$CHARACTER_LENGTH END, "
        "CASE WHEN f.RDB$FIELD_TYPE IN (7, 8, 16) AND f.RDB$FIELD_SUB_TYPE IN (1, 2) THEN f.RDB$FIELD_PRECISION END, "
        "CASE WHEN f.RDB$FIELD_TYPE IN (7, 8, 16) AND f.RDB$FIELD_SUB_TYPE IN (1, 2) THEN -f.RDB$FIELD_SCALE END, "
        "CASE WHEN COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0) = 1 THEN 0 ELSE 1 END, "
        "COALESCE(rf.RDB$DEFAULT_SOURCE, f.RDB$DEFAULT_SOURCE) "
        "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME" +
            c.Where() + " ORDER BY rf.RDB$RELATION_NAME, rf.RDB$FIELD_POSITION",
        c.Params, rows);
  // Index 10 is the default source, the eleventh value selected above; a change to the select list
  // must keep this index in step.
  for (auto& row : rows) row[10] = DefaultValue(row[10]);
}

// A flag that is NULL in the catalog counts as 0, so such an index is reported as not unique and
// passes the filter for user objects.
void TFbConnectionDriver::MetaIndexes(const TNameValueList& restrictions, TMetaRows& rows) {
  vkdrv::TConditions c(vkdrv::TConditions::Question);
  c.Add("COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0");
  c.Equal("i.RDB$RELATION_NAME", CatalogTable(restrictions));
  c.Equal("i.RDB$INDEX_NAME", CatalogIndex(restrictions));
  CatalogQuery("SELECT NULL, NULL, TRIM(i.RDB$RELATION_NAME), TRIM(i.RDB$INDEX_NAME), COALESCE(i.RDB$UNIQUE_FLAG, 0) "
        "FROM RDB$INDICES i" + c.Where() + " ORDER BY i.RDB$RELATION_NAME, i.RDB$INDEX_NAME",
        c.Params, rows);
}

void TFbConnectionDriver::MetaIndexColumns(const TNameValueList& restrictions, TMetaRows& rows) {
  vkdrv::TConditions c(vkdrv::TConditions::Question);
  c.Add("COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0");
  c.Equal("i.RDB$RELATION_NAME", CatalogTable(restrictions));
  c.Equal("i.RDB$INDEX_NAME", CatalogIndex(restrictions));
  // One row per column of an index, in key order. The inner join leaves out an index without
  // segments, such as one on an expression. Type 1 is descending; 0 and NULL both come out as ASC.
  CatalogQuery("SELECT NULL, NULL, TRIM(i.RDB$RELATION_NAME), TRIM(i.RDB$INDEX_NAME), TRIM(s.RDB$FIELD_NAME), "
        "s.RDB$FIELD_POSITION + 1, CASE WHEN i.RDB$INDEX_TYPE = 1 THEN 'DESC' ELSE 'ASC' END "
        "FROM RDB$INDICES i JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME" + c.Where() +
            " ORDER BY i.RDB$RELATION_NAME, i.RDB$INDEX_NAME, s.RDB$FIELD_POSITION",
        c.Params, rows);
}

// A primary key constraint names the index behind it, and the segments of that index are the key
// columns in order. A table without a primary key gives no rows.
void TFbConnectionDriver::MetaSpecialColumns(const TNameValueList& restrictions, TMetaRows& rows) {
  vkdrv::TConditions c(vkdrv::TConditions::Question);
  c.Add("c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'");
  c.Equal("c.RDB$RELATION_NAME", CatalogTable(restrictions));
  CatalogQuery("SELECT NULL, TRIM(c.RDB$RELATION_NAME), TRIM(s.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS c "
        "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME" + c.Where() +
            " ORDER BY c.RDB$RELATION_NAME, s.RDB$FIELD_POSITION",
        c.Params, rows);
}

}  // namespace vkfb
