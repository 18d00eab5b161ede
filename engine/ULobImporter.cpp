#include "engine/ULobImporter.h"

#include <fmt/format.h>

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/UFileUtils.h"
#include "core/UStrUtils.h"
#include "database/UDBDictionary.h"
#include "database/UDBTypes.h"
#include "engine/UDateFormatParser.h"
#include "engine/UEngineLog.h"
#include "engine/UFolderScanner.h"
#include "engine/UTaskSession.h"
#include "engine/UTextEncoding.h"

namespace {

const char* const kRecordSavepoint = "vk_record";

bool IsDateFieldType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp; }

}  // namespace

std::string BuildImportStatement(TImportType importType, const std::string& qualifiedTable,
                                 const std::string& quotedName, const std::string& quotedData,
                                 const std::string& quotedExt, const std::string& quotedFolder) {
  std::string sql;
  if (importType == TImportType::Update) {
    sql = "update " + qualifiedTable + " set " + quotedData + " = :p_data";
    if (!quotedExt.empty()) sql += "," + quotedExt + " = :p_ext";
    if (!quotedFolder.empty()) sql += "," + quotedFolder + " = :p_folder";
    sql += " where " + quotedName + " = :p_name";
  } else {
    sql = "insert into " + qualifiedTable + " (" + quotedName + "," + quotedData;
    if (!quotedExt.empty()) sql += "," + quotedExt;
    if (!quotedFolder.empty()) sql += "," + quotedFolder;
    sql += ") values (:p_name,:p_data";
    if (!quotedExt.empty()) sql += ",:p_ext";
    if (!quotedFolder.empty()) sql += ",:p_folder";
    sql += ")";
  }
  return sql;
}

std::string ImportKeyOfFileName(const std::string& fileName, bool includeNameExt,
                                bool numericKey) {
  size_t dot = fileName.find('.');
  if (dot == std::string::npos) return fileName;
  if (includeNameExt && !numericKey) return fileName;
  return fileName.substr(0, dot);
}

TLobImporter::TLobImporter(TUniConnection* connection, TDBDictionary* dictionary)
    : TLobConverter(connection, dictionary) {}

TLobImporter::~TLobImporter() = default;

void TLobImporter::Prepare() {
  FileList.clear();
  Session = ImportSession;
  if (!ImportSession) throw Exception("No import task is set.");
  RecordRunningSession();
  RecordIndex = -1;
  FolderScanner = std::make_unique<TFolderScanner>();
  DateParser = std::make_unique<TDateFormatParser>();
  DateFormat.clear();

  const TLobImportSession& s = *ImportSession;
  bool fromList = s.LoadFromType == TLoadFromType::ListFile && !s.LoadListFile.empty();
  if (!fromList && s.LoadFolder.empty())
    throw Exception("The load folder is empty: choose the folder to import from.");

  LoadTableColumns(s.Schema, s.Table);
  DataColumn = ResolveColumn(s.Schema, s.Table, s.ImportField, "import column");
  NameColumn = ResolveColumn(s.Schema, s.Table, s.NameField, "name column");
  if (NameColumn == DataColumn)
    throw Exception(fmt::format(
        "The name column \"{}\" is also the import column: choose two different columns.",
        NameColumn));
  ExtColumn.clear();
  FolderColumn.clear();
  if (s.UseMoreOptions && !s.ExtensionField.empty()) {
    std::string c = ResolveColumn(s.Schema, s.Table, s.ExtensionField, "extension column");
    if (c != NameColumn && c != DataColumn) ExtColumn = c;
  }
  if (s.UseMoreOptions && !s.FolderField.empty()) {
    std::string c = ResolveColumn(s.Schema, s.Table, s.FolderField, "folder column");
    if (c != NameColumn && c != DataColumn && c != ExtColumn) FolderColumn = c;
  }
  for (size_t i = 0; i < TableColumns.size(); ++i) {
    if (TableColumns[i] == DataColumn) LobFieldType = TableColumnTypes[i];
    if (TableColumns[i] == NameColumn) NameFieldType = TableColumnTypes[i];
  }
}

void TLobImporter::BuildStatement() {
  const TLobImportSession& s = *ImportSession;
  TDBDictionary& d = *Dictionary;
  std::string sql = BuildImportStatement(
      s.ImportType, d.GetQualifiedTableName(s.Schema, TableName), d.QuoteName(NameColumn),
      d.QuoteName(DataColumn), ExtColumn.empty() ? std::string() : d.QuoteName(ExtColumn),
      FolderColumn.empty() ? std::string() : d.QuoteName(FolderColumn));
  Query->Close();
  Query->SetSQL(sql);
  Query->Prepare();
  NameParam = &Query->ParamByName("p_name");
  DataParam = &Query->ParamByName("p_data");
  ExtParam = ExtColumn.empty() ? nullptr : &Query->ParamByName("p_ext");
  FolderParam = FolderColumn.empty() ? nullptr : &Query->ParamByName("p_folder");
}

void TLobImporter::FillFileList() {
  const TLobImportSession& s = *ImportSession;
  FileList.clear();
  if (s.LoadFromType == TLoadFromType::ListFile && !s.LoadListFile.empty()) {
    // Each line names one file, taken unchanged; an empty line names none.
    FileList = ReadListFileLines(s.LoadListFile, "list file");
    ReadableCount = FileList.size();
    return;
  }
  std::string mask = s.Ext.empty() ? "*.*" : "*." + ExtWithoutDot(s.Ext);
  struct stat st;
  if (::stat(s.LoadFolder.c_str(), &st) != 0)
    throw Exception(fmt::format("The load folder \"{}\" cannot be read: {}", s.LoadFolder, std::strerror(errno)));
  if (!S_ISDIR(st.st_mode))
    throw Exception(fmt::format("The load folder \"{}\" is not a folder.", s.LoadFolder));
  FolderScanner->Clear();
  FolderScanner->SetFolder(s.LoadFolder + "/");
  FolderScanner->SetMask(mask);
  FolderScanner->SetIncludeSubFolders(s.IncludeSubFolder);
  FolderScanner->Scan();
  FileList = std::move(FolderScanner->Files);
  ReadableCount = FileList.size();
  for (const TFolderScanner::TProblem& p : FolderScanner->Problems) {
    if (!p.IsError) {
      ScanWarnings.emplace_back(p.Path, p.Message);
    } else if (p.Path == FolderScanner->GetFolder()) {
      throw Exception(fmt::format("The load folder \"{}\" cannot be read: {}", s.LoadFolder, p.Message));
    } else {
      // A folder or entry that cannot be read fails as a record of its own, so the run
      // counts it and ends with an error.
      FileList.push_back(p.Path);
      FolderErrors.push_back(p.Message);
    }
  }
}

void TLobImporter::ReportScanProblems() {
  for (const auto& [path, message] : ScanWarnings) RecordWarning(path, message);
  ScanWarnings.clear();
}

void TLobImporter::Start() {
  FolderErrors.clear();
  ScanWarnings.clear();
  Uncommitted.clear();
  UpdateKeys.clear();
  BuildStatement();
  try {
    MaxValue = Connection->MaxValueSize(&MaxValueName);
  } catch (const std::exception& e) {
    MaxValue = 0;  // the database then refuses what it cannot take, file by file
    EngineLogDebug(std::string("No value size limit known: ") + e.what());
  }
  FillFileList();
  TLobConverter::Start();
  ReportScanProblems();
  BeginRunTransaction();
}

void TLobImporter::BeginRunTransaction() {
  OwnTransaction = false;
  UseSavepoints = false;
  SinceCommit = 0;
  BytesSinceCommit = 0;
  SavepointSet = false;
  if (!Connection || Connection->InTransaction()) return;
  try {
    Connection->StartTransaction();
    OwnTransaction = true;
    UseSavepoints = true;
  } catch (const std::exception& e) {
    // A provider without transactions writes each record on its own.
    EngineLogDebug(std::string("Import runs without a transaction: ") + e.what());
  }
}

void TLobImporter::CommitRunTransaction() {
  if (!OwnTransaction) return;
  OwnTransaction = false;
  if (Connection->InTransaction()) Connection->Commit();
  Uncommitted.clear();
}

bool TLobImporter::CommitStored() {
  try {
    Connection->Commit();
    Uncommitted.clear();
    return true;
  } catch (const std::exception& e) {
    // Whatever the failed commit left open holds nothing that will be stored.
    if (Connection->InTransaction()) {
      try {
        Connection->Rollback();
      } catch (const std::exception&) {
      }
    }
    LoseTransaction(std::string("The commit failed: ") + e.what());
    return false;
  }
}

void TLobImporter::LoseTransaction(const std::string& reason) {
  OwnTransaction = UseSavepoints = SavepointSet = false;
  for (int index : Uncommitted) {
    Status->Errors += 1;
    RecordError(FileList[index], "Not stored: the database undid the transaction that held it.");
  }
  Uncommitted.clear();
  StopRun(reason.empty() ? "The database undid the transaction." : reason);
}

void TLobImporter::StopRun(const std::string& reason) {
  int64_t untried = static_cast<int64_t>(FileList.size()) - (RecordIndex + 1);
  std::string text = reason + " The import stops";
  text += untried > 0 ? fmt::format("; {} files were not tried.", untried) : ".";
  RecordError("Import stopped", text);
  Cancel();
}

void TLobImporter::AfterLoop() {
  if (!OwnTransaction) return;
  OwnTransaction = false;
  if (Uncommitted.empty()) {
    if (Connection->InTransaction()) Connection->Commit();
    return;
  }
  if (!Connection->InTransaction()) {
    LoseTransaction({});
  } else {
    CommitStored();
  }
  // The records just reported as not stored were counted as done.
  int64_t done = ProcessedCount - Status->Errors;
  Status->Done = done < 0 ? 0 : done;
}

void TLobImporter::Cleanup() {
  // A run that failed outside a record keeps the records written before the failure,
  // as a run without transactions would.
  if (OwnTransaction) {
    try {
      CommitRunTransaction();
    } catch (const std::exception& e) {
      EngineLogError(std::string("Commit after a failed import: ") + e.what());
    }
  }
  // The last file's bytes stay in the bound parameter until they are let go here.
  if (DataParam) DataParam->Clear();
  NameParam = DataParam = ExtParam = FolderParam = nullptr;
  DateParser.reset();
  FolderScanner.reset();
  FileList.clear();
  FileList.shrink_to_fit();
}

void TLobImporter::CountTotal() { Status->Total = static_cast<int64_t>(FileList.size()); }

bool TLobImporter::HasNext() { return RecordIndex < static_cast<int>(FileList.size()) - 1; }

void TLobImporter::Next() { ++RecordIndex; }

void TLobImporter::ConvertOneRecord() {
  const std::string& path = FileList[RecordIndex];
  bool savepoint = false;
  try {
    if (UseSavepoints) {
      // The savepoint of the record before stays set until this one replaces it, which
      // saves the server a round trip per record; the commit ends it.
      try {
        if (SavepointSet)
          Connection->RenewSavepoint(kRecordSavepoint);
        else
          Connection->Savepoint(kRecordSavepoint);
        SavepointSet = savepoint = true;
      } catch (const std::exception& e) {
        UseSavepoints = false;
        EngineLogDebug(std::string("Import runs without savepoints: ") + e.what());
      }
    }
    ImportFile(path);
    if (OwnTransaction) Uncommitted.push_back(RecordIndex);
  } catch (const std::exception& e) {
    const auto* dbError = dynamic_cast<const EDatabaseError*>(&e);
    // SQLite undoes the whole transaction on a full disk or an I/O error, InnoDB on a
    // deadlock, and a lost connection takes its transaction along.
    bool lost = OwnTransaction &&
                (!Connection->InTransaction() ||
                 (dbError && (!dbError->ConnectionUsable || dbError->TransactionUndone)));
    if (savepoint && !lost) {
      try {
        Connection->RollbackToSavepoint(kRecordSavepoint);
      } catch (const std::exception& inner) {
        lost = !Connection->InTransaction();
        if (!lost) EngineLogError(std::string("Rollback of a failed record: ") + inner.what());
      }
    }
    Status->Errors += 1;
    std::string item = path;
    if (dbError && dbError->Kind() == TDatabaseErrorKind::ValueTooLong)
      item = path + "\r\n" + "The LOB file size is big then LOB Max Column Size." + "\r\n";
    RecordError(item, e.what());
    if (lost) {
      LoseTransaction(dbError && !dbError->ConnectionUsable
                          ? "The connection to the database is lost, and with it the transaction."
                          : "");
      return;
    }
    if (dbError && !dbError->ConnectionUsable) {
      StopRun("The connection to the database is lost.");
      return;
    }
    if (dbError && dbError->Locked) {
      // Every later file would wait as long for the same lock: keep what is stored, stop.
      if (!OwnTransaction || CommitStored()) {
        OwnTransaction = false;
        StopRun("The database stays locked by another job.");
      }
      return;
    }
  }
  if (OwnTransaction && (++SinceCommit >= CommitEvery || BytesSinceCommit >= CommitEveryBytes)) {
    SinceCommit = 0;
    BytesSinceCommit = 0;
    SavepointSet = false;
    if (CommitStored()) Connection->StartTransaction();
  }
}

void TLobImporter::ImportFile(const std::string& path) {
  if (static_cast<size_t>(RecordIndex) >= ReadableCount)
    throw Exception(FolderErrors[RecordIndex - ReadableCount]);
  const TLobImportSession& s = *ImportSession;
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t lastDot = name.rfind('.');
  std::string ext = lastDot == std::string::npos ? std::string() : name.substr(lastDot + 1);

  bool numericKey = IsNumericFieldType(NameFieldType);
  std::string key = ImportKeyOfFileName(name, s.IncludeNameExt, numericKey);

  if (numericKey) {
    std::string digits;
    for (char c : key)
      if (c != '_') digits += c;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
      throw Exception("\"" + digits + "\" can not insert to field \"" + s.NameField + "\"");
    NameParam->SetAsLargeInt(value);
  } else if (IsDateFieldType(NameFieldType)) {
    if (DateFormat.empty()) DateFormat = DateParser->DetectFormat(key);
    NameParam->SetAsDateTime(DateParser->ParseDateTime(key, DateFormat));
  } else {
    NameParam->SetAsString(key);
  }

  if (ExtParam) ExtParam->SetAsString(ext);
  if (FolderParam) {
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (s.AfterLoadFolder) {
      size_t p = folder.find_last_of('/');
      if (p != std::string::npos && folder.size() > 1) folder = folder.substr(p + 1);
    }
    FolderParam->SetAsString(folder);
  }

  if (s.ImportType == TImportType::Update) {
    std::string keyText = IsDateFieldType(NameFieldType) || !numericKey
                              ? key
                              : std::to_string(NameParam->AsLargeInt());
    auto [it, fresh] = UpdateKeys.emplace(keyText, path);
    if (!fresh)
      RecordWarning(path, "The key \"" + keyText + "\" is also the key of \"" + it->second +
                              "\"; the row gets the value of the file imported last.");
  }

  switch (LobFieldType) {
    case ftString:
    case ftWideString:
      CheckRegularFile(path, MaxValue, MaxValueName);
      DataParam->SetAsString(ReadTextFile(path));
      break;
    case ftWideMemo:
      if (SameText(ext, "rtf")) {
        ReadRegularFileBytes(path, DataParam->BlobBuffer(ftWideMemo), MaxValue, MaxValueName);
      } else {
        CheckRegularFile(path, MaxValue, MaxValueName);
        DataParam->SetAsBlob(ReadTextFile(path), ftWideMemo);
      }
      break;
    default:
      // One buffer for every file of the run: a fresh one per file would cost the system
      // a page fault per 4 KB read.
      ReadRegularFileBytes(path, DataParam->BlobBuffer(LobFieldType), MaxValue, MaxValueName);
      break;
  }
  BytesSinceCommit += static_cast<int64_t>(DataParam->Data().size());

  Query->ExecSQL();
  if (s.ImportType == TImportType::Update && Query->RowsAffected() == 0)
    RecordWarning(path, "No row has the key \"" + key + "\"; nothing was updated.");
}
