/*
 * Turns a parsed SELECT and its target table into the SQL texts that read, change, add and delete
 * one row, and binds the values they name. SelectText and RowByKeyText share SelectListText, so a
 * row read again by its key has the same columns as in the full result. Text builders and binders
 * meet only in the parameter names, which both make from the same indexes. SetSizedFields has to
 * come before the select list is asked for, since it decides which form the list takes.
 */
#include "database/dac/UEditableStatements.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include <fmt/format.h>

#include "database/dac/UAccessDriver.h"

namespace {

bool IsFloatType(TFieldType t) { return t == ftFloat || t == ftCurrency; }
bool IsDateType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp; }

}  // namespace

bool IsIntegerFieldType(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}

bool IsBytesValueType(TFieldType t) { return IsBlobFieldType(t) || t == ftBytes || t == ftVarBytes; }

std::optional<std::string> ParamText(const TParam& p) {
  switch (p.GetKind()) {
    case TParam::Kind::Null: return std::nullopt;
    case TParam::Kind::Text:
    case TParam::Kind::Bytes: return p.Data();
    case TParam::Kind::Integer: return std::to_string(p.AsLargeInt());
    case TParam::Kind::Float: return FormatFloatText(p.AsFloat());
    case TParam::Kind::DateTime: return FormatDateTimeText(p.AsFloat());
  }
  return std::nullopt;
}

// Doubles a closing quote character inside the name so that it cannot end the identifier early:
// with [ and ] as quotes, a]b becomes [a]]b].
std::string TEditableStatements::Quote(const std::string& name) const {
  if (name == "rowid" && target_.KeyIsRowid) return name;
  std::string out(1, features_.NameOpen);
  for (char c : name) {
    out += c;
    if (c == features_.NameClose) out += c;
  }
  return out + features_.NameClose;
}

void TEditableStatements::SetSizedFields(std::vector<int> fields, size_t limit, bool rowid, size_t head) {
  sized_ = std::move(fields);
  sizedLimit_ = limit;
  rowid_ = rowid && !sized_.empty();
  head_ = head;
}

std::string TEditableStatements::SelectListText() const {
  if (!sized_.empty()) {
    // The table's columns by name, so that a left out value reads under a name of its own
    // and an ORDER BY of the column still means the column.
    std::string out = "SELECT ";
    for (size_t i = 0; i < target_.ColumnNames.size(); ++i) {
      const std::string column = shape_.QualifierText + "." + Quote(target_.ColumnNames[i]);
      if (i) out += ", ";
      if (std::find(sized_.begin(), sized_.end(), static_cast<int>(i)) == sized_.end()) out += column;
      else out += fmt::format(fmt::runtime(features_.ValueUpToLimit), column, sizedLimit_) + fmt::format(" AS vk_value_{}", i);
    }
    // Keys are numbered by their place in Key, not by column index, matching :vk_k<i>. A key
    // column is thus read twice, and this second copy comes whole even where the first is left out
    // for its size.
    for (size_t i = 0; i < target_.Key.size(); ++i)
      out += fmt::format(", {}.{} AS vk_key_{}", shape_.QualifierText, Quote(target_.Key[i].Name), i);
    // Sizes follow the keys in the order of sized_, and the rowid or the heads follow the sizes;
    // code that finds these columns by position depends on it.
    for (int f : sized_)
      out += ", " + fmt::format(fmt::runtime(features_.SizeOverLimit),
                                shape_.QualifierText + "." + Quote(target_.ColumnNames[static_cast<size_t>(f)]),
                                sizedLimit_) + fmt::format(" AS vk_size_{}", f);
    if (rowid_) out += ", " + shape_.QualifierText + ".rowid AS vk_rowid";
    if (ReadsHeads())
      for (int f : sized_)
        out += ", " + fmt::format(fmt::runtime(features_.HeadOverLimit),
                                  shape_.QualifierText + "." + Quote(target_.ColumnNames[static_cast<size_t>(f)]),
                                  sizedLimit_, head_) + fmt::format(" AS vk_head_{}", f);
    return out;
  }
  // Copies the text up to the first item, so that at, the length of out, is also the position
  // reached in sql_. With no items everything up to ListEnd is copied and the loop does nothing.
  std::string out = sql_.substr(0, shape_.Items.empty() ? shape_.ListEnd : shape_.Items.front().Begin);
  size_t at = out.size();
  for (const auto& item : shape_.Items) {
    out += sql_.substr(at, item.Begin - at);
    // A bare "*" beside other columns is refused by several engines: name its table.
    if (item.Star && item.Qualifier.empty()) out += shape_.QualifierText + ".*";
    else out += sql_.substr(item.Begin, item.End - item.Begin);
    at = item.End;
  }
  out += sql_.substr(at, shape_.ListEnd - at);
  for (size_t i = 0; i < target_.Key.size(); ++i)
    out += fmt::format(", {}.{} AS vk_key_{}", shape_.QualifierText, Quote(target_.Key[i].Name), i);
  return out;
}

std::string TEditableStatements::SelectText() const {
  return SelectListText() + sql_.substr(shape_.ListEnd, shape_.TextEnd - shape_.ListEnd);
}

// A key of two columns gives "k0 = :vk_k0 AND k1 = :vk_k1" with the names quoted. The qualified
// form suits statements that read from TableRefText; UPDATE and DELETE name TableText and use the
// plain form. The target needs at least one key column, or the condition is empty.
std::string TEditableStatements::KeyCondition(bool qualified) const {
  std::string out;
  for (size_t i = 0; i < target_.Key.size(); ++i) {
    if (i) out += " AND ";
    if (qualified) out += shape_.QualifierText + ".";
    out += fmt::format("{} = :vk_k{}", Quote(target_.Key[i].Name), i);
  }
  return out;
}

std::string TEditableStatements::RowByKeyText() const {
  return SelectListText() + " FROM " + shape_.TableRefText + " WHERE " + KeyCondition(true);
}

std::string TEditableStatements::ValueByKeyText(const std::string& column) const {
  return fmt::format("SELECT {}.{} FROM {} WHERE ", shape_.QualifierText, Quote(column), shape_.TableRefText) +
         KeyCondition(true);
}

// SUBSTRING counts from 1, hence offset + 1: offset 4096 with count 100 asks for FROM 4097 FOR
// 100.
std::string TEditableStatements::RangeByKeyText(const std::string& column, uint64_t offset, size_t count) const {
  return fmt::format("SELECT SUBSTRING({}.{} FROM {} FOR {}) FROM {} WHERE ", shape_.QualifierText, Quote(column),
                     offset + 1, count, shape_.TableRefText) +
         KeyCondition(true);
}

std::string TEditableStatements::RowidByKeyText() const {
  return fmt::format("SELECT {}.rowid FROM {} WHERE ", shape_.QualifierText, shape_.TableRefText) + KeyCondition(true);
}

bool TEditableStatements::MatchesValuesAsRead() const {
  return target_.KeyIsRowid && !features_.SameValueAsRead.empty() && !features_.SameSizeAsRead.empty();
}

// The result starts with " AND ", so it can only follow another condition, and it is empty for an
// empty asRead. Entry i belongs to column i, and BindValuesAsRead must be given the same entries.
std::string TEditableStatements::AsReadCondition(const std::vector<TValueAsRead>& asRead) const {
  std::string out;
  for (size_t i = 0; i < asRead.size() && i < target_.ColumnNames.size(); ++i) {
    const std::string column = Quote(target_.ColumnNames[i]);
    if (asRead[i].Size)
      out += " AND " + fmt::format(fmt::runtime(features_.SameSizeAsRead), column, fmt::format(":vk_r{}", i));
    else
      out += " AND " + fmt::format(fmt::runtime(features_.SameValueAsRead), column, fmt::format(":vk_r{}", i),
                                   fmt::format(":vk_b{}", i), fmt::format(":vk_n{}", i));
  }
  return out;
}

void TEditableStatements::BindValuesAsRead(TUniQuery& q, const std::vector<TValueAsRead>& asRead) {
  for (size_t i = 0; i < asRead.size(); ++i) {
    const TValueAsRead& v = asRead[i];
    TParam& read = q.ParamByName(fmt::format("vk_r{}", i));
    if (v.Size) {
      read.SetAsLargeInt(static_cast<int64_t>(*v.Size));
      continue;
    }
    TParam& bytes = q.ParamByName(fmt::format("vk_b{}", i));
    TParam& number = q.ParamByName(fmt::format("vk_n{}", i));
    number.Clear();
    if (!v.Value) {
      read.Clear();
      bytes.Clear();
      continue;
    }
    read.SetAsString(*v.Value);
    bytes.SetAsBlob(*v.Value, ftBlob);
    // The text a float was read as gives back the same number (it is written shortest
    // round-trip), so the comparison is exact.
    double d = 0;
    const char* end = v.Value->data() + v.Value->size();
    const auto [at, ec] = std::from_chars(v.Value->data(), end, d);
    // The whole text has to parse: "12.5" binds 12.5, while "12.5 kg" stops early and leaves the
    // number NULL.
    if (ec == std::errc() && at == end) number.SetAsFloat(d);
  }
}

// Parameters are named by field index, not by place in the list: changed {1, 4} sets columns 1 and
// 4 from :vk_v1 and :vk_v4, which BindEdits fills. At least one field must be given, or SET has
// nothing after it.
std::string TEditableStatements::UpdateText(const std::vector<int>& changed,
                                            const std::vector<TValueAsRead>& asRead) const {
  std::string sets;
  for (int f : changed) {
    if (!sets.empty()) sets += ", ";
    sets += fmt::format("{} = :vk_v{}", Quote(target_.ColumnNames[static_cast<size_t>(f)]), f);
  }
  return "UPDATE " + shape_.TableText + " SET " + sets + " WHERE " + KeyCondition() + AsReadCondition(asRead);
}

std::string TEditableStatements::DeleteText(const std::vector<TValueAsRead>& asRead) const {
  return "DELETE FROM " + shape_.TableText + " WHERE " + KeyCondition() + AsReadCondition(asRead);
}

std::pair<std::string, std::string> TEditableStatements::InsertTexts(const std::vector<int>& given) const {
  std::string names, values;
  for (int f : given) {
    if (!names.empty()) { names += ", "; values += ", "; }
    names += Quote(target_.ColumnNames[static_cast<size_t>(f)]);
    values += fmt::format(":vk_v{}", f);
  }
  // The key the database chose comes back with the statement where the engine and its
  // driver deliver it: RETURNING, or SQL Server's OUTPUT INSERTED; an engine without it
  // refuses the text before running anything.
  const bool askReturning = features_.InsertedKey == TDriverFeatures::TInsertedKey::Returning;
  const bool askOutput = features_.InsertedKey == TDriverFeatures::TInsertedKey::OutputInserted;
  std::string output;
  for (const auto& k : target_.Key) {
    if (askReturning) output += (output.empty() ? " RETURNING " : ", ") + Quote(k.Name);
    if (askOutput) output += (output.empty() ? " OUTPUT " : ", ") + ("INSERTED." + Quote(k.Name));
  }
  const std::string head = "INSERT INTO " + shape_.TableText;
  std::string body;
  if (given.empty()) body = features_.NoColumnsInsert;
  else body = " (" + names + ") VALUES (" + values + ")";
  std::string text = head + body, returning;
  if (askOutput && !output.empty()) {
    // OUTPUT stands before VALUES (or DEFAULT VALUES).
    const size_t at = given.empty() ? 0 : body.find(") VALUES (") + 1;
    // With fields given, at is just past the bracket that closes the names: " (a, b)" + " OUTPUT
    // INSERTED.id" + " VALUES (...)". Without fields it is 0, and the clause goes before the
    // engine's text for an insert of no columns.
    returning = head + body.substr(0, at) + output + body.substr(at);
  } else if (!output.empty()) {
    returning = text + output;
  }
  return {text, returning};
}

// Tries the column's own type first and falls back to text: "42" for an integer column is bound as
// a number, while "abc" raises in the conversion and is bound as a string.
void TEditableStatements::BindValue(TParam& param, const std::optional<std::string>& value, TFieldType type) {
  if (!value) { param.Clear(); return; }
  const std::string& v = *value;
  TField f;
  f.FieldName = param.Name;
  f.SetValue(v);
  try {
    if (IsIntegerFieldType(type)) { param.SetAsLargeInt(f.AsLargeInt()); return; }
    if (IsFloatType(type)) { param.SetAsFloat(f.AsFloat()); return; }
    if (IsDateType(type)) { param.SetAsDateTime(f.AsDateTime()); return; }
  } catch (const EDatabaseError&) {
    // not a number or date-time: the text goes as it is and the database judges it
  }
  if (IsBytesValueType(type)) param.SetAsBlob(v, IsBlobFieldType(type) ? type : ftBlob);
  else param.SetAsString(v);
}

// key must hold one value per key column, in the order of target_.Key.
void TEditableStatements::BindKey(TUniQuery& q, const std::vector<std::optional<std::string>>& key) const {
  for (size_t i = 0; i < target_.Key.size(); ++i)
    BindValue(q.ParamByName(fmt::format("vk_k{}", i)), key[i], target_.Key[i].Type);
}

// edits and types are indexed by field, and edits must hold a value for each index in fields. Both
// edits and the parameters of q must stay where they are while lent lives, because lent keeps
// pointers to them and swaps the values back when it is destroyed.
void TEditableStatements::BindEdits(TUniQuery& q, std::vector<std::optional<TParam>>& edits,
                                    const std::vector<int>& fields, const std::vector<TFieldType>& types,
                                    TLentValues& lent) {
  for (int f : fields) {
    TParam& edit = *edits[static_cast<size_t>(f)];
    TParam& target = q.ParamByName(fmt::format("vk_v{}", f));
    const TFieldType type = types[static_cast<size_t>(f)];
    if (edit.GetKind() == TParam::Kind::Text && !IsBytesValueType(type)) {
      BindValue(target, edit.Data(), type);
    } else {
      if (edit.GetKind() == TParam::Kind::Text && IsBlobFieldType(type)) edit.BlobBuffer(type);  // same bytes, as a LOB
      // From here until lent is destroyed the value sits in the statement and the edit holds what
      // the parameter had before, so the edit must not be read meanwhile.
      lent.Lend(target, edit);
    }
  }
}
