#pragma once
// Loads files into a table, one file per row: the content into the import column, a
// key taken from the file name into the name column, and optionally the file's
// extension and folder into two more columns. Inserts, or updates rows by key.

#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/UTypes.h"
#include "database/dac/UUniDAC.h"
#include "engine/ULobConverter.h"
#include "engine/UTaskSession.h"

class TFolderScanner;
class TDateFormatParser;
class TFileReadAhead;

// The statement text of an import: insert, or update by the name column. Names are
// quoted by `quote` and the table is already qualified; parameters are :p_name,
// :p_data, :p_ext and :p_folder. An empty extension or folder column takes no part.
std::string BuildImportStatement(TImportType importType, const std::string& qualifiedTable,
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

  void SetImportSession(const TLobImportSession* session) { ImportSession = session; }

  // A run commits after this many records or bytes, whichever comes first, so a killed
  // run keeps most of its work while a commit's sync stays a small part of the time.
  // Each record also has its own savepoint.
  int CommitEvery = 10000;
  int64_t CommitEveryBytes = int64_t{256} << 20;
  // Where the database takes many records in one exchange, small files go to it in
  // batches of up to this many records or bytes, under one savepoint; a batch the
  // database refuses is undone and its records stored one by one, each with its own.
  int BatchRows = 500;
  int64_t BatchBytes = int64_t{4} << 20;
  // Files from this size on go to a database that can take them in pieces without being
  // held whole, so a file costs the memory of a piece, not twice its size (the engine or
  // client library copies a value bound whole). Smaller files go whole: on PostgreSQL a
  // value in pieces costs a staging copy on the server.
  int64_t StreamFrom = int64_t{16} << 20;
  // Files are read on a thread of their own, up to this many bytes ahead of the one being
  // stored, so the reading overlaps the database's work; a file of this size or more is
  // read when its turn comes. 0: every file is read in its turn.
  int64_t ReadAheadBytes = int64_t{8} << 20;
  // After this many bytes stored the database is asked to start writing them to disk, so
  // that the disk works while the run goes on and a commit does not wait for all at once.
  int64_t WriteBackEvery = int64_t{16} << 20;

protected:
  void Prepare() override;
  void Start() override;
  void AfterLoop() override;
  void Cleanup() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  void CountTotal() override;

  // A file read and bound, waiting to be stored.
  struct TPendingRecord {
    int Index = 0;
    std::vector<TParam> Params;  // laid out as the query's parameters
    std::exception_ptr Failure;  // why the file could not be bound: nothing to store
    std::vector<std::string> Warnings;
    std::string Key;
    int64_t Bytes = 0;
  };
  // Reads the file of FileList[index] and binds its values into `record`.
  void BindRecord(int index, TPendingRecord& record);
  void BindFile(const std::string& path, TPendingRecord& record);
  // Binds the bytes of the file FileList[index] as the import value, in pieces where it is
  // large.
  virtual void BindFileBytes(const std::string& path, int index);
  // Stores one record with its own savepoint and reports it. With `batchRows` set, the
  // batch already stored it, touching that many rows; with `batchFailure` set, the batch
  // failed on it and the transaction is lost.
  void StoreRecord(TPendingRecord& record, int64_t batchRows = -1,
                   std::exception_ptr batchFailure = nullptr);
  // Stores the records waiting, in one batch where it can; in the loop or after it.
  void FlushPending(bool inLoop);
  bool SetRecordSavepoint();
  void BuildStatement();
  void FillFileList();

  void BeginRunTransaction();
  void CommitRunTransaction();
  // Commits the records stored since the last commit; when the commit fails they are
  // reported as not stored and the run stops. False then.
  bool CommitStored();
  // The database undid the run's transaction: every record stored since the last commit
  // becomes a failed one with a line of its own, and the run stops.
  void LoseTransaction(const std::string& reason);
  // Ends the loop after the current record with an error line that says why and how many
  // files were not tried.
  void StopRun(const std::string& reason);
  void ReportScanProblems();

  TStringList FileList;
  TFieldType LobFieldType = ftUnknown;
  TFieldType NameFieldType = ftUnknown;
  const TLobImportSession* ImportSession = nullptr;  // borrowed
  std::unique_ptr<TFolderScanner> FolderScanner;
  std::string DateFormat;
  std::unique_ptr<TDateFormatParser> DateParser;

  // Resolved for the run: exact column names, and which optional columns take part.
  std::string NameColumn, DataColumn, ExtColumn, FolderColumn;
  TParam* NameParam = nullptr;
  TParam* DataParam = nullptr;
  TParam* ExtParam = nullptr;
  TParam* FolderParam = nullptr;

  // Entries of FileList from this index on are folders that could not be read; their
  // messages are in FolderErrors, in the same order.
  size_t ReadableCount = 0;
  std::vector<std::string> FolderErrors;
  std::vector<std::pair<std::string, std::string>> ScanWarnings;  // path, message
  // Records stored since the last commit, by index into FileList.
  std::vector<int> Uncommitted;
  // The key of each file of an update run, with the file that first had it.
  std::unordered_map<std::string, std::string> UpdateKeys;
  int64_t MaxValue = 0;  // 0: no known limit
  std::string MaxValueName;

  std::vector<TPendingRecord> Pending;  // slots reused from batch to batch
  size_t PendingCount = 0;
  int64_t PendingBytes = 0;
  bool Batching = false;
  bool Streaming = false;  // the import column takes large files in pieces
  bool Stopped = false;  // StopRun ended the run

  bool OwnTransaction = false;
  bool UseSavepoints = false;
  bool SavepointSet = false;
  // The database undoes a refused one-row INSERT by itself: a record stored whole in one
  // statement needs no savepoint, only one whose value goes in pieces.
  bool InsertUndoneAlone = false;
  int SinceCommit = 0;
  int64_t BytesSinceCommit = 0;
  int64_t BytesSinceWriteBack = 0;
  // Declared last: its thread reads FileList until it is gone.
  std::unique_ptr<TFileReadAhead> ReadAhead;
};
