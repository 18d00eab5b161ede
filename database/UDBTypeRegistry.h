#pragma once
// The one registry of database types. Each folder database/types/<type>/ defines the entry
// of its type (U<Type>DBType.cpp); UDBTypeRegistry.cpp lists them. The factories, the type
// lists and the LOB object factories read the registry and nothing else.

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class TDBDictionary;
class TDBHelper;
class TDBLogonOption;
class TTableCreator;
class TUniConnection;

// Which LOB importer the engine makes for a type.
enum class TLobImporterKind {
  Plain,
  // Switches identity insert on for the import and off afterwards (SQL Server).
  IdentityInsert,
};

// One database type. Every text is compared exactly. A maker left null means the type has
// no object of that kind.
struct TDBTypeEntry {
  const char* TypeName;
  // The provider its connections use ("Azure SQL" uses "SQL Server").
  const char* ProviderName;
  // The word under which its logons are stored (ini section, file-name prefix).
  const char* StoreKey;
  // Any type name that holds this text, in any case, is stored under StoreKey; "" for none.
  const char* StoreKeyFragment;
  std::unique_ptr<TDBHelper> (*MakeDialect)();
  // The dictionary of connections whose provider name is TypeName.
  std::unique_ptr<TDBDictionary> (*MakeDictionary)();
  // Only a type with a logon option can be logged on to.
  std::unique_ptr<TDBLogonOption> (*MakeLogonOption)();
  std::unique_ptr<TTableCreator> (*MakeTableCreator)();
  TLobImporterKind LobImporter;
  // Its provider sees files a script changed only after the connection is reopened.
  bool ReopenAfterScript;
};

// A maker for an entry: New<TDBHelper, TPostgresDBHelper>.
template <class Base, class T>
std::unique_ptr<Base> New() {
  return std::make_unique<T>();
}

// The entry of a type that is a dialect only and cannot be logged on to; its name is also
// its provider name and store key.
constexpr TDBTypeEntry DialectOnlyType(const char* name, std::unique_ptr<TDBHelper> (*makeDialect)()) {
  return TDBTypeEntry{
      .TypeName = name,
      .ProviderName = name,
      .StoreKey = name,
      .StoreKeyFragment = "",
      .MakeDialect = makeDialect,
      .MakeDictionary = nullptr,
      .MakeLogonOption = nullptr,
      .MakeTableCreator = nullptr,
      .LobImporter = TLobImporterKind::Plain,
      .ReopenAfterScript = false,
  };
}

// Every entry, in the order of the logon list; the types that cannot be logged on last.
const std::vector<const TDBTypeEntry*>& DBTypeRegistry();
// The entry of that type name, compared exactly; none for any other name.
const TDBTypeEntry* FindDBType(const std::string& typeName);

// What the entry of the type name makes with `maker` (&TDBTypeEntry::MakeDialect, ...);
// none for a name without an entry or a type without that maker.
template <class T>
std::unique_ptr<T> MakeFor(const std::string& typeName, std::unique_ptr<T> (*TDBTypeEntry::*maker)()) {
  const TDBTypeEntry* entry = FindDBType(typeName);
  return entry && entry->*maker ? (entry->*maker)() : nullptr;
}

// A connection without login prompt with the provider of the type; a name without an
// entry becomes the provider name itself.
std::unique_ptr<TUniConnection> MakeConnectionFor(const std::string& typeName);

// Makers a higher layer keeps for the registered types (the desktop's logon and table
// dialogs), so this layer needs none of their classes. Every name must be a registered
// type name; a name that is not is a programming error and throws std::logic_error.
template <class TMakers>
class TDBTypeExtension {
public:
  TDBTypeExtension(std::initializer_list<std::pair<const char*, TMakers>> rows) {
    for (const auto& [name, makers] : rows) {
      const TDBTypeEntry* entry = FindDBType(name);
      if (!entry) throw std::logic_error(std::string("Not a registered database type: ") + name);
      rows_.emplace_back(entry, makers);
    }
  }
  // The makers of that type name (compared exactly); none for a type without.
  const TMakers* Find(const std::string& typeName) const {
    const TDBTypeEntry* entry = FindDBType(typeName);
    for (const auto& [e, makers] : rows_)
      if (e == entry) return &makers;
    return nullptr;
  }
  // Every row in the order it was given.
  const std::vector<std::pair<const TDBTypeEntry*, TMakers>>& Rows() const { return rows_; }

private:
  std::vector<std::pair<const TDBTypeEntry*, TMakers>> rows_;
};
