/*
 * Derives type names and store keys from the registry, and turns connections and numeric fields
 * into display text. The two name lists are built on first use and then shared for the life of the
 * process; the other routines keep no state of their own.
 */
#include "database/UDBTypes.h"

#include "core/UStrUtils.h"
#include "database/UDBTypeRegistry.h"

const TStringList& AllDBTypeNames() {
  static const TStringList names = [] {
    TStringList list;
    for (const TDBTypeEntry* entry : DBTypeRegistry()) list.emplace_back(entry->TypeName);
    return list;
  }();
  return names;
}

const TStringList& LogonDBTypeNames() {
  static const TStringList names = [] {
    TStringList list;
    for (const TDBTypeEntry* entry : DBTypeRegistry())
      if (entry->MakeLogonOption) list.emplace_back(entry->TypeName);
    return list;
  }();
  return names;
}

int IndexOfTextNoCase(const TStringList& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (SameText(names[i], name)) return static_cast<int>(i);
  return -1;
}

std::string StoreKeyOf(const std::string& typeName) {
  const std::string lower = LowerCase(typeName);
  // Fragments are tried over the whole registry before the exact name, so a name that holds one
  // gets that entry's key even if another entry bears the name. Only the type name is lowered
  // here, so a fragment has to be lower case to match.
  for (const TDBTypeEntry* entry : DBTypeRegistry())
    if (*entry->StoreKeyFragment && lower.find(entry->StoreKeyFragment) != std::string::npos)
      return entry->StoreKey;
  const TDBTypeEntry* entry = FindDBType(typeName);
  return entry ? entry->StoreKey : typeName;
}

std::string FormatConnectionText(const TUniConnection& connection) {
  return FormatConnectionText(connection.Username, connection.Server, connection.Port, connection.Database);
}

std::string FormatConnectionText(const std::string& user, const std::string& server, int port,
                                 const std::string& database) {
  std::string text;
  if (!user.empty()) text += user + "@";
  if (!server.empty()) text += server + ":";
  if (port > 0) text += std::to_string(port) + ":";
  if (!database.empty()) text += database;
  // Drops the separator left when a later part is missing: server "db1" with port 5432 and no
  // database gives "db1:5432:", then "db1:5432". A user alone keeps its "@".
  if (!text.empty() && text.back() == ':') text.pop_back();
  return text;
}

bool IsNumericFieldType(TFieldType type) {
  switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency:
    case ftBCD: case ftAutoInc: case ftLargeint:
      return true;
    default:
      return false;
  }
}

std::optional<std::string> NumericDisplayFormat(TFieldType type, int size) {
  switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
      return std::string("#0");
    case ftFloat:
      return "#0." + std::string(14, '#');
    case ftBCD:
      // A negative size counts as 0, since the cast to size_t would turn it into a huge length.
      // Size 2 gives "#0.##", size 0 gives "#0.".
      return "#0." + std::string(static_cast<size_t>(std::max(size, 0)), '#');
    // ftCurrency and ftLargeint also end here, although IsNumericFieldType counts them as numeric.
    default:
      return std::nullopt;
  }
}

void RefreshDBFConnection(TUniConnection& connection) {
  const TDBTypeEntry* entry = FindDBType(connection.ProviderName);
  if (!entry || !entry->ReopenAfterScript) return;
  connection.Close();
  connection.Open();
}
