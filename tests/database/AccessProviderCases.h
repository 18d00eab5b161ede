#pragma once
// The providers the shared data-access tests run on: one row per provider that can run
// here. A row names the provider, fills a connection's logon, and gives the few DDL
// snippets that differ between engines. Add a row in AccessProviderCases.cpp.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "database/dac/UUniDAC.h"

struct TAccessProviderCase {
  std::string Name;          // test parameter name: letters, digits and "_"
  const char* ServiceVar;    // service setting the provider needs (VK_REQUIRE_SERVICE), or nullptr
  // Sets ProviderName, logon and options; `scratch` is a fresh folder for file databases.
  std::function<void(TUniConnection&, const std::string& scratch)> Configure;
  std::string BlobType;      // a binary large-object column: "BLOB", "BYTEA", "LONGBLOB", ...
  std::string ClobType;      // a text large-object column: "TEXT", "BLOB SUB_TYPE TEXT", ...
  // Spoils a configured logon (wrong password or database path); the connect must then
  // fail with a message containing SpoiledMessage.
  std::function<void(TUniConnection&)> Spoil;
  std::string SpoiledMessage;
};

const std::vector<TAccessProviderCase>& AccessProviderCases();

inline void PrintTo(const TAccessProviderCase& c, std::ostream* out) { *out << c.Name; }
