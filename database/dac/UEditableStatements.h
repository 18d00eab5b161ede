#pragma once
// The statements of an editable dataset: its select list with the key columns read under
// names of their own, the condition on a row's key, UPDATE, INSERT and DELETE by key, and
// the reads of a row, a value or a range of a value by key. Every value is a bound
// parameter: keys as :vk_k<i>, values as :vk_v<field>, values as read (TValueAsRead) as
// :vk_r<field>, :vk_b<field> and :vk_n<field>.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/dac/UDriverFeatures.h"
#include "database/dac/UEditableKey.h"
#include "database/dac/USelectShape.h"
#include "database/dac/UUniDAC.h"

bool IsIntegerFieldType(TFieldType t);
// Bytes that are bound and compared as bytes: LOBs of either kind, binary columns.
bool IsBytesValueType(TFieldType t);
// The text a parameter's value reads as; nullopt for NULL.
std::optional<std::string> ParamText(const TParam& p);

// Puts the edited values into the statement's parameters without copying them, and takes
// them back however the statement ends, so a failed post keeps every edit.
class TLentValues {
public:
  TLentValues() = default;
  TLentValues(const TLentValues&) = delete;
  TLentValues& operator=(const TLentValues&) = delete;
  void Lend(TParam& target, TParam& edit) {
    std::swap(target, edit);
    std::swap(target.Name, edit.Name);
    pairs_.emplace_back(&target, &edit);
  }
  ~TLentValues() {
    for (auto& [target, edit] : pairs_) {
      std::swap(target->Name, edit->Name);
      std::swap(*target, *edit);
    }
  }

private:
  std::vector<std::pair<TParam*, TParam*>> pairs_;
};

// A value of a row as it was read, for a write that also matches it (see
// TEditableStatements::MatchesValuesAsRead): the value, or where only its size and first
// bytes were kept, its size.
struct TValueAsRead {
  std::optional<std::string> Value;  // nullopt for NULL, or when only the size is known
  std::optional<uint64_t> Size;
};

// Reads the shape, features and target it is given as they are when asked: they belong to
// the dataset and change as it opens.
class TEditableStatements {
public:
  TEditableStatements(const std::string& sql, const TSelectShape& shape, const TDriverFeatures& features,
                      const TEditableTarget& target)
      : sql_(sql), shape_(shape), features_(features), target_(target) {}

  std::string Quote(const std::string& name) const;
  // Fields (by index) whose values the select list leaves out when they are larger than
  // `limit`, giving their size instead in columns after the key columns (see
  // TDriverFeatures::SizeOverLimit); none by default. Only the column list of a plain
  // "SELECT" is rewritten this way.
  // `rowid`: the list also reads the table's rowid after the sizes (see
  // IConnectionDriver::ReadRowValue), by which the first bytes of such a value are read.
  // Else, where the engine offers TDriverFeatures::HeadOverLimit, the first `head` bytes
  // of each such value come in columns of their own after the sizes.
  void SetSizedFields(std::vector<int> fields, size_t limit, bool rowid = false, size_t head = 0);
  bool ReadsRowid() const { return rowid_; }
  bool ReadsHeads() const { return !sized_.empty() && !rowid_ && head_ > 0 && !features_.HeadOverLimit.empty(); }
  const std::vector<int>& SizedFields() const { return sized_; }
  // "SELECT <list with bare * qualified>, <key columns>" of the text.
  std::string SelectListText() const;
  // The dataset's statement with the key columns, up to its end.
  std::string SelectText() const;
  std::string KeyCondition(bool qualified = false) const;
  std::string RowByKeyText() const;
  std::string ValueByKeyText(const std::string& column) const;
  // `count` bytes of a bytes column from `offset` (0-based).
  std::string RangeByKeyText(const std::string& column, uint64_t offset, size_t count) const;
  std::string RowidByKeyText() const;
  // Whether UPDATE and DELETE also match the row's values as read: where the key is one
  // the database may reassign (a rowid), so that a row it renumbered is not mistaken for
  // the one read. Then `asRead` holds a value of each field; else it is left empty.
  bool MatchesValuesAsRead() const;
  std::string UpdateText(const std::vector<int>& changed, const std::vector<TValueAsRead>& asRead = {}) const;
  std::string DeleteText(const std::vector<TValueAsRead>& asRead = {}) const;
  static void BindValuesAsRead(TUniQuery& q, const std::vector<TValueAsRead>& asRead);
  // The INSERT of the given fields, and the same asking for the key the database chose
  // (RETURNING, or OUTPUT INSERTED) where the engine hands it back; that one is "" elsewhere.
  std::pair<std::string, std::string> InsertTexts(const std::vector<int>& given) const;

  // A value bound as the column's type: numbers as numbers, date-times as date-times, large
  // values as LOBs of the column's kind, everything else as text.
  static void BindValue(TParam& param, const std::optional<std::string>& value, TFieldType type);
  void BindKey(TUniQuery& q, const std::vector<std::optional<std::string>>& key) const;
  // The edited values of `fields` into :vk_v<field>; a text typed into a column of another
  // type is converted, any other value lent (see TLentValues).
  static void BindEdits(TUniQuery& q, std::vector<std::optional<TParam>>& edits, const std::vector<int>& fields,
                        const std::vector<TFieldType>& types, TLentValues& lent);

private:
  std::string AsReadCondition(const std::vector<TValueAsRead>& asRead) const;

  const std::string& sql_;
  const TSelectShape& shape_;
  const TDriverFeatures& features_;
  const TEditableTarget& target_;
  std::vector<int> sized_;
  size_t sizedLimit_ = 0;
  bool rowid_ = false;
  size_t head_ = 0;
};
