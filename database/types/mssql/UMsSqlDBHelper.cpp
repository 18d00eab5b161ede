/*
 * Writes the SQL in which SQL Server departs from the generic dialect: bracketed names, upserts,
 * typed parameters, TOP limits, sp_rename and ALTER TABLE. The methods return text and run
 * nothing. Apart from the new names given to sp_rename, identifiers in the rename, alter and drop
 * statements are used as the caller quoted them.
 */
#include "database/types/mssql/UMsSqlDBHelper.h"

#include <fmt/format.h>

#include "core/UStrUtils.h"
#include "database/UNameText.h"

using namespace vkdb;

namespace {

// A name as the text of an N'...' literal.
std::string Literal(const std::string& text) { return "N'" + ReplaceAll(text, "'", "''") + "'"; }

// sp_rename takes the new name as it is to be stored: the brackets or double quotes a
// caller put round it would become part of the name.
std::string Unquoted(const std::string& name) {
  for (const char* pair : {"[]", "\"\""}) {
    const char open = pair[0], close = pair[1];
    // Only a name enclosed in a matching pair is changed; a plain name is returned as it is.
    if (!IsEnclosed(name, open, close)) continue;
    const std::string close2(2, close);
    // Undoes the doubling of the closing character inside quotes: [a]]b] becomes a]b.
    return ReplaceAll(name.substr(1, name.size() - 2), close2, std::string(1, close));
  }
  return name;
}

}  // namespace

std::string TMsSqlDBHelper::QuoteName(const std::string& name) const {
  return QuotePair(name, '[', ']');
}

std::string TMsSqlDBHelper::GetUpsertSQL(const std::string& schema, const std::string& table,
                                         const std::string& keyColumn, const TStringList& columns,
                                         const TStringList& values) const {
  TUpsertParts p = BuildUpsertParts(schema, table, keyColumn, columns, values, false);
  // The same key condition decides between the branches and selects the row to update, so a key
  // that is already present leads to the update.
  return "if not exists (select 1 from " + p.Table + " where " + p.KeyCondition + ")\r\n\t" +
         "insert into " + p.Table + " (" + p.Columns + ") values (" + p.Values + ")\r\n" +
         "else\r\n\t" + "update " + p.Table + " set " + p.Assignments + " where " + p.KeyCondition;
}

std::string TMsSqlDBHelper::GetParamExpression(const std::string& name,
                                               const std::string& typeName) const {
  // Gives the parameter an explicit type: name "id" and type "int" make "convert(int,:id)".
  return "convert(" + typeName + ",:" + name + ")";
}

std::string TMsSqlDBHelper::LimitRows(const std::string& query, int rowCount,
                                      TUniConnection*) const {
  return LimitWithTop(query, rowCount);
}

std::string TMsSqlDBHelper::GetRenameTableSQL(const std::string& oldName,
                                              const std::string& newName) const {
  // Renaming [dbo].[a] to [b] gives EXEC sp_rename N'[dbo].[a]', N'b';
  return fmt::format("EXEC sp_rename {}, {};", Literal(oldName), Literal(Unquoted(newName)));
}

std::string TMsSqlDBHelper::GetRenameColumnSQL(const std::string& table, const std::string& oldName,
                                               const std::string& newName) const {
  return fmt::format("EXEC sp_rename {}, {}, 'COLUMN';", Literal(table + "." + oldName),
                     Literal(Unquoted(newName)));
}

std::string TMsSqlDBHelper::GetAlterColumnSQL(const std::string& table, const TFieldInfo&,
                                              const TFieldInfo& newField) const {
  // Nullability is always spelled out, because SQL Server does not keep NOT NULL when ALTER COLUMN
  // omits it. The old field is ignored, so a statement results even if nothing changed.
  return fmt::format("ALTER TABLE {} ALTER COLUMN {} {} {};", table, newField.Name,
                     newField.FieldType, newField.NotNull ? "NOT NULL" : "NULL");
}

std::string TMsSqlDBHelper::GetDropIndexSQL(const std::string& table,
                                            const std::string& indexName) const {
  // Index names are unique only within their table in SQL Server, hence the table in front.
  return fmt::format("DROP INDEX {}.{};", table, indexName);
}
