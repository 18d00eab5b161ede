#pragma once
// The memo file of a DBF table (.dbt of dBase III and IV+, .fpt of FoxPro): values read
// by block number, appended after everything the file holds. Internal to the provider.

#include <cstdint>
#include <string>

#include "database/dac/providers/dbf/UDbfFieldCodec.h"

class TDbfMemoFile {
public:
  enum class Kind { Dbt3, Dbt4, Fpt };

  // Opens the memo file; raises when its header is damaged.
  TDbfMemoFile(const std::string& path, Kind kind, bool writable);
  ~TDbfMemoFile();
  TDbfMemoFile(const TDbfMemoFile&) = delete;
  TDbfMemoFile& operator=(const TDbfMemoFile&) = delete;

  // The header of a new, empty memo file.
  static std::string NewHeader(Kind kind);
  // The kind of memo file a table of that version byte and format has.
  static Kind KindOf(uint8_t version, TDbfFormat format);

  // The value stored at `block`; raises when it lies or runs past the file's end.
  std::string Read(uint64_t block);
  // Appends a value after everything the file holds, then advances the header's
  // next-free block: an interrupted write leaves only unused bytes at the end. Returns
  // the value's block.
  uint64_t Write(const std::string& bytes, bool text);

private:
  std::string FPath;
  Kind FKind;
  int FFd = -1;
  uint64_t FSize = 0;
  uint32_t FBlockSize = 512;
};
