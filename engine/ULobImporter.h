#pragma once
// Loads files into a table, one file per row: the content into the import column, a
// key taken from the file name into the name column, and optionally the file's
// extension and folder into two more columns. Inserts, or updates rows by key.

#include <memory>
#include <string>

#include "core/UTypes.h"
#include "database/dac/UUniDAC.h"
#include "engine/ULobConverter.h"

class TLobImportSession;
class TFolderScanner;
class TDateFormatParser;

// The statement text of an import: insert, or update by the name column. Names are
// quoted by `quote` and the table is already qualified; parameters are :p_name,
// :p_data, :p_ext and :p_folder. An empty extension or folder column takes no part.
std::string BuildImportStatement(int importType, const std::string& qualifiedTable,
                                 const std::string& quotedName, const std::string& quotedData,
                                 const std::string& quotedExt, const std::string& quotedFolder);

// The key a file name gives: the name without anything from its first "." on, or the
// whole name when includeNameExt is set and the key column is not numeric.
std::string ImportKeyOfFileName(const std::string& fileName, bool includeNameExt,
                                bool numericKey);

class TLobImporter : public TLobConverter {
public:
  TLobImporter(TUniConnection* connection, TDBDictionary* dictionary);
  ~TLobImporter() override;

  void SetImportSession(TLobImportSession* session) { ImportSession = session; }
  TLobImportSession* GetImportSession() const { return ImportSession; }
  TFieldType GetLobFieldType() const { return LobFieldType; }
  TFieldType GetNameFieldType() const { return NameFieldType; }

  // A run commits after this many records or bytes, whichever comes first, so a killed
  // run keeps most of its work while a commit's sync stays a small part of the time.
  // Each record also has its own savepoint.
  int CommitEvery = 10000;
  int64_t CommitEveryBytes = int64_t{256} << 20;

protected:
  void Prepare() override;
  void Start() override;
  void AfterLoop() override;
  void Cleanup() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  void CountTotal() override;

  void ImportFile(const std::string& path);
  void BuildStatement();
  void FillFileList();

  void BeginRunTransaction();
  void CommitRunTransaction();

  TStringList FileList;
  TFieldType LobFieldType = ftUnknown;
  TFieldType NameFieldType = ftUnknown;
  TLobImportSession* ImportSession = nullptr;  // borrowed
  std::unique_ptr<TFolderScanner> FolderScanner;
  std::string DateFormat;
  std::unique_ptr<TDateFormatParser> DateParser;

  // Resolved for the run: exact column names, and which optional columns take part.
  std::string NameColumn, DataColumn, ExtColumn, FolderColumn;
  TParam* NameParam = nullptr;
  TParam* DataParam = nullptr;
  TParam* ExtParam = nullptr;
  TParam* FolderParam = nullptr;

  bool OwnTransaction = false;
  bool UseSavepoints = false;
  bool SavepointSet = false;
  int SinceCommit = 0;
  int64_t BytesSinceCommit = 0;
};
