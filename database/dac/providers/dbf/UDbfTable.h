#pragma once
// The table file of the "DBF" provider: reader and writer of dBase III, IV, V, VII, FoxPro 2 and Visual FoxPro table files
// (.dbf) with their memo files (.dbt, .fpt). No SQL here: the "DBF" provider offers
// these tables to SQLite as virtual tables.
//
// Values are texts: character fields in UTF-8 (converted from the table's code page),
// numbers as their decimal text, dates "YYYY-MM-DD", date-times "YYYY-MM-DD HH:MM:SS",
// logicals "1"/"0"; memo, general and binary values are the stored bytes, unconverted,
// so a value goes back out byte for byte. nullopt is NULL (a blank date or number, an
// unset memo pointer, a Visual FoxPro null).
//
// Every read is bounds-checked: a damaged file raises EDatabaseError naming the file,
// never reads outside what it holds. Writes keep the files readable at every step: a
// memo value is written before the record that points to it, a new record before the
// header's record count that makes it visible.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/dac/providers/dbf/UDbfFieldCodec.h"

class TDbfMemoFile;

class TDbfTable {
public:
  // Opens the table file at `path` and its memo file. `codePage` is the logon option:
  // "dpDefault" uses the code page the file names, or none (bytes as UTF-8).
  TDbfTable(const std::string& path, const std::string& codePage = "dpDefault", bool writable = false);
  ~TDbfTable();
  TDbfTable(const TDbfTable&) = delete;
  TDbfTable& operator=(const TDbfTable&) = delete;

  // Writes a new empty table (and memo file when a field needs one) through temporary
  // files renamed into place; an existing table of that name is an error.
  static void Create(const std::string& path, TDbfFormat format, const std::vector<TDbfFieldDef>& fields,
                     const std::string& codePage = "dpDefault");
  // Deletes the table file and its memo file.
  static void Drop(const std::string& path);
  // The memo file that belongs to a table file, when one exists (any case of the extension).
  static std::string FindMemoFile(const std::string& path);

  const std::string& Path() const { return FPath; }
  TDbfFormat Format() const { return FFormat; }
  uint8_t Version() const { return FVersion; }
  // The visible fields (Visual FoxPro's _NullFlags left out).
  const std::vector<TDbfField>& Fields() const { return FFields; }
  uint32_t RecordCount() const { return FCount; }
  // Re-reads the record count (another handle may have appended), checked as on open.
  void Refresh();

  // Reads record `index` (from 0); returns its deletion flag.
  bool ReadRecord(uint32_t index, TDbfRecord& values);
  bool IsDeleted(uint32_t index);
  // Appends a record; returns its index. `values` has one entry per visible field.
  uint32_t AppendRecord(const TDbfRecord& values);
  // Rewrites record `index`; fields flagged in `keep` (when given) keep their stored
  // bytes, so an unchanged memo value is not written again.
  void UpdateRecord(uint32_t index, const TDbfRecord& values, const std::vector<bool>* keep = nullptr);
  void DeleteRecord(uint32_t index);

private:
  void ReadHeader();
  void RequireWritable() const;
  std::string ReadRaw(uint32_t index);
  std::string Encode(const TDbfRecord& values, const std::string* old = nullptr,
                     const std::vector<bool>* keep = nullptr);
  void WriteAt(uint64_t offset, const std::string& bytes);
  void TouchHeader(uint32_t newCount);
  [[noreturn]] void Corrupt(const std::string& what) const;

  std::string FPath;
  int FFd = -1;
  bool FWritable = false;
  TDbfFormat FFormat = TDbfFormat::dBaseIII;
  uint8_t FVersion = 0;
  uint8_t FFlags = 0;
  uint32_t FCount = 0;
  uint32_t FHeaderLength = 0;
  uint32_t FRecordLength = 0;
  std::vector<TDbfField> FFields;
  int FNullFlagsOffset = -1;
  int FNullFlagsLength = 0;
  std::string FCharset;  // iconv name; empty: bytes pass as they are
  std::unique_ptr<TDbfMemoFile> FMemo;
  std::unique_ptr<TDbfFieldCodec> FCodec;
};
