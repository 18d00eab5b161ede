/*
 * Finds out whether the rows of a SELECT can be written back and by which key. The work runs in
 * stages, and each stage starts only while no read-only reason is set: the table is looked up in
 * the catalog, its columns are read and matched to the select list, then a key is chosen. A
 * database error in the catalog stages becomes the reason instead of leaving the function. The end
 * clears the key and column names whenever there is a reason, so a caller needs to test only that.
 */
#include "database/dac/UEditableKey.h"

#include <fmt/format.h>

#include <utility>

#include "core/UStrUtils.h"

namespace {

// Reads one metadata collection into rows of strings, in the order of `columns`, so that callers
// index cells by position. An empty schema or table sets no restriction and widens the search.
// Errors pass to the caller, which turns them into a reason.
std::vector<std::vector<std::string>> CatalogRows(TUniConnection& c, const std::string& kind, const std::string& schema,
                                                  const std::string& table, const std::vector<std::string>& columns) {
  TUniMetaData m(&c);
  m.MetaDataKind = kind;
  if (!schema.empty()) m.Restrictions.SetValue("TABLE_SCHEMA", schema);
  if (!table.empty()) m.Restrictions.SetValue("TABLE_NAME", table);
  if (kind == "Tables") m.Restrictions.SetValue("TABLE_TYPE", "TABLE,VIEW");
  m.Open();
  std::vector<std::vector<std::string>> rows;
  for (; !m.Eof(); m.Next()) {
    std::vector<std::string> row;
    for (const auto& name : columns) row.push_back(m.FieldByName(name).AsString());
    rows.push_back(std::move(row));
  }
  return rows;
}

// The first of `names` that equals `wanted`: with its case, or (unless quoted) without.
const std::string* MatchName(const std::vector<std::string>& names, const std::string& wanted, bool quoted) {
  // The exact spelling is searched through the whole list first, so with columns "ID" and "id" a
  // wanted "id" gets its own column and not the earlier one.
  for (const auto& n : names)
    if (n == wanted) return &n;
  if (quoted) return nullptr;
  for (const auto& n : names)
    if (SameText(n, wanted)) return &n;
  return nullptr;
}

}  // namespace

TEditableTarget FindEditableTarget(TUniConnection& conn, const TSelectShape& shape, const TDriverFeatures& features,
                                   std::string readOnlyReason) {
  TEditableTarget t;
  t.ReadOnlyReason = std::move(readOnlyReason);

  // The table as the catalog spells it, its columns and its key.
  std::vector<std::string> catalogNames;
  std::vector<bool> nullable;
  bool isView = false;
  if (t.ReadOnlyReason.empty()) {
    try {
      std::vector<std::vector<std::string>> found;
      std::vector<std::string> tries{shape.Table};
      // An unquoted name may be stored folded by the engine: Orders is tried as Orders, orders,
      // then ORDERS, and the first spelling with a hit ends the search. A quoted name is tried
      // only as written.
      if (!shape.TableQuoted) tries.insert(tries.end(), {LowerCase(shape.Table), UpperCase(shape.Table)});
      for (const auto& name : tries) {
        found = CatalogRows(conn, "Tables", shape.Schema, name, {"TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"});
        if (!found.empty()) break;
      }
      if (found.size() > 1) {
        // The same name in several schemas: the session's own schema decides.
        std::string current;
        const std::string& ask = features.CurrentSchemaQuery;
        if (!ask.empty()) {
          TUniQuery q(&conn);
          q.SetSQL(ask);
          q.Open();
          current = q.Eof() ? "" : q.Fields(0).AsString();
        }
        std::erase_if(found, [&](const auto& row) { return row[0] != current; });
      }
      if (found.size() != 1) {
        t.ReadOnlyReason = found.empty()
                               ? fmt::format("The table {} was not found in the catalog.", shape.Table)
                               : fmt::format("The name {} is a table in several schemas.", shape.Table);
      } else {
        t.TableSchema = found[0][0];
        t.TableName = found[0][1];
        isView = UpperCase(found[0][2]) == "VIEW";
      }
    } catch (const EDatabaseError& e) {
      t.ReadOnlyReason = "The table's columns could not be read from the catalog: " + std::string(e.what());
    }
  }
  if (t.ReadOnlyReason.empty()) {
    try {
      for (const auto& row : CatalogRows(conn, "Columns", t.TableSchema, t.TableName, {"COLUMN_NAME", "NULLABLE"})) {
        catalogNames.push_back(row[0]);
        // Only a plain "0" counts as NOT NULL. An unknown answer makes the column nullable and so
        // keeps it out of a unique key.
        nullable.push_back(row[1] != "0");
      }
      // Which table column each result column shows.
      for (size_t k = 0; k < shape.Items.size() && t.ReadOnlyReason.empty(); ++k) {
        const TSelectItem& item = shape.Items[k];
        if (item.Star) {
          // A star stands for all the table's columns in catalog order, so `select *, name` over
          // id and name gives id, name, name.
          t.ColumnNames.insert(t.ColumnNames.end(), catalogNames.begin(), catalogNames.end());
          continue;
        }
        const std::string* name = MatchName(catalogNames, item.Column, item.ColumnQuoted);
        if (!name) t.ReadOnlyReason = fmt::format("Column {} ({}) is not a column of the table {}.", k + 1, item.Column, t.TableName);
        else t.ColumnNames.push_back(*name);
      }
      // The key: primary key; else a unique key of NOT NULL columns; else SQLite's rowid.
      if (t.ReadOnlyReason.empty()) {
        for (const auto& row : CatalogRows(conn, "SpecialColumns", t.TableSchema, t.TableName, {"COLUMN_NAME"}))
          t.Key.push_back({row[0], ftUnknown});
        if (t.Key.empty()) {
          auto indexes = CatalogRows(conn, "Indexes", t.TableSchema, t.TableName, {"INDEX_NAME", "UNIQUE"});
          auto indexColumns = CatalogRows(conn, "IndexColumns", t.TableSchema, t.TableName, {"INDEX_NAME", "COLUMN_NAME"});
          for (const auto& index : indexes) {
            if (index[1] != "1") continue;
            std::vector<TKeyColumn> candidate;
            bool allNotNull = true;
            for (const auto& ic : indexColumns) {
              if (ic[0] != index[0]) continue;
              // Both names come from the catalog, so the match is exact. An index entry that is no
              // table column gets the position past the end and rules the index out, as a nullable
              // column does: rows with NULL there may repeat despite the index.
              const std::string* name = MatchName(catalogNames, ic[1], true);
              const size_t at = name ? static_cast<size_t>(name - catalogNames.data()) : nullable.size();
              if (at >= nullable.size() || nullable[at]) allNotNull = false;
              candidate.push_back({ic[1], ftUnknown});
            }
            // The first unique index that qualifies wins. One without listed columns is passed
            // over, because an empty key would find no particular row.
            if (allNotNull && !candidate.empty()) { t.Key = std::move(candidate); break; }
          }
        }
        // A view's rowid reads NULL: it finds no row.
        if (t.Key.empty() && features.RowidKey && !isView) {
          try {
            TUniQuery probe(&conn);
            // The condition is false for every row, so this only tests that the engine accepts the
            // name rowid, without reading data.
            probe.SetSQL("select rowid from " + shape.TableText + " where 1 = 0");
            probe.Open();
            t.KeyIsRowid = true;
            t.Key.push_back({"rowid", ftLargeint});
          } catch (const EDatabaseError&) {
            // a view or a table WITHOUT ROWID: no key
          }
        }
        if (t.Key.empty() && isView)
          t.ReadOnlyReason = fmt::format("{} is a view without a key: its rows cannot be written back.", t.TableName);
        else if (t.Key.empty())
          t.ReadOnlyReason = fmt::format("The table {} has no primary key and no unique key whose columns are all NOT NULL.", t.TableName);
      }
    } catch (const EDatabaseError& e) {
      t.ReadOnlyReason = "The table's columns could not be read from the catalog: " + std::string(e.what());
    }
  }
  if (!t.ReadOnlyReason.empty()) {
    // A later stage can fail after an earlier one filled these: an unknown third column, for
    // instance, leaves two names behind.
    t.Key.clear();
    t.KeyIsRowid = false;
    t.ColumnNames.clear();
  }
  return t;
}
