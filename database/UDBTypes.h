#pragma once
// The database type names and the small routines that go with them: the store key
// of a type, the display text of a connection, numeric field types and their
// display formats, and the reconnect that DBF connections need after a script.

#include <optional>
#include <string>

#include "core/UException.h"
#include "core/UTypes.h"
#include "database/dac/UUniDAC.h"

// The twelve type names. Factories compare them exactly; the proxies without regard
// to case.
inline constexpr const char* DBTYPE_ACCESS = "Access";
inline constexpr const char* DBTYPE_DB2 = "DB2";
inline constexpr const char* DBTYPE_INTERBASE = "InterBase";
inline constexpr const char* DBTYPE_DBF = "DBF";
inline constexpr const char* DBTYPE_MSSQL = "SQL Server";
inline constexpr const char* DBTYPE_AZURE = "Azure SQL";
inline constexpr const char* DBTYPE_MYSQL = "MySQL";
inline constexpr const char* DBTYPE_ODBC = "ODBC";
inline constexpr const char* DBTYPE_ORACLE = "Oracle";
inline constexpr const char* DBTYPE_POSTGRES = "PostgreSQL";
inline constexpr const char* DBTYPE_SQLITE = "SQLite";
inline constexpr const char* DBTYPE_REDSHIFT = "Redshift";

// All twelve, in the order of the fixed list.
const TStringList& AllDBTypeNames();
// The ten that can be logged on to, in the order the database proxy holds them.
const TStringList& LogonDBTypeNames();

// Raised when a type name names no database type the caller can serve.
class EUnknownDBType : public Exception {
public:
  explicit EUnknownDBType(const std::string& typeName)
      : Exception("Unknown database type: \"" + typeName + "\""), TypeName(typeName) {}
  std::string TypeName;
};

// Index of `name` in `names`, compared without regard to case; -1 when absent.
int IndexOfTextNoCase(const TStringList& names, const std::string& name);

// The short word under which logons of a database kind are stored ("Postgres",
// "MsSql", ...); a name without a known fragment comes back unchanged.
std::string StoreKeyOf(const std::string& typeName);

// "user@server:port:database", each part only when set, without a trailing ":".
std::string FormatConnectionText(const TUniConnection& connection);

bool IsNumericFieldType(TFieldType type);

// The display format a numeric field of the query window gets: "#0" for the integer
// types, "#0." plus 14 "#" for floats, "#0." plus one "#" per digit of a BCD field's
// size; nullopt for a field that keeps its own format.
std::optional<std::string> NumericDisplayFormat(TFieldType type, int size);

// Closes and reopens a connection whose provider is exactly "DBF", so the next
// statements see files a script changed; any other connection is left alone.
void RefreshDBFConnection(TUniConnection& connection);
