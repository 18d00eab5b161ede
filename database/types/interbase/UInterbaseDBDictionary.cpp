#include "database/types/interbase/UInterbaseDBDictionary.h"

#include "database/types/interbase/UInterbaseDBHelper.h"

TInterbaseDBDictionary::TInterbaseDBDictionary() : TUniDBDictionary(std::make_unique<TInterbaseDBHelper>()) {}

std::string TInterbaseDBDictionary::MetaDataName(const std::string& name) {
  return name.empty() ? name : QuoteName(name);
}

TStringList TInterbaseDBDictionary::GetSchemas() { return {}; }

std::string TInterbaseDBDictionary::GetDefaultSchema() { return Conn().Database; }
