#include "database/types/dbf/UDBFDBHelper.h"

#include "core/UStrUtils.h"
#include "database/UNameText.h"

std::string TDBFDBHelper::QuoteName(const std::string& name) const {
  // DBF tables are read through SQLite, whose brackets cannot escape "]": such a name
  // gets double quotes instead.
  if (vkdb::IsEnclosed(name, '[', ']') || vkdb::IsEnclosed(name, '"', '"')) return name;
  if (vkdb::Contains(name, "]")) return vkdb::EncloseEscaped(name, '"', '"');
  return "[" + name + "]";
}

std::string TDBFDBHelper::QualifyName(const std::string&, const std::string& name) const {
  return QuoteName(Trim(name));
}

bool TDBFDBHelper::CanCountRecords(TUniConnection*, const std::string& query) const {
  return !vkdb::Contains(LowerCase(query), "where ");
}
