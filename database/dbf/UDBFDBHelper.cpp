/*
 * Puts DBF names in square brackets and tells from a plain text search of the query whether its
 * records can be counted.
 */
#include "database/dbf/UDBFDBHelper.h"

#include "database/UNameText.h"

std::string TDBFDBHelper::QuoteName(const std::string& name) const {
  return QuotePair(name, '[', ']');
}

std::string TDBFDBHelper::QualifyName(const std::string&, const std::string& name) const {
  return QuoteName(vkdb::Trim(name));
}

bool TDBFDBHelper::CanCountRecords(TUniConnection*, const std::string& query) const {
  return !vkdb::Contains(vkdb::LowerAscii(query), "where ");
}
