#pragma once
// The database type names and the small routines that go with them: the store key
// of a type, the display text of a connection, numeric field types and their
// display formats, and the reconnect that DBF connections need after a script.

#include <optional>
#include <string>

#include "core/UException.h"
#include "core/UTypes.h"
#include "database/dac/UUniDAC.h"

// The names of the registry (UDBTypeRegistry), in its order: all of them, and those that
// can be logged on to, in the order the database proxy holds them.
const TStringList& AllDBTypeNames();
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
// "MsSql", ...): the store key of the first type whose fragment the name holds (any
// case), else that of the type so named; any other name comes back unchanged.
std::string StoreKeyOf(const std::string& typeName);

// "user@server:port:database", each part only when set, without a trailing ":".
std::string FormatConnectionText(const TUniConnection& connection);
std::string FormatConnectionText(const std::string& user, const std::string& server, int port,
                                 const std::string& database);

bool IsNumericFieldType(TFieldType type);

// The display format a numeric field of the query window gets: "#0" for the integer
// types, "#0." plus 14 "#" for floats, "#0." plus one "#" per digit of a BCD field's
// size; nullopt for a field that keeps its own format.
std::optional<std::string> NumericDisplayFormat(TFieldType type, int size);

// Closes and reopens a connection whose provider (compared exactly) is a type that
// sees files a script changed only then (DBF); any other connection is left alone.
void RefreshDBFConnection(TUniConnection& connection);
