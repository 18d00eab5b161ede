#pragma once
// Writes one file per record of a table or query: the export column's value is the
// file's content, its name comes from a column or the serial number, its extension
// from a column or a fixed text, and it may go into a sub-folder per serial range or
// per column value.

#include <sys/types.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "core/UTypes.h"
#include "engine/UExportWriters.h"
#include "engine/ULobConverter.h"
#include "engine/UTaskSession.h"

class TField;

// The cleaned parts of one export file's path. Nothing taken from a field value can
// leave the unload folder.
struct TExportName {
  std::string Folder;  // the unload folder or one sub-folder below it
  std::string Base;    // the unload folder
  std::string Sub;     // the sub-folder's name, one path component; empty without sub-folders
  std::string Name;
  std::string Ext;     // without dot; empty gives a name without "."
  std::string FileName;  // Name [+ "." + Ext]
  std::string Path;    // Folder + "/" + FileName
  bool Cleaned = false;  // a value had to change to make a safe name
};

// The values a name is made of; the strings are read during the call only.
struct TExportNameInput {
  int64_t Serial = 0;
  TNameType NameType = TNameType::FromField;  // from NameValue or the serial number
  std::string_view NameValue;
  TExportExtType ExtType = TExportExtType::FromField;  // from ExtValue or the fixed Ext
  std::string_view ExtValue;
  std::string_view Ext;
  std::string_view UnloadFolder;
  TSubFolderCreateType SubFolderCreateType = TSubFolderCreateType::None;
  int SubCount = 0;
  std::string_view SubValue;
};

// Raises when SubFolderCreateType is PerSubCount and SubCount is below 1. The second form
// fills `out` anew and keeps its strings' memory, for a name per record.
TExportName BuildExportName(const TExportNameInput& in);
void BuildExportName(const TExportNameInput& in, TExportName& out);

class TLobExporter : public TLobConverter {
public:
  TLobExporter(TUniConnection* connection, TDBDictionary* dictionary);
  ~TLobExporter() override;

  void SetExportSession(const TLobExportSession* session) { ExportSession = session; }
  // A file the run must never write over (its task file, its log file); the database
  // file of the connection is added by the run itself.
  void AddProtectedFile(const std::string& path, const std::string& what);
  void ClearProtectedFiles() { ProtectedPaths.clear(); }
  // Whether files may be written as unnamed files first (O_TMPFILE, where the file system
  // has them); off, each is written under a temporary name and renamed.
  void SetUnnamedFiles(bool allowed) { AllowUnnamed = allowed; }
  // How many threads write small files while the run reads on; 0 writes every file on
  // the reading thread.
  void SetWriterThreads(int threads) { WriterThreads = threads; }

protected:
  void Prepare() override;
  void Start() override;
  void AfterLoop() override;
  void Cleanup() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  void CountTotal() override;

  bool WhereListMode() const;
  void OpenSelect();
  void BindFields();
  void ReadValues();
  void SaveRecord();
  // The folder handle the record's file goes into, opened once per folder: the unload
  // folder as given, a sub-folder below it created when missing and never a link.
  TExportFolder& FolderHandle(const TExportName& name);
  void CloseFolders();
  // The current record's file: to a writer thread when it is small, else written here.
  void WriteFile(const TExportName& name, std::string_view bytes, const char* errorSuffix);
  // A remark on the current record, logged in record order.
  void Warn(const std::string& message);
  void ReportRecord(const TExportRecord& record);
  void StopWriters(bool drain);

  TStringList WhereList;
  const TLobExportSession* ExportSession = nullptr;  // borrowed; never changed by the run
  std::string SelectSQL;  // the statement of the current query
  TField* BlobField = nullptr;
  TField* StringField = nullptr;
  TField* NameFieldRef = nullptr;
  TField* ExtFieldRef = nullptr;
  TField* SubFieldRef = nullptr;
  std::string NameValue;
  std::string ExtValue;
  std::string SubValue;
  std::string StringValue;
  TExportName RecordName;  // the current record's, kept for its memory
  bool ValueIsNull = false;
  bool NoRecord = false;  // a where-list item whose SELECT returned no row
  bool AdvancePending = false;  // the cursor still stands on the record just read
  // Table mode: the column names as the table spells them.
  std::string ExportColumn, NameColumn, ExtColumn, SubColumn;

  // Files no record may replace: folder device, folder inode, name -> what it is.
  using TFolderEntry = std::tuple<dev_t, ino_t, std::string>;
  std::vector<std::pair<std::string, std::string>> ProtectedPaths;  // path, what
  std::map<TFolderEntry, std::string> Protected;
  // The path each file of the run was written to, with the serial that wrote it.
  std::unordered_map<std::string, int64_t> Written;
  std::string TempName;  // the name the reading thread writes a file under before its rename
  bool AllowUnnamed = true;
  std::atomic<bool> LinkByProc = false;  // unnamed files are linked through /proc, not by descriptor
  std::shared_ptr<TExportFolder> BaseFolder, SubFolder;
  TExportFolder* Folder = nullptr;  // the current record's
  std::string BasePath, SubName;
  int WriterThreads = 3;
  std::unique_ptr<TExportWriters> Writers;  // none: every file is written on the reading thread
};
