#include "engine/ULobImporter.h"

#include <fmt/format.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/UFileReadAhead.h"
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
      s.ImportType, d.GetCatalogTableName(s.Schema, TableName), d.QuoteName(NameColumn),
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
  // Asked before the run's transaction begins: a read in it would make SQLite refuse the
  // first write at once, without waiting, while another job holds the write lock.
  bool canStream = false;
  if (StreamFrom > 0) {
    try {
      canStream = Connection->CanStreamValue(ImportSession->Schema, TableName, DataColumn,
                                             ImportSession->ImportType != TImportType::Update);
    } catch (const std::exception& e) {
      EngineLogDebug(std::string("Large files are read whole: ") + e.what());
    }
  }
  InsertUndoneAlone = false;
  if (ImportSession->ImportType == TImportType::Insert) {
    try {
      InsertUndoneAlone = Connection->UndoesRefusedInsert(ImportSession->Schema, TableName);
    } catch (const std::exception& e) {
      EngineLogDebug(std::string("Each file gets its own savepoint: ") + e.what());
    }
  }
  BeginRunTransaction();
  Stopped = false;
  BytesSinceWriteBack = 0;
  PendingCount = 0;
  PendingBytes = 0;
  // A refused batch is undone by its savepoint, so only a run with savepoints batches.
  Batching = UseSavepoints && BatchRows > 1 && Query->BatchSavesRoundTrips();
  // A value that fails half-written is undone by the record's savepoint.
  Streaming = UseSavepoints && canStream;
  // Text is decoded as it is read, in its turn; only bytes are read ahead.
  ReadAhead.reset();
  const bool bytes = LobFieldType != ftString && LobFieldType != ftWideString && LobFieldType != ftWideMemo;
  if (ReadAheadBytes > 0 && bytes && ReadableCount > 1) {
    const int64_t budget = Streaming ? std::min(ReadAheadBytes, StreamFrom) : ReadAheadBytes;
    ReadAhead = std::make_unique<TFileReadAhead>(FileList, ReadableCount, MaxValue, MaxValueName, budget);
  }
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
  Stopped = true;
  Cancel();
}

void TLobImporter::AfterLoop() {
  FlushPending(false);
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
  ReadAhead.reset();
  Pending.clear();
  PendingCount = 0;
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
  if (PendingCount == Pending.size()) Pending.emplace_back();
  TPendingRecord& record = Pending[PendingCount++];
  BindRecord(RecordIndex, record);
  if (!Batching) {
    PendingCount = 0;
    StoreRecord(record);
    return;
  }
  if (DataParam && record.Params[static_cast<size_t>(DataParam - Query->Params().data())].Stream()) {
    // A value in pieces goes on its own, after the records bound before it.
    const size_t slot = --PendingCount;
    FlushPending(true);
    if (!Stopped) StoreRecord(Pending[slot]);
    return;
  }
  PendingBytes += record.Bytes;
  // A batch ends where a commit is due, so commits fall on the same records as without.
  int rows = std::min(BatchRows, CommitEvery - SinceCommit);
  if (static_cast<int>(PendingCount) >= rows || PendingBytes >= BatchBytes ||
      BytesSinceCommit + PendingBytes >= CommitEveryBytes)
    FlushPending(true);
}

void TLobImporter::BindRecord(int index, TPendingRecord& record) {
  record.Index = index;
  record.Failure = nullptr;
  record.Warnings.clear();
  record.Key.clear();
  record.Bytes = 0;
  std::vector<TParam>& params = Query->Params();
  if (record.Params.size() != params.size()) record.Params = params;
  try {
    if (static_cast<size_t>(index) >= ReadableCount)
      throw Exception(FolderErrors[index - ReadableCount]);
    BindFile(FileList[index], record);
  } catch (...) {
    record.Failure = std::current_exception();
  }
  // The record takes the bound values; the query keeps the record's former buffers for
  // the next file, so no file needs fresh memory.
  for (size_t i = 0; i < params.size(); ++i) std::swap(params[i], record.Params[i]);
}

bool TLobImporter::SetRecordSavepoint() {
  // The savepoint before stays set until this one replaces it, which saves the server a
  // round trip; the commit ends it.
  try {
    if (SavepointSet)
      Connection->RenewSavepoint(kRecordSavepoint);
    else
      Connection->Savepoint(kRecordSavepoint);
    SavepointSet = true;
    return true;
  } catch (const std::exception& e) {
    UseSavepoints = false;
    EngineLogDebug(std::string("Import runs without savepoints: ") + e.what());
    return false;
  }
}

void TLobImporter::StoreRecord(TPendingRecord& record, int64_t batchRows,
                               std::exception_ptr batchFailure) {
  RecordIndex = record.Index;
  const std::string& path = FileList[record.Index];
  // A value in pieces lets its file go once stored or refused.
  struct TStreamRelease {
    std::vector<TParam>& Params;
    ~TStreamRelease() {
      for (TParam& p : Params)
        if (p.Stream()) p.Clear();
    }
  } release{record.Params};
  for (const std::string& warning : record.Warnings) RecordWarning(path, warning);
  // Asked before a record, not after it: what goes to disk early is what the records
  // before it wrote, and a run's last record is not followed by writing that its commit
  // would wait for anyway.
  if (WriteBackEvery > 0 && BytesSinceWriteBack >= WriteBackEvery) {
    BytesSinceWriteBack = 0;
    Connection->StartWriteBack();
  }
  BytesSinceCommit += record.Bytes;
  bool savepoint = false;
  try {
    if (record.Failure) std::rethrow_exception(record.Failure);
    if (batchFailure) std::rethrow_exception(batchFailure);
    int64_t rows = batchRows;
    if (rows < 0) {
      const bool inPieces =
          std::any_of(record.Params.begin(), record.Params.end(), [](const TParam& p) { return p.Stream() != nullptr; });
      if (UseSavepoints && (!InsertUndoneAlone || inPieces)) savepoint = SetRecordSavepoint();
      std::vector<TParam>& params = Query->Params();
      for (size_t i = 0; i < params.size(); ++i) std::swap(params[i], record.Params[i]);
      try {
        Query->ExecSQL();
      } catch (...) {
        for (size_t i = 0; i < params.size(); ++i) std::swap(params[i], record.Params[i]);
        throw;
      }
      for (size_t i = 0; i < params.size(); ++i) std::swap(params[i], record.Params[i]);
      rows = Query->RowsAffected();
    }
    if (ImportSession->ImportType == TImportType::Update && rows == 0)
      RecordWarning(path, "No row has the key \"" + record.Key + "\"; nothing was updated.");
    if (OwnTransaction) Uncommitted.push_back(record.Index);
    BytesSinceWriteBack += record.Bytes;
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

void TLobImporter::FlushPending(bool inLoop) {
  const size_t count = PendingCount;
  PendingCount = 0;
  PendingBytes = 0;
  if (count == 0) return;
  const int loopIndex = RecordIndex;
  std::vector<const std::vector<TParam>*> sets;
  std::vector<size_t> setOf;  // the pending slot of each set
  for (size_t i = 0; i < count; ++i)
    if (!Pending[i].Failure) {
      sets.push_back(&Pending[i].Params);
      setOf.push_back(i);
    }

  size_t next = 0;  // the first slot not yet reported
  if (sets.size() > 1 && UseSavepoints && OwnTransaction && SetRecordSavepoint()) {
    std::vector<int64_t> rows;
    size_t failedAt = 0;
    std::exception_ptr failure;
    bool lost = false;
    try {
      Query->ExecBatch(sets, rows, failedAt);
    } catch (const std::exception& e) {
      failure = std::current_exception();
      const auto* dbError = dynamic_cast<const EDatabaseError*>(&e);
      lost = !Connection->InTransaction() ||
             (dbError && (!dbError->ConnectionUsable || dbError->TransactionUndone));
      if (!lost) {
        try {
          Connection->RollbackToSavepoint(kRecordSavepoint);
        } catch (const std::exception& inner) {
          lost = !Connection->InTransaction();
          if (!lost) EngineLogError(std::string("Rollback of a failed batch: ") + inner.what());
        }
      }
    }
    // The rows a stored set touched, by its slot; sets after a failure have none.
    size_t set = 0;
    auto rowsOf = [&](size_t slot) -> int64_t {
      while (set < setOf.size() && setOf[set] < slot) ++set;
      return set < setOf.size() && setOf[set] == slot && set < rows.size() ? rows[set] : 0;
    };
    if (!failure) {
      for (; next < count && !Stopped; ++next)
        StoreRecord(Pending[next], Pending[next].Failure ? -1 : rowsOf(next));
    } else if (lost) {
      // The sets before the refused one were stored, and are lost with the transaction.
      const size_t failedSlot = failedAt < setOf.size() ? setOf[failedAt] : count - 1;
      for (; next < failedSlot && !Stopped; ++next)
        StoreRecord(Pending[next], Pending[next].Failure ? -1 : rowsOf(next));
      if (!Stopped) StoreRecord(Pending[failedSlot], -1, failure);
      next = count;
    }
    // Otherwise the batch is undone as a whole, and each record is stored on its own.
  }
  for (; next < count && !Stopped; ++next) StoreRecord(Pending[next]);

  // Slots that held a large file let its memory go.
  for (size_t i = 0; i < count; ++i)
    for (TParam& p : Pending[i].Params)
      if (p.Data().capacity() > (size_t{1} << 20)) p.Clear();
  if (Stopped)  // the records after the one that stopped the run were never tried
    ProcessedCount = inLoop ? RecordIndex : RecordIndex + 1;
  else
    RecordIndex = loopIndex;
  // In the loop the progress is counted after this record; after it, here.
  if (!inLoop) Status->Done = std::max<int64_t>(0, ProcessedCount - Status->Errors);
}

void TLobImporter::BindFile(const std::string& path, TPendingRecord& record) {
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
      record.Warnings.push_back("The key \"" + keyText + "\" is also the key of \"" + it->second +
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
      BindFileBytes(path, record.Index);
      break;
  }
  record.Key = key;
  record.Bytes = DataParam->Stream() ? DataParam->Stream()->Size : static_cast<int64_t>(DataParam->Data().size());
}

void TLobImporter::BindFileBytes(const std::string& path, int index) {
  if (ReadAhead && ReadAhead->Take(static_cast<size_t>(index), DataParam->BlobBuffer(LobFieldType))) return;
  if (!Streaming) {
    // One buffer for every file of the run: a fresh one per file would cost the system
    // a page fault per 4 KB read.
    ReadRegularFileBytes(path, DataParam->BlobBuffer(LobFieldType), MaxValue, MaxValueName);
    return;
  }
  auto reader = std::make_shared<TRegularFileReader>(path, MaxValue, MaxValueName);
  if (reader->Size() < StreamFrom) {
    std::string& bytes = DataParam->BlobBuffer(LobFieldType);
    bytes.resize(static_cast<size_t>(reader->Size()));
    reader->Read(bytes.data(), bytes.size());
    return;
  }
  TParam::TStream stream;
  stream.Size = reader->Size();
  stream.Schema = ImportSession->Schema;
  stream.Table = TableName;
  stream.Column = DataColumn;
  // An update keeps the name column as it is.
  if (ImportSession->ImportType != TImportType::Update) stream.OtherColumns.push_back(NameColumn);
  for (const std::string* c : {&ExtColumn, &FolderColumn})
    if (!c->empty()) stream.OtherColumns.push_back(*c);
  stream.Fill = [reader](char* out, size_t count) {
    reader->Read(out, count);
    if (reader->Position() == reader->Size()) reader->CheckAtEnd();
  };
  DataParam->SetAsStream(std::move(stream), LobFieldType);
}
