#pragma once
// The fields of a DBF table: formats and code pages by option name, field definitions,
// and the codec between a field's bytes in a record and its value (see UDbfTable.h for
// how values are written as text).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class TDbfFormat { dBaseIII, dBaseIV, dBaseV, dBaseVII, FoxPro2, VisualFoxPro };

// "dfdBaseIII", "dfdBaseIV", "dfdBaseV", "dfdBaseVII", "dfFoxPro2", "dfVisualFoxPro";
// "dfAuto", an empty text and the Clipper-family names (which write no format of their
// own here) give dBase VII. Raises EDatabaseError for an unknown name.
TDbfFormat DbfFormatOfOption(const std::string& option);
const char* DbfFormatName(TDbfFormat format);  // "dBase III", ..., "Visual FoxPro"

// The iconv name of a code-page option ("dpCyrillicANSI" -> "CP1251"); empty for
// "dpDefault" and an empty text. Raises EDatabaseError for an unknown name.
std::string DbfCodePageCharset(const std::string& option);

using TDbfValue = std::optional<std::string>;
using TDbfRecord = std::vector<TDbfValue>;

struct TDbfFieldDef {
  std::string Name;
  char Type = 'C';   // the file's type letter
  int Length = 0;
  int Decimals = 0;
};

struct TDbfField : TDbfFieldDef {
  int Offset = 0;        // in the record, after the deletion flag
  bool Nullable = false; // Visual FoxPro
  int NullBit = -1;      // bit of _NullFlags that marks NULL
  int VarBit = -1;       // bit of _NullFlags that marks a short varchar/varbinary
  bool IsMemo() const;   // the value lives in the memo file
};

// Field definition for a column type of a CREATE TABLE ("char(254)", "memo",
// "numeric(10,2)", "integer", ...) in `format`; raises EDatabaseError for a type the
// format cannot hold.
TDbfFieldDef DbfFieldOfSqlType(const std::string& name, const std::string& sqlType, TDbfFormat format);

// The bytes of each code page's language driver id in a table header.
uint8_t DbfLdidOfCharset(const std::string& charset);
std::string DbfCharsetOfLdid(uint8_t ldid);

class TDbfMemoFile;
class TIconv;

// Turns the bytes of a field in a record into its value and back, for one table: its
// format, code page, _NullFlags field and memo file (borrowed). Damaged bytes raise
// EDatabaseError naming the table file.
class TDbfFieldCodec {
public:
  TDbfFieldCodec(std::string path, TDbfFormat format, std::string charset, int nullFlagsOffset, TDbfMemoFile* memo);
  ~TDbfFieldCodec();
  TDbfFieldCodec(const TDbfFieldCodec&) = delete;
  TDbfFieldCodec& operator=(const TDbfFieldCodec&) = delete;

  TDbfValue Decode(const std::string& record, const TDbfField& field) const;
  // Writes the value into the record (a memo value into the memo file first); raises for
  // a value the field cannot hold, naming the field.
  void Encode(std::string& record, const TDbfField& field, const TDbfValue& value);

private:
  std::string ToUtf8(const std::string& bytes) const;
  std::string FromUtf8(const std::string& text, const TDbfField& field) const;
  [[noreturn]] void Corrupt(const std::string& what) const;

  std::string FPath;
  TDbfFormat FFormat;
  std::string FCharset;  // iconv name; empty: bytes pass as they are
  int FNullFlagsOffset;
  TDbfMemoFile* FMemo;
  mutable std::unique_ptr<TIconv> FToUtf8, FFromUtf8;
};
