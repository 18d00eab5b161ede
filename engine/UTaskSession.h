#pragma once
// Import and export jobs and their task files (".ilt", ".ist", ".elt", ".est"): ini
// files whose section "Import" or "Export" holds the job; other sections (the logon
// sections "SourceDB" and "TargetDB") are kept as they are.

#include <memory>
#include <string>

class TMRUListFileStore;
class TDBDictionary;
class TIniFile;

class TTaskSession {
public:
  virtual ~TTaskSession() = default;

  // Binds the session to the file: an existing file is first copied to name + ".bak",
  // the name goes to the recent-task store, then the section is written.
  virtual void SaveToFile(const std::string& fileName);
  virtual void LoadFromFile(const std::string& fileName);
  virtual bool Equals(const TTaskSession& other) const = 0;
  // Updates only this session's own section of the file.
  virtual void WriteToIni(const std::string& fileName) = 0;
  virtual bool IsBlank() const = 0;
  virtual std::unique_ptr<TTaskSession> CreateSameKind() const = 0;
  virtual std::string GetDefaultDescription() const = 0;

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
  virtual void ReadFromIni(const std::string& fileName) = 0;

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
  void WriteToIni(const std::string& fileName) override;
  bool IsBlank() const override;
  std::unique_ptr<TTaskSession> CreateSameKind() const override;
  std::string GetDefaultDescription() const override;

  std::string ImportFieldType = "LOB";
  std::string Schema;
  std::string Table;
  std::string ImportField;
  int LoadFromType = 0;      // 0 a folder, 1 a list file
  std::string LoadListFile;
  std::string LoadFolder;
  bool IncludeSubFolder = false;
  std::string NameField;
  bool IncludeNameExt = false;
  int ImportType = 0;        // 0 insert, 1 update
  int ExtType = 0;           // 0 all files, 1 files with Ext
  std::string Ext;
  bool UseMoreOptions = true;
  std::string ExtensionField;
  std::string FolderField;
  bool AfterLoadFolder = false;

protected:
  void ReadFromIni(const std::string& fileName) override;
};

class TLobExportSession : public TTaskSession {
public:
  TLobExportSession();
  void SetFieldType(const std::string& word);
  void SetSubFolderCreateType(int radioIndex);

  bool Equals(const TTaskSession& other) const override;
  void WriteToIni(const std::string& fileName) override;
  bool IsBlank() const override;
  std::unique_ptr<TTaskSession> CreateSameKind() const override;
  std::string GetDefaultDescription() const override;

  // Builds the table SELECT into Query when Query is empty (names quoted and the table
  // qualified by the dictionary); in every case a final ";" is removed.
  void BuildSelectSQL(TDBDictionary& dictionary);
  // Appends a condition: after " " when it starts with "where" or "limit", else after
  // " where "; an empty condition adds nothing.
  void AddWhere(const std::string& condition);

  std::string ExportFieldType = "LOB";
  int FromType = 0;          // 0 a table, 1 a query
  std::string Schema;
  std::string Table;
  int WhereType = 0;         // 0 a where clause, 1 a where-list file
  std::string WhereClause;
  std::string WhereListFile;
  std::string Query;
  std::string ExportField;
  int NameType = 0;          // 0 from NameField, 1 the serial number
  std::string NameField;
  int ExtType = 0;           // 0 from ExtField, 1 the fixed Ext
  std::string ExtField;
  std::string Ext;
  std::string UnloadFolder;
  int SubFolderCreateType = 0;  // 0 none, 1 per SubCount serials, 2 per SubField value
  int SubCount = 0;
  std::string SubField;

protected:
  void ReadFromIni(const std::string& fileName) override;
};

// A value as it is stored on one ini line: every CR LF, LF or CR becomes one blank.
std::string OneLineValue(const std::string& text);
