/*
 * Maps a month word to its number in two steps: a local short name in the word is replaced by the
 * English one, then the start of the word is compared with the English names.
 */
#include "engine/UDateLocaleTranslator.h"

#include <langinfo.h>
#include <locale.h>

#include "core/UStrUtils.h"

TDateLocaleTranslator::TDateLocaleTranslator() {
  locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  for (int i = 0; i < 12; ++i) {
    const char* name = loc ? nl_langinfo_l(static_cast<nl_item>(ABMON_1 + i), loc) : nullptr;
    // An empty entry keeps the list at twelve and is skipped in translation.
    LocalMonthNames.push_back(name ? name : "");
  }
  if (loc) freelocale(loc);
}

TDateLocaleTranslator::TDateLocaleTranslator(const TStringList& localMonthNames) : LocalMonthNames(localMonthNames) {
  // The loops index twelve entries, so a shorter list is padded with empty names.
  LocalMonthNames.resize(12);
}

std::string TDateLocaleTranslator::TranslateMonthNames(const std::string& text) const {
  std::string s = text;
  for (size_t i = 0; i < 12; ++i) {
    const std::string& local = LocalMonthNames[i];
    if (local.empty()) continue;
    auto p = s.find(local);
    if (p != std::string::npos) s.replace(p, local.size(), EnglishMonthNames[i]);
  }
  return s;
}

std::string TDateLocaleTranslator::MonthNumber(const std::string& word) const {
  std::string w = TranslateMonthNames(word);
  std::string lower = LowerCase(w);
  for (size_t i = 0; i < 12; ++i)
    if (lower.compare(0, EnglishMonthNames[i].size(), EnglishMonthNames[i]) == 0) return std::to_string(i + 1);
  return w;
}
