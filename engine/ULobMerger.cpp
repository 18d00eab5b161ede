#include "engine/ULobMerger.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/UStrUtils.h"
#include "database/UDBDictionary.h"

namespace fs = std::filesystem;

TLobMerger::TLobMerger(TUniConnection* connection, TDBDictionary* dictionary)
    : TLobConverter(connection, dictionary) {}

TLobMerger::~TLobMerger() {
  if (FileStream) std::fclose(FileStream);
  if (!TempName.empty()) ::unlink(TempName.c_str());
}

std::string TLobMerger::BuildStatement(const std::string& quotedField,
                                       const std::string& qualifiedTable,
                                       const std::string& where) {
  std::string sql = "select " + quotedField + " from " + qualifiedTable;
  std::string trimmed = Trim(where);
  if (!trimmed.empty()) {
    if (LowerCase(trimmed).rfind("where", 0) == 0)
      sql += " " + where;
    else
      sql += " where " + where;
  }
  return sql;
}

void TLobMerger::Prepare() {
  RecordIndex = 0;
  AdvancePending = false;
  if (Trim(FileName).empty()) throw Exception("No merge file is given.");
  // The target must not be the database the rows are read from.
  if (Connection && !Connection->Database.empty()) {
    std::error_code ec;
    if (fs::exists(FileName, ec) && fs::equivalent(FileName, Connection->Database, ec))
      throw Exception("The merge file \"" + FileName + "\" is the open database file.");
  }
  LoadTableColumns(Schema, Table);
  std::string column = ResolveColumn(Schema, Table, LobField, "merge column");
  Query->Close();
  // Counted before the cursor opens: a count asked once rows are streaming would make a
  // server provider read the whole rest of the result into memory first.
  Query->QueryRecCount = true;
  Query->UniDirectional = true;
  Query->FetchRows = 1000;
  Query->SetSQL(BuildStatement(Dictionary->QuoteName(column),
                               Dictionary->GetCatalogTableName(Schema, TableName), Where));
  Query->Open();
  const fs::path target(FileName);
  const fs::path temp = target.parent_path() / ("." + target.filename().string() + ".part");
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) {
    // Left by a run that was killed: ours to replace, but never followed if a link.
    ::unlink(temp.c_str());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  }
  if (fd < 0 || !(FileStream = ::fdopen(fd, "wb"))) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    throw Exception(fmt::format("Cannot create file \"{}\": {}", FileName, std::strerror(err)));
  }
  TempName = temp.string();
}

void TLobMerger::CountTotal() { Status->Total = CountRunTotal(*Query, Dictionary); }

bool TLobMerger::HasNext() {
  // The cursor moves on only now, after the value was written: a provider may lend a large
  // value from the row it holds, which the move lets go.
  if (AdvancePending) {
    AdvancePending = false;
    Query->Next();
  }
  return !Query->Eof();
}

void TLobMerger::Next() {
  ValueIsNull = Query->Fields(0).IsNull();
  AdvancePending = true;
  ++RecordIndex;
}

void TLobMerger::ConvertOneRecord() {
  try {
    if (ValueIsNull) return;
    std::string_view value = Query->Fields(0).View();
    size_t n = value.empty() ? 0 : std::fwrite(value.data(), 1, value.size(), FileStream);
    if (n != value.size() || std::fwrite("\r\n", 1, 2, FileStream) != 2)
      throw Exception(fmt::format("Cannot write file \"{}\": {}", FileName, std::strerror(errno)));
  } catch (const std::exception& e) {
    Status->Errors += 1;
    RecordError("Serial: " + std::to_string(RecordIndex), e.what());
  }
}

void TLobMerger::AfterLoop() {
  // Buffered bytes are written here, so a full disk fails the run instead of passing.
  if (FileStream && std::fflush(FileStream) != 0)
    throw Exception(fmt::format("Cannot write file \"{}\": {}", FileName, std::strerror(errno)));
}

void TLobMerger::Finish() {
  if (IsCancelled()) {
    Status->StoppedNote = fmt::format("The merge file \"{}\" was not written.", FileName);
  } else if (FileStream) {
    const bool closed = std::fclose(FileStream) == 0;
    FileStream = nullptr;
    if (!closed || std::rename(TempName.c_str(), FileName.c_str()) != 0)
      throw Exception(fmt::format("Cannot write file \"{}\": {}", FileName, std::strerror(errno)));
    TempName.clear();
  }
  TLobConverter::Finish();
}

void TLobMerger::Cleanup() {
  AdvancePending = false;
  if (FileStream) {
    std::fclose(FileStream);
    FileStream = nullptr;
  }
  if (!TempName.empty()) {
    ::unlink(TempName.c_str());
    TempName.clear();
  }
  Query->Close();
  MemoryStream.clear();
  MemoryStream.shrink_to_fit();
}
