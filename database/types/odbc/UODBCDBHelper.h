/*
 * Dialect for ODBC sources, which uses no string-to-date function, reports table structures as not
 * editable and otherwise relies on TDBHelper.
 */
#pragma once
#include "database/UDBHelper.h"

class TODBCDBHelper : public TDBHelper {
public:
  const char* ClassName() const override { return "TODBCDBHelper"; }
  bool NeedsStringToDateFunction() const override { return false; }
  std::string GetDefaultClause(const TFieldInfo& field) const override;
  bool CanEditTableStruct() const override { return false; }
};
