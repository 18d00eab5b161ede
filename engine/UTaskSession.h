#pragma once
// Import and export jobs and their task files (".ilt", ".ist", ".elt", ".est"): ini
// files whose section "Import" or "Export" holds the job; other sections (the logon
// sections "SourceDB" and "TargetDB") are kept as they are.
//
// Each kind lists its settings once, in a field table (TTaskField) that one routine
// walks to read, write and compare them; the table's order is the order of writing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/UException.h"

class TMRUListFileStore;
class TDBDictionary;
class TIniFile;

// A task file that cannot be run as it stands: its section is missing or empty, or a
// setting holds a value outside its set. The message names the file, key and value.
class ETaskFileError : public Exception {
public:
  using Exception::Exception;
};

enum class TLoadFromType : int { Folder = 0, ListFile = 1 };
enum class TImportType : int { Insert = 0, Update = 1 };
enum class TImportExtType : int { AllFiles = 0, WithExt = 1 };
enum class TExportFromType : int { Table = 0, Query = 1 };
enum class TWhereType : int { Clause = 0, ListFile = 1 };
enum class TNameType : int { FromField = 0, Serial = 1 };
enum class TExportExtType : int { FromField = 0, Fixed = 1 };
enum class TSubFolderCreateType : int { None = 0, PerSubCount = 1, PerSubField = 2 };

// One stored setting of a task kind S: its ini key, the form of its value and how it
// reaches the session's member. Values pass as their stored text: texts on one line,
// Booleans "1"/"0", numbers in decimal.
template <class S>
struct TTaskField {
  enum class TForm { Text, Word, Bool, Number };
  std::string Key;
  TForm Form = TForm::Text;
  std::string Default;               // the stored text when the key is missing or empty
  std::string OlderKey;              // Text: an older key read when Key is missing
  std::vector<std::string> Words;    // Word: the values allowed, exactly as written
  int64_t Min = 0, Max = 0;          // Number: the values allowed
  std::function<std::string(const S&)> Get;
  std::function<void(S&, const std::string&)> Set;
};

class TTaskSession {
public:
  virtual ~TTaskSession() = default;

  // Binds the session to the file: an existing file is first copied to name + ".bak",
  // the name goes to the recent-task store, then the section is written.
  virtual void SaveToFile(const std::string& fileName);
  // Reads the session's section (missing keys give their defaults; a missing file or
  // section gives all defaults). A value outside its set raises ETaskFileError.
  virtual void LoadFromFile(const std::string& fileName);
  // The same from a file already read (a run reads its task file once).
  void LoadFromIni(const TIniFile& ini, const std::string& fileName);
  // Raises ETaskFileError unless the file holds a section of this kind with a setting in
  // it: a run must not start from defaults alone.
  void CheckSection(const TIniFile& ini) const;
  virtual bool Equals(const TTaskSession& other) const = 0;
  // Updates only this session's own section of the file; values are stored on one line
  // each (the session itself is not changed).
  virtual void WriteToIni(const std::string& fileName) const = 0;
  virtual bool IsBlank() const = 0;
  virtual std::unique_ptr<TTaskSession> CreateSameKind() const = 0;
  virtual std::string GetDefaultDescription() const = 0;
  // "Import" or "Export".
  virtual const char* SectionName() const = 0;

  void SetMRUStore(TMRUListFileStore* store) { MRUStore = store; }
  TMRUListFileStore* GetMRUStore() const { return MRUStore; }
  void AddToMRU();
  bool IsChanged() const;
  std::string GetDescription() const;

  const std::string& GetFileFilter() const { return FileFilter; }
  const std::string& GetDefaultExt() const { return DefaultExt; }
  const std::string& GetFileName() const { return FileName; }

  // The recent-task store new sessions start with (the desktop session manager's; none
  // in the console program).
  static TMRUListFileStore* DefaultMRUStore;

protected:
  TTaskSession();
  virtual void ReadFromIni(const TIniFile& ini) = 0;
  // The file filter and extension of the LOB or the string kind ("Import Lob Task
  // (*.ilt)|*.ilt").
  void SetKind(bool lob, const char* direction, const char* lobExt, const char* stringExt);

  std::string FileFilter;
  std::string DefaultExt;
  std::string FileName;
  TMRUListFileStore* MRUStore = nullptr;  // borrowed
};

class TLobImportSession : public TTaskSession {
public:
  TLobImportSession();
  void SetFieldType(const std::string& word);

  bool Equals(const TTaskSession& other) const override;
  void WriteToIni(const std::string& fileName) const override;
  bool IsBlank() const override;
  std::unique_ptr<TTaskSession> CreateSameKind() const override;
  std::string GetDefaultDescription() const override;
  const char* SectionName() const override { return "Import"; }

  // The stored settings, in the order of writing.
  static const std::vector<TTaskField<TLobImportSession>>& Fields();

  std::string ImportFieldType = "LOB";
  std::string Schema;
  std::string Table;
  std::string ImportField;
  TLoadFromType LoadFromType = TLoadFromType::Folder;
  std::string LoadListFile;
  std::string LoadFolder;
  bool IncludeSubFolder = false;
  std::string NameField;
  bool IncludeNameExt = false;
  TImportType ImportType = TImportType::Insert;
  TImportExtType ExtType = TImportExtType::AllFiles;
  std::string Ext;
  bool UseMoreOptions = true;
  std::string ExtensionField;
  std::string FolderField;
  bool AfterLoadFolder = false;

protected:
  void ReadFromIni(const TIniFile& ini) override;
};

class TLobExportSession : public TTaskSession {
public:
  TLobExportSession();
  void SetFieldType(const std::string& word);
  void SetSubFolderCreateType(int radioIndex);

  bool Equals(const TTaskSession& other) const override;
  void WriteToIni(const std::string& fileName) const override;
  bool IsBlank() const override;
  std::unique_ptr<TTaskSession> CreateSameKind() const override;
  std::string GetDefaultDescription() const override;
  const char* SectionName() const override { return "Export"; }

  static const std::vector<TTaskField<TLobExportSession>>& Fields();

  // Builds the table SELECT into Query when Query is empty (names quoted, and the table
  // named exactly as the catalog lists it); in every case a final ";" is removed.
  void BuildSelectSQL(TDBDictionary& dictionary);
  // Appends a condition: after " " when it starts with "where" or "limit", else after
  // " where "; an empty condition adds nothing.
  void AddWhere(const std::string& condition);

  std::string ExportFieldType = "LOB";
  TExportFromType FromType = TExportFromType::Table;
  std::string Schema;
  std::string Table;
  TWhereType WhereType = TWhereType::Clause;
  std::string WhereClause;
  std::string WhereListFile;
  std::string Query;
  std::string ExportField;
  TNameType NameType = TNameType::FromField;
  std::string NameField;
  TExportExtType ExtType = TExportExtType::FromField;
  std::string ExtField;
  std::string Ext;
  std::string UnloadFolder;
  TSubFolderCreateType SubFolderCreateType = TSubFolderCreateType::None;
  int SubCount = 0;
  std::string SubField;

protected:
  void ReadFromIni(const TIniFile& ini) override;
};

// A value as it is stored on one ini line: every CR LF, LF or CR becomes one blank.
std::string OneLineValue(const std::string& text);
