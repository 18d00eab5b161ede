#pragma once
// Oracle: table structure from the ALL_ and USER_ catalog views.

#include "database/UUniDBDictionary.h"

class TOracleDBDictionary : public TUniDBDictionary {
public:
  TOracleDBDictionary();
  TStringList GetSchemas() override;
  // The session's current schema; empty when it cannot be read.
  std::string GetDefaultSchema() override;
  TExactNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) override;
  std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema,
                                           const std::string& table) override;
};

// A name as the catalog stores it: trimmed, and for a double-quoted name the text
// inside the quotes with each doubled quote read as one.
std::string UnquoteOracleName(const std::string& name);
