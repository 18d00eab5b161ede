/*
 * Sets the SQL rules for DBF tables as overrides of the generic dialect. Quoting, qualifying and
 * the count test work on the names and query text passed in, while the other answers are
 * constants.
 */
#pragma once
#include "database/UDBHelper.h"

class TDBFDBHelper : public TDBHelper {
public:
  const char* ClassName() const override { return "TDBFDBHelper"; }
  std::string QuoteName(const std::string& name) const override;
  // A DBF table is a file of the folder: the schema is ignored.
  std::string QualifyName(const std::string& schema, const std::string& name) const override;
  bool NeedsStringToDateFunction() const override { return false; }
  std::string GetBlobTypeNames() const override { return "General"; }
  std::string GetClobTypeNames() const override { return "Memo"; }
  std::string GetDefaultClause(const TFieldInfo&) const override { return {}; }
  bool CanEditTableStruct() const override { return false; }
  bool CanRenameTable() const override { return false; }
  // Refuses a query whose lowercased text contains "where ", so "select * from t WHERE a=1" is not
  // counted; the connection plays no part.
  bool CanCountRecords(TUniConnection* connection, const std::string& query) const override;
};
