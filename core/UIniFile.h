#pragma once
// Settings files in the classic ini form: "[Section]" headers and "Key=Value" lines.
// Section and key names are compared without regard to (ASCII) case; values are kept
// byte for byte (no trimming, quoting or escaping). Comments, blank lines, unknown
// sections and keys, and their order survive a rewrite. Every save replaces the whole
// file through a temporary file in the same folder and a rename, so a reader never
// sees a half-written file.

#include <cstdint>
#include <string>
#include <vector>

#include "core/UFileUtils.h"
#include "core/UTypes.h"

class TIniFile {
public:
  // Keeps the file mode of an existing file; a new file gets 0666 less the umask.
  static constexpr int KeepFileMode = kKeepFileMode;

  // Loads the file when it exists; a missing file is an empty ini. A file that exists
  // but cannot be read raises, so that a later save cannot wipe it.
  // fileMode: the permission bits every save gives the file (0600 for files that hold
  // passwords), or KeepFileMode. link: with TLinkAtName::Replace a symbolic link at the
  // name is neither read (the ini starts empty) nor written through: a save replaces it.
  explicit TIniFile(std::string fileName, int fileMode = KeepFileMode,
                    TLinkAtName link = TLinkAtName::WriteThrough);

  const std::string& FileName() const { return FFileName; }
  // The permission bits of later saves (or KeepFileMode).
  void SetFileMode(int fileMode) { FFileMode = fileMode; }

  // When false (the default) every write or erase saves the file at once.
  bool CacheUpdates = false;

  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  // Decimal (optionally signed) or "$"/"0x" hexadecimal; anything else gives def.
  int64_t ReadInteger(const std::string& section, const std::string& key, int64_t def) const;
  void WriteInteger(const std::string& section, const std::string& key, int64_t value);
  // Missing or empty gives def; otherwise true unless the first character is "0".
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  // Writes "1" or "0".
  void WriteBool(const std::string& section, const std::string& key, bool value);

  void ReadSection(const std::string& section, TStringList& keys) const;
  void ReadSections(TStringList& sections) const;
  // "Key=Value" lines of one section, in file order.
  void ReadSectionValues(const std::string& section, TStringList& lines) const;
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& key);

  // Writes the whole file (creating missing folders, mode 0700); raises on failure.
  void UpdateFile();

  // The whole content as it would be saved; SetText replaces the content (not saved).
  std::string GetText() const { return Render(); }
  void SetText(const std::string& text) { Parse(text); }

private:
  struct TLine {
    bool IsEntry = false;
    std::string Key;    // entry only
    std::string Value;  // entry only
    std::string Raw;    // comment, blank or unparsable line, kept as it was
  };
  struct TSection {
    std::string Name;
    bool Header = true;  // false for the lines before the first header
    std::vector<TLine> Lines;
  };

  void Parse(const std::string& text);
  std::string Render() const;
  const TSection* FindSection(const std::string& name) const;
  TSection* FindSection(const std::string& name);
  const TLine* FindEntry(const TSection& s, const std::string& key) const;
  void Changed();

  std::string FFileName;
  int FFileMode;
  TLinkAtName FLinkAtName;
  std::vector<TSection> FSections;
};
