/*
 * Names the layout of a date text by running it through an ordered list of regular expressions.
 * The constructor expands each template of kRows, swapping its {{...}} parts for the texts in
 * kElements and noting what each capture group holds. DetectFormat cleans the sample with
 * PrepareText and returns the name of the first pattern that matches. FindFormat goes back from
 * such a name to its pattern, whose Elements tell the parser how to read the groups. The methods
 * leave the list as the constructor built it, so its order stays that of the table.
 */
#include "engine/UDateFormatDetector.h"

#include <stdexcept>
#include <utility>

#include "core/UStrUtils.h"

namespace {

// One named building block of a template. Groups needs one entry for each capture group in Text,
// in the same order, because the parser takes a differing count for a failed match. So TZ, with an
// hour and a minute group, lists None twice, and SP, which captures nothing, has an empty list.
struct TElementText {
  const char* Name;
  const char* Text;
  std::vector<TDateElement> Groups;
};

using E = TDateElement;

// The building blocks of the expressions. F2 has the text of Y2 but holds a fraction.
const TElementText kElements[] = {
    {"Y4", R"((\d{4}))", {E::Year4}},
    {"Y2", R"((\d{2}))", {E::Year2}},
    {"M", R"((1[0-2]|0?[1-9]))", {E::Month}},
    {"M2", R"((1[0-2]|0[1-9]))", {E::Month}},
    {"MW", R"(([^\d\s\-\\]*))", {E::MonthWord}},
    {"D", R"(([1|2][0-9]|3[0-1]|0?[1-9]))", {E::Day}},
    {"D2", R"(([1|2][0-9]|3[0-1]|0[1-9]))", {E::Day}},
    {"H", R"((2[0-4]|1[0-9]|0?[0-9]))", {E::Hour}},
    {"N", R"(([0-5]?[0-9]))", {E::Minute}},
    {"S", R"((0?[0-9]|[1-5][0-9]))", {E::Second}},
    {"F1", R"((\d))", {E::Fraction}},
    {"F2", R"((\d{2}))", {E::Fraction}},
    {"F3", R"((\d{3}))", {E::Fraction}},
    {"F6", R"((\d{6}))", {E::Fraction}},
    {"F7", R"((\d{7}))", {E::Fraction}},
    {"F9", R"((\d{9}))", {E::Fraction}},
    {"C", R"((19|20))", {E::Century}},
    {"AP", R"(([^\d\s]*))", {E::AmPm}},
    {"TZ", R"([+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?)", {E::None, E::None}},
    {"DY", R"(\w{3})", {}},
    {"SP", R"(\s+)", {}},
    {"X5", R"((\d{1,5}))", {E::None}},
    {"XD", R"((\d*))", {E::None}},
};

// A layout as a regular expression with {{...}} placeholders, and the name it is reported under.
// The name is also the key FindFormat searches by, so it has to be unique in the table, and the
// parser compares a few of them literally ("ISODate" and the Excel ones).
struct TRow {
  const char* Template;
  const char* Name;
};

// Order decides between overlapping rows: 03/04/2021 is mm/dd/yyyy, 13/04/2021 dd/mm/yyyy.
const TRow kRows[] = {
    {R"(^ISODATE)", "ISODate"},
    {R"(^{{M}}/{{D}}/{{Y4}}$)", "mm/dd/yyyy"},
    {R"(^{{Y4}}\.{{M}}\.{{D}}$)", "yyyy.mm.dd"},
    {R"(^{{D}}/{{M}}/{{Y4}}$)", "dd/mm/yyyy"},
    {R"(^{{D}}\.{{M}}\.{{Y4}}$)", "dd.mm.yyyy"},
    {R"(^{{D}}-{{M}}-{{Y4}}$)", "dd-mm-yyyy"},
    {R"(^{{D}}{{SP}}{{MW}}{{SP}}{{Y4}}$)", "dd mon yyyy"},
    {R"(^{{D}}-{{MW}}-{{Y4}}$)", "dd-mon-yyyy"},
    {R"(^{{MW}}{{SP}}{{D}},{{SP}}{{Y4}}$)", "mon dd, yyyy"},
    {R"(^{{M}}-{{D}}-{{Y4}}$)", "mm-dd-yyyy"},
    {R"(^{{Y4}}/{{M}}/{{D}}$)", "yyyy/mm/dd"},
    {R"(^{{C}}{{Y2}}{{M2}}{{D2}}$)", "yyyymmdd"},
    {R"(^{{M}}/{{D}}/{{Y2}}$)", "mm/dd/yy"},
    {R"(^{{Y2}}\.{{M}}\.{{D}}$)", "yy.mm.dd"},
    {R"(^{{D}}/{{M}}/{{Y2}}$)", "dd/mm/yy"},
    {R"(^{{D}}\.{{M}}\.{{Y2}}$)", "dd.mm.yy"},
    {R"(^{{D}}-{{M}}-{{Y2}}$)", "dd-mm-yy"},
    {R"(^{{D}}{{SP}}{{MW}}{{SP}}{{Y2}}$)", "dd mon yy"},
    {R"(^{{MW}}{{SP}}{{D}},{{SP}}{{Y2}}$)", "mon dd, yy"},
    {R"(^{{M}}-{{D}}-{{Y2}}$)", "mm-dd-yy"},
    {R"(^{{Y2}}/{{M}}/{{D}}$)", "yy/mm/dd"},
    {R"(^{{Y2}}{{M2}}{{D2}}$)", "yymmdd"},
    {R"(^{{Y4}}-{{M}}-{{D}}$)", "yyyy-mm-dd"},
    {R"(^{{D}}-{{MW}}-{{Y2}}$)", "dd-mon-yy"},
    {R"(^{{DY}},{{SP}}{{D}}{{SP}}{{MW}}{{SP}}{{Y4}}$)", "dy, dd mon yyyy"},
    {R"(^{{D}}\.{{M}}\.{{Y4}}\.$)", "dd.mm.yyyy."},
    {R"(^{{Y4}}:{{M}}:{{D}}$)", "yyyy:mm:dd"},
    {R"(^{{C}}{{Y2}}{{M2}}$)", "yyyymm"},
    {R"(^{{Y4}}-{{M2}}$)", "yyyy-mm"},
    {R"(^{{H}}:{{N}}:{{S}}$)", "hh24:mi:ss"},
    {R"(^{{H}}:{{N}}:{{S}}{{F3}}$)", "hh24:mi:ssfff"},
    {R"(^{{Y4}}{{M2}}{{D2}}{{H}}{{N}}$)", "yyyymmddhh24mi"},
    {R"(^{{Y4}}{{M2}}{{D2}}{{H}}{{N}}{{S}}$)", "yyyymmddhh24miss"},
    {R"(^{{Y4}}-{{M}}-{{D}}{{SP}}{{H}}:{{N}}:{{S}}$)", "yyyy-mm-dd hh24:mi:ss"},
    {R"(^{{Y4}}-{{M}}-{{D}}{{SP}}{{H}}:{{N}}$)", "yyyy-mm-dd hh24:mi"},
    {R"(^{{Y4}}{{M2}}{{D2}}{{SP}}{{H}}:{{N}}:{{S}}$)", "yyyymmdd hh24:mi:ss"},
    {R"(^{{Y4}}{{SP}}{{M}}{{SP}}{{D}}{{SP}}{{H}}:{{N}}:{{S}}$)", "yyyy mm dd hh24:mi:ss"},
    {R"(^{{D}}/{{M}}/{{Y4}}{{SP}}{{H}}:{{N}}:{{S}}$)", "dd/mm/yyyy hh24:mi:ss"},
    {R"(^{{M}}\.{{D}}\.{{Y4}}{{SP}}{{H}}\.{{N}}\.{{S}}$)", "mm.dd.yyyy hh24.mi.ss"},
    {R"(^{{Y4}}/{{M}}/{{D}}{{SP}}{{H}}:{{N}}$)", "yyyy/mm/dd hh24:mi"},
    {R"(^{{D}}/{{M}}/{{Y4}}{{SP}}{{H}}:{{N}}$)", "dd/mm/yyyy hh24:mi"},
    {R"(^{{Y4}}-{{M}}-{{D}}T{{H}}:{{N}}:{{S}}$)", "yyyy-mm-ddThh24:mi:ss"},
    {R"(^{{D}}\.{{M}}\.{{Y4}}\.{{SP}}{{H}}:{{N}}:{{S}}$)", "dd.mm.yyyy. hh24:mi:ss"},
    {R"(^{{D}}\.{{M}}\.{{Y4}}{{SP}}{{H}}:{{N}}:{{S}}$)", "dd.mm.yyyy hh24:mi:ss"},
    {R"(^{{Y4}}/{{M}}/{{D}}{{SP}}{{H}}:{{N}}:{{S}}$)", "yyyy/mm/dd hh24:mi:ss"},
    {R"(^{{M}}/{{D}}/{{Y2}}{{SP}}{{H}}:{{N}}:{{S}}$)", "mm/dd/yy hh24:mi:ss"},
    {R"(^{{Y2}}-{{M}}-{{D}}{{SP}}{{H}}:{{N}}$)", "dd-mm-yy hh24:mi"},
    {R"(^{{D}}/{{M}}/{{Y4}}{{SP}}{{H}}\.{{N}}$)", "dd/mm/yyyy hh24.mi"},
    {R"(^{{Y4}}_{{M}}_{{D}}_{{H}}:{{N}}:{{S}}$)", "yyyy_mm_dd_hh24:mi:ss"},
    {R"(^{{Y4}}_{{M}}_{{D}}{{SP}}{{H}}:{{N}}:{{S}}$)", "yyyy_mm_dd hh24:mi:ss"},
    {R"(^{{Y4}}_{{M}}_{{D}}{{SP}}{{H}}_{{N}}_{{S}}$)", "yyyy_mm_dd hh24_mi_ss"},
    {R"(^{{Y4}}:{{M}}:{{D}}{{SP}}{{H}}:{{N}}:{{S}}$)", "yyyy:mm:dd hh24:mi:ss"},
    {R"(^{{Y4}}-{{M}}-{{D}}{{SP}}{{H}}:{{N}}:{{S}}\.{{F1}}$)", "yyyy-mm-dd hh24:mi:ss.f"},
    {R"(^{{Y4}}-{{M}}-{{D}}{{SP}}{{H}}:{{N}}:{{S}}\.{{F2}}$)", "yyyy-mm-dd hh24:mi:ss.ff"},
    {R"(^{{D}}{{SP}}{{MW}}{{SP}}{{Y4}}{{SP}}{{H}}:{{N}}:{{S}}:{{F3}}$)", "dd mon yyyy hh24:mi:ss:fff"},
    {R"(^{{H}}:{{N}}:{{S}}:{{F3}}$)", "hh24:mi:ss:fff"},
    {R"(^{{Y4}}-{{M}}-{{D}}{{SP}}{{H}}:{{N}}:{{S}}\.{{F3}}$)", "yyyy-mm-dd hh24:mi:ss.fff"},
    {R"(^{{Y4}}-{{M}}-{{D}}T{{H}}:{{N}}:{{S}}\.{{F3}}$)", "yyyy-mm-ddThh24:mi:ss.fff"},
    {R"(^{{Y4}}\.{{M}}\.{{D}}{{SP}}{{H}}:{{N}}:{{S}}\.{{F3}}$)", "yyyy.mm.dd hh24:mi:ss.fff"},
    {R"(^{{Y4}}{{M}}{{D}}{{SP}}{{H}}:{{N}}:{{S}}\.{{F3}}$)", "yyyymmdd hh24:mi:ss.fff"},
    {R"(^{{Y4}}-{{M}}-{{D}}T{{H}}:{{N}}:{{S}}\.{{F6}}$)", "yyyy-mm-ddThh24:mi:ss.ffffff"},
    {R"(^{{Y4}}-{{M}}-{{D}}-{{H}}\.{{N}}\.{{S}}\.{{F6}}$)", "yyyy-mm-dd-hh24.mi.ss.ffffff"},
    {R"(^{{Y4}}-{{M}}-{{D}}{{SP}}{{H}}:{{N}}:{{S}}\.{{F6}}$)", "yyyy-mm-dd hh24:mi:ss.ffffff"},
    {R"(^{{Y4}}-{{M}}-{{D}}{{SP}}{{H}}:{{N}}:{{S}}\.{{F7}}$)", "yyyy-mm-dd hh24:mi:ss.fffffff"},
    {R"(^{{Y4}}-{{M}}-{{D}}{{SP}}{{H}}:{{N}}:{{S}}\.{{F9}}$)", "yyyy-mm-dd hh24:mi:ss.fffffffff"},
    {R"(^{{M}}/{{D}}/{{Y2}}{{SP}}{{H}}:{{N}}:{{S}}{{SP}}{{AP}}$)", "mm/dd/yy hh:mi:ss AM"},
    {R"(^{{H}}:{{N}}:{{S}}{{SP}}{{AP}}$)", "hh24:mi:ss AM"},
    {R"(^{{MW}}{{SP}}{{D}}{{SP}}{{Y4}}{{SP}}{{H}}:{{N}}{{AP}}$)", "mon dd yyyy hh:miAM"},
    {R"(^{{MW}}{{SP}}{{D}}{{SP}}{{Y4}}{{SP}}{{H}}:{{N}}:{{S}}:{{F3}}{{AP}}$)", "mon dd yyyy hh:mi:ss:fffAM"},
    {R"(^{{D}}-{{MW}}-{{Y2}}{{SP}}{{H}}.{{N}}.{{S}}.{{F6}}{{SP}}{{AP}}$)", "dd-mon-yy hh.mi.ss.ffffff AM"},
    {R"(^{{Y4}}/{{M}}/{{D}}{{SP}}{{AP}}{{SP}}{{H}}:{{N}}:{{S}}$)", "yyyy/mm/dd AM hh:mi:ss"},
    {R"(^{{Y4}}-{{M}}-{{D}}{{SP}}{{AP}}{{SP}}{{H}}:{{N}}:{{S}}$)", "yyyy-mm-dd AM hh:mi:ss"},
    {R"(^{{M}}/{{D}}/{{Y4}}{{SP}}{{H}}:{{N}}:{{S}}{{SP}}{{AP}}$)", "mm/dd/yyyy hh:mi:ss AM"},
    {R"(^{{D}}/{{M}}/{{Y4}}{{SP}}{{H}}:{{N}}:{{S}}{{SP}}{{AP}}$)", "dd/mm/yyyy hh:mi:ss AM"},
    {R"(^{{M}}/{{D}}/{{Y2}}{{SP}}{{H}}:{{N}}{{SP}}{{AP}}$)", "mm/dd/yy hh:mi AM"},
    {R"(^{{Y4}}-{{M}}-{{D}}Z$)", "yyyy-mm-ddZ"},
    {R"(^{{Y4}}-{{M}}-{{D}}{{SP}}{{H}}:{{N}}:{{S}}Z$)", "yyyy-mm-dd hh24:mi:ssZ"},
    {R"(^{{Y4}}-{{M}}-{{D}}T{{H}}:{{N}}:{{S}}Z$)", "yyyy-mm-ddThh24:mi:ssZ"},
    {R"(^{{Y4}}-{{M}}-{{D}}T{{H}}:{{N}}:{{S}}\.{{F3}}Z$)", "yyyy-mm-ddThh24:mi:ss.fffZ"},
    {R"(^{{Y4}}-{{M}}-{{D}}T{{H}}:{{N}}:{{S}}\.{{F6}}Z$)", "yyyy-mm-ddThh24:mi:ss.ffffffZ"},
    {R"(^{{D}}/{{MW}}/{{Y4}}:{{H}}:{{N}}:{{S}}{{SP}}{{TZ}}$)", "dd/mon/yyyy:hh24:mi:ss TZR"},
    {R"(^{{Y4}}-{{M}}-{{D}}{{SP}}{{H}}:{{N}}:{{S}}\.{{F7}}{{SP}}{{TZ}}$)", "yyyy-mm-dd hh24:mi:ss.fffffff TZR"},
    {R"(^{{Y4}}-{{M}}-{{D}}{{SP}}{{H}}:{{N}}:{{S}}\.{{F6}}{{TZ}}$)", "yyyy-mm-dd hh24:mi:ss.ffffffTZR"},
    {R"(^{{DY}},{{SP}}{{D}}{{SP}}{{MW}}{{SP}}{{Y4}}{{SP}}{{H}}:{{N}}:{{S}}{{SP}}{{TZ}}$)", "dy, dd mon yyyy hh24:mi:ss TZR"},
    {R"(^{{DY}}{{SP}}{{MW}}{{SP}}{{D}}{{SP}}{{Y4}}{{SP}}{{H}}:{{N}}:{{S}}{{SP}}(GMT){{TZ}}$)", "dy mon dd yyyy hh24:mi:ss GMTTZR"},
    {R"(^{{DY}}{{SP}}{{MW}}{{SP}}{{D}}{{SP}}{{H}}:{{N}}:{{S}}{{SP}}{{TZ}}{{SP}}{{Y4}}$)", "dy mon dd hh24:mi:ss TZR yyyy"},
    {R"(^{{Y4}}-{{M}}-{{D}}{{SP}}{{H}}:{{N}}:{{S}}{{TZ}}$)", "yyyy-mm-dd hh24:mi:ssTZR"},
    {R"(^{{Y4}}-{{M}}-{{D}}T{{H}}:{{N}}:{{S}}{{TZ}}$)", "yyyy-mm-ddThh24:mi:ssTZR"},
    {R"(^{{Y4}}-{{M}}-{{D}}T{{H}}:{{N}}:{{S}}\.{{F3}}{{TZ}}$)", "yyyy-mm-ddThh24:mi:ss.fffTZR"},
    {R"(^{{Y4}}:{{M}}:{{D}}{{SP}}{{H}}:{{N}}:{{S}}{{TZ}}$)", "yyyy:mm:dd hh24:mi:ssTZR"},
    {R"(^{{Y4}}-{{M}}-{{D}}{{SP}}{{H}}:{{N}}:{{S}}{{SP}}(UTC)$)", "yyyy-mm-dd hh24:mi:ss UTC"},
    {R"(^0\.{{XD}}$)", "Excel Time"},
    {R"(^{{X5}}$)", "Excel Date"},
    {R"(^{{X5}}\.{{XD}}$)", "Excel DateTime"},
};

// Turns a table row into a usable pattern by copying the template from left to right and replacing
// placeholders. For example ^{{C}}{{Y2}}{{M2}}$ becomes ^(19|20)(\d{2})(1[0-2]|0[1-9])$ with the
// elements Century, Year2, Month, so 202104 is read as 20, 21 and 04.
TDatePattern Expand(const TRow& row) {
  TDatePattern p;
  p.FormatName = row.Name;
  std::string t = row.Template;
  size_t i = 0;
  while (i < t.size()) {
    if (t.compare(i, 2, "{{") == 0) {
      // The closing braces are taken for granted: a template has to end each placeholder with }}.
      size_t end = t.find("}}", i);
      std::string name = t.substr(i + 2, end - i - 2);
      const TElementText* el = nullptr;
      // The whole name is compared, so M and M2 stay apart: M also takes a month of one digit, M2
      // needs two, which layouts without separators such as yyyymmdd depend on.
      for (const auto& e : kElements)
        if (name == e.Name) el = &e;
      // The constructor expands the whole table, so a misspelt placeholder in one row raises as
      // soon as a detector is created, not when that row is first tried.
      if (!el) throw std::logic_error("unknown date element " + name);
      // The text goes to the output and is not scanned again, so braces and parentheses inside it,
      // as in (\d{4}), are neither taken for placeholders nor counted twice as groups.
      p.Expression += el->Text;
      p.Elements.insert(p.Elements.end(), el->Groups.begin(), el->Groups.end());
      i = end + 2;
      continue;
    }
    // An escaped character is copied together with its backslash, so that \( in a template would
    // not be counted as a group below.
    if (t[i] == '\\' && i + 1 < t.size()) {
      p.Expression.append(t, i, 2);
      i += 2;
      continue;
    }
    // Every unescaped parenthesis counts, so a template must not use (?:...): it would add an
    // element without a capture and the counts would no longer agree.
    if (t[i] == '(') p.Elements.push_back(E::None);  // a literal group such as (GMT)
    p.Expression += t[i++];
  }
  return p;
}

// Takes off one level of the given quote when the text starts with it, and returns other text
// unchanged. A doubled quote inside stands for one, and what follows the closing quote is dropped:
// "a""b"c becomes a"b. Without a closing quote the rest of the text is kept.
std::string Dequote(const std::string& s, char quote) {
  if (s.empty() || s[0] != quote) return s;
  std::string out;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] == quote) {
      if (i + 1 < s.size() && s[i + 1] == quote) {
        out += quote;
        ++i;
        continue;
      }
      break;
    }
    out += s[i];
  }
  return out;
}

}  // namespace

// Patterns_ takes over the order of kRows, and DetectFormat relies on it to choose between rows
// that overlap.
TDateFormatDetector::TDateFormatDetector() {
  for (const auto& row : kRows) Patterns_.push_back(Expand(row));
}

std::string TDateFormatDetector::PrepareText(const std::string& text) {
  // The order of the calls matters. Trimming comes first, since Dequote only looks at the first
  // character. Double quotes go before single ones, so "'2021-04-13'" loses both pairs, while
  // '"2021-04-13"' loses only the outer one and keeps its double quotes. Upper case agrees with
  // the literal T, Z, GMT and UTC in the templates.
  return Dequote(Dequote(UpperCase(Trim(text)), '"'), '\'');
}

// Tries the patterns one after the other, so a text that fits none costs a run through the whole
// table. Text that is empty once prepared is answered before that.
std::string TDateFormatDetector::DetectFormat(const std::string& text) const {
  std::string prepared = PrepareText(text);
  if (prepared.empty()) return CannotDetect;
  TStringList matches;
  for (const auto& p : Patterns_) {
    RegexMatches(prepared, p.Expression, matches);
    // Anything in the list counts as a match. That has to hold for the ISODATE row too, which has
    // no capture group of its own.
    if (!matches.empty()) return p.FormatName;
  }
  return CannotDetect;
}

// The name is compared exactly, case included. The pointer leads into Patterns_ and is good only
// as long as this detector lives. "Cannot Detect" is not a row name, so passing on a failed
// detection gives null.
const TDatePattern* TDateFormatDetector::FindFormat(const std::string& formatName) const {
  for (const auto& p : Patterns_)
    if (p.FormatName == formatName) return &p;
  return nullptr;
}
