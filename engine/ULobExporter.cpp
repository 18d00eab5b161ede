#include "engine/ULobExporter.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/UFileUtils.h"
#include "core/UStrUtils.h"
#include "database/UDBDictionary.h"
#include "engine/UEngineLog.h"
#include "engine/UFolderScanner.h"
#include "engine/UTaskSession.h"
#include "engine/UTextEncoding.h"

namespace fs = std::filesystem;

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// A value made into part of a path, into `out`: `map` gives each byte's replacement, or 0
// to drop it; control bytes are dropped and blanks at either end removed. Most values need
// none of it and are taken as they are, in one pass; `out` keeps its memory from the
// record before.
template <class TMap>
void CleanWith(std::string_view raw, TMap map, std::string& out) {
  auto unchanged = [&](char c) { return !IsControl(static_cast<unsigned char>(c)) && map(c) == c; };
  if (std::all_of(raw.begin(), raw.end(), unchanged) &&
      (raw.empty() || (raw.front() != ' ' && raw.back() != ' '))) {
    out.assign(raw);
    return;
  }
  out.clear();
  for (char c : raw)
    if (!IsControl(static_cast<unsigned char>(c)))
      if (char m = map(c)) out += m;
  size_t b = out.find_first_not_of(' ');
  if (b == std::string::npos) {
    out.clear();
    return;
  }
  out.erase(out.find_last_not_of(' ') + 1);
  out.erase(0, b);
}

// One path component taken from a value: never empty, "." or "..".
void MakeSafeComponent(std::string& s) {
  if (s.empty() || s == "." || s == "..") s.assign(1, '_');
}

void CleanFileName(std::string_view raw, std::string& out) {
  CleanWith(raw, [](char c) -> char {
    if (c == '\n' || c == '\r' || c == '"') return 0;
    return c == '?' || c == ':' || c == '\\' || c == '/' ? '_' : c;
  }, out);
}

void CleanExt(std::string_view raw, std::string& out) {
  CleanWith(raw, [](char c) -> char { return c == '\\' ? 0 : c == '/' ? '.' : c; }, out);
}

void CleanFolderValue(std::string_view raw, std::string& out) {
  CleanWith(raw, [](char c) { return c == '/' || c == '\\' ? '_' : c; }, out);
  MakeSafeComponent(out);
}

std::string_view WithoutTrailingSlashes(std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return folder;
}

bool IsLobKind(TFieldType t) { return IsBlobFieldType(t) || t == ftBytes || t == ftVarBytes; }
bool IsStringKind(TFieldType t) {
  return t == ftString || t == ftWideString || t == ftFixedChar || t == ftFixedWideChar ||
         t == ftGuid || t == ftMemo || t == ftWideMemo;
}

}  // namespace

void BuildExportName(const TExportNameInput& in, TExportName& out) {
  out.Cleaned = false;
  if (in.NameType == TNameType::Serial) {
    out.Name = std::to_string(in.Serial);
  } else {
    CleanFileName(in.NameValue, out.Name);
    if (out.Name.empty())
      out.Name = std::to_string(in.Serial);
    else
      MakeSafeComponent(out.Name);
    out.Cleaned = out.Name != in.NameValue;
  }

  std::string_view ext = in.ExtType == TExportExtType::Fixed ? in.Ext : in.ExtValue;
  if (!ext.empty() && ext[0] == '.') ext.remove_prefix(1);
  CleanExt(ext, out.Ext);
  if (out.Ext != ext) out.Cleaned = true;

  std::string_view base = WithoutTrailingSlashes(in.UnloadFolder);
  out.Folder.assign(base);
  switch (in.SubFolderCreateType) {
    case TSubFolderCreateType::PerSubCount: {
      if (in.SubCount < 1)
        throw Exception(fmt::format("SubCount must be 1 or more, not {}.", in.SubCount));
      int64_t n = in.SubCount;
      int64_t u = ((in.Serial - 1) / n) * n;
      out.Folder.append(1, '/').append(std::to_string(u + 1)).append(1, '-').append(std::to_string(u + n));
      break;
    }
    case TSubFolderCreateType::PerSubField: {
      CleanFolderValue(in.SubValue, out.Sub);
      if (out.Sub != in.SubValue) out.Cleaned = true;
      out.Folder.append(1, '/').append(out.Sub);
      break;
    }
    case TSubFolderCreateType::None:
      break;
  }
  if (!out.Folder.empty() && (static_cast<unsigned char>(out.Folder.front()) < 33 ||
                              static_cast<unsigned char>(out.Folder.back()) < 33))
    out.Folder = Trim(out.Folder);
  if (in.SubFolderCreateType != TSubFolderCreateType::None)
    out.Sub.assign(out.Folder, out.Folder.rfind('/') + 1);
  else
    out.Sub.clear();
  if (out.Sub.empty())
    out.Base.assign(out.Folder);
  else
    out.Base.assign(out.Folder, 0, out.Folder.size() - out.Sub.size() - 1);
  out.FileName.assign(out.Name);
  if (!out.Ext.empty()) out.FileName.append(1, '.').append(out.Ext);
  out.Path.assign(out.Folder).append(1, '/').append(out.FileName);
}

TExportName BuildExportName(const TExportNameInput& in) {
  TExportName out;
  BuildExportName(in, out);
  return out;
}

TLobExporter::TLobExporter(TUniConnection* connection, TDBDictionary* dictionary)
    : TLobConverter(connection, dictionary) {}

TLobExporter::~TLobExporter() {
  Writers.reset();
  CloseFolders();
}

void TLobExporter::AddProtectedFile(const std::string& path, const std::string& what) {
  if (!path.empty()) ProtectedPaths.emplace_back(path, what);
}

namespace {

// The folder and name under which `path` is listed, and, through a link, the file it
// names; nothing for a path whose folder does not exist.
void AddFolderEntries(const std::string& path, const std::string& what,
                      std::map<std::tuple<dev_t, ino_t, std::string>, std::string>& into) {
  std::vector<std::string> paths = {path};
  std::error_code ec;
  fs::path real = fs::weakly_canonical(path, ec);
  if (!ec && real.string() != path) paths.push_back(real.string());
  for (const std::string& p : paths) {
    fs::path f(p);
    std::string folder = f.parent_path().empty() ? "." : f.parent_path().string();
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0)
      into.emplace(std::make_tuple(st.st_dev, st.st_ino, f.filename().string()), what);
  }
}

}  // namespace

bool TLobExporter::WhereListMode() const {
  return ExportSession->FromType == TExportFromType::Table && !WhereList.empty();
}

void TLobExporter::Prepare() {
  if (!ExportSession) throw Exception("No export task is set.");
  const TLobExportSession& s = *ExportSession;
  WhereList.clear();
  if (s.FromType == TExportFromType::Table && s.WhereType == TWhereType::ListFile && !s.WhereListFile.empty()) {
    for (std::string& line : ReadListFileLines(s.WhereListFile, "where-list file"))
      // A blank line is no condition; it would export the table's first row.
      if (!Trim(line).empty()) WhereList.push_back(std::move(line));
  }
  Session = ExportSession;
  RecordRunningSession();
  RecordIndex = 0;
  AdvancePending = false;

  if (Trim(s.UnloadFolder).empty())
    throw Exception("The unload folder is empty: choose the folder to export to.");
  if (s.SubFolderCreateType == TSubFolderCreateType::PerSubCount && s.SubCount < 1)
    throw Exception(fmt::format(
        "SubCount must be 1 or more for sub-folders by serial numbers, not {}.", s.SubCount));
  if (s.SubFolderCreateType == TSubFolderCreateType::None && !fs::is_directory(WithoutTrailingSlashes(s.UnloadFolder)))
    throw Exception("The unload folder does not exist: " + s.UnloadFolder);

  Protected.clear();
  Written.clear();
  CloseFolders();
  // One name per run, so two runs into one folder, in this process or another, never
  // share a temporary file.
  static std::atomic<unsigned> runs{0};
  TempName = fmt::format(".vk-export-{}-{}.tmp", ::getpid(), ++runs);
  LinkByProc = false;
  Writers.reset();
  for (const auto& [path, what] : ProtectedPaths) AddFolderEntries(path, what, Protected);
  struct stat dbFile;
  if (Connection && !Connection->Database.empty() && ::stat(Connection->Database.c_str(), &dbFile) == 0 &&
      S_ISREG(dbFile.st_mode)) {
    // The database file and the journal files the engine keeps beside it.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
      AddFolderEntries(Connection->Database + suffix, "the database file of this run", Protected);
  }

  ExportColumn = s.ExportField;
  NameColumn = s.NameField;
  ExtColumn = s.ExtField;
  SubColumn = s.SubField;
  if (s.FromType == TExportFromType::Table) {
    LoadTableColumns(s.Schema, s.Table);
    ExportColumn = ResolveColumn(s.Schema, s.Table, s.ExportField, "export column");
    if (s.NameType == TNameType::FromField) NameColumn = ResolveColumn(s.Schema, s.Table, s.NameField, "name column");
    if (s.ExtType == TExportExtType::FromField)
      ExtColumn = ResolveColumn(s.Schema, s.Table, s.ExtField, "extension column");
    if (s.SubFolderCreateType == TSubFolderCreateType::PerSubField)
      SubColumn = ResolveColumn(s.Schema, s.Table, s.SubField, "sub-folder column");
  } else if (Trim(s.Query).empty()) {
    throw Exception("The export query is empty.");
  }

  Query->Close();
  Query->QueryRecCount = true;
  Query->UniDirectional = true;
  Query->FetchRows = 1;
  Query->SpecificOptions.SetValue("FetchAll", "False");
  OpenSelect();
  BindFields();
}

void TLobExporter::OpenSelect() {
  const TLobExportSession& s = *ExportSession;
  // The statement is built on a copy: the task given to the run stays as it was.
  TLobExportSession build = s;
  if (s.FromType == TExportFromType::Table) {
    // Table mode always builds its statement from the checked names; a statement left
    // in the task file by an earlier run is not trusted.
    build.Table = TableName;
    build.ExportField = ExportColumn;
    build.NameField = NameColumn;
    build.ExtField = ExtColumn;
    build.SubField = SubColumn;
    build.Query.clear();
    build.BuildSelectSQL(*Dictionary);
    if (!WhereList.empty()) build.AddWhere(WhereList[RecordIndex]);
  } else {
    build.BuildSelectSQL(*Dictionary);
  }
  SelectSQL = build.Query;
  Query->Close();
  Query->SetSQL(SelectSQL);
  Query->Open();
}

void TLobExporter::BindFields() {
  const TLobExportSession& s = *ExportSession;
  NameFieldRef = s.NameType == TNameType::FromField ? &Query->FieldByName(NameColumn) : nullptr;
  ExtFieldRef = s.ExtType == TExportExtType::FromField ? &Query->FieldByName(ExtColumn) : nullptr;
  SubFieldRef =
      s.SubFolderCreateType == TSubFolderCreateType::PerSubField ? &Query->FieldByName(SubColumn) : nullptr;
  BlobField = StringField = nullptr;
  TField& f = Query->FieldByName(ExportColumn);
  if (s.ExportFieldType == "LOB") {
    if (!IsLobKind(f.DataType))
      throw Exception(fmt::format("The export column \"{}\" is not a LOB column ({}).",
                                  ExportColumn, FieldTypeName(f.DataType)));
    BlobField = &f;
  } else {
    if (!IsStringKind(f.DataType))
      throw Exception(fmt::format("The export column \"{}\" is not a string column ({}).",
                                  ExportColumn, FieldTypeName(f.DataType)));
    StringField = &f;
  }
}

void TLobExporter::CountTotal() {
  if (WhereListMode())
    Status->Total = static_cast<int64_t>(WhereList.size());
  else
    Status->Total = CountRunTotal(*Query, Dictionary);
}

bool TLobExporter::HasNext() {
  if (WhereListMode()) return RecordIndex < static_cast<int>(WhereList.size());
  // The cursor moves on only now, after the record before was written: a large value is
  // written straight from the row the provider holds, which the move lets go.
  if (AdvancePending) {
    AdvancePending = false;
    Query->Next();
  }
  return !Query->Eof();
}

void TLobExporter::Next() {
  if (WhereListMode()) {
    Query->Close();
    OpenSelect();
    BindFields();
  }
  ReadValues();
  AdvancePending = !WhereListMode();  // a where-list item opens its own query
  ++RecordIndex;
}

void TLobExporter::ReadValues() {
  NoRecord = Query->Eof();
  NameValue.clear();
  ExtValue.clear();
  SubValue.clear();
  StringValue.clear();
  ValueIsNull = true;
  if (NoRecord) return;
  // Into the strings of the record before, which keep their memory.
  if (NameFieldRef) NameValue.assign(NameFieldRef->View());
  if (ExtFieldRef) ExtValue.assign(ExtFieldRef->View());
  if (SubFieldRef) SubValue.assign(SubFieldRef->View());
  if (StringField) {
    ValueIsNull = StringField->IsNull();
    StringValue = StringField->AsString();
  } else if (BlobField) {
    ValueIsNull = BlobField->IsNull();  // the bytes stay in the field until the cursor moves
  }
}

void TLobExporter::Start() {
  TLobConverter::Start();
  // Small files are written by a few threads while the next rows are read: the time of a
  // small file is mostly the kernel's, and it overlaps. A short run (a thread costs more
  // than a few files take) and a machine of one core write each file on the reading
  // thread, as does SetWriterThreads(0). An unknown total may be long.
  constexpr int64_t kFewFiles = 64;
  // A file waits in memory until a writer is done with it; the queue holds at most this
  // many bytes and files, and a value larger than kQueuedValue is written here instead
  // of copied.
  constexpr size_t kQueueBytes = 16 << 20, kQueueFiles = 256;
  if (WriterThreads > 0 && std::thread::hardware_concurrency() > 1 &&
      (Status->Total < 0 || Status->Total >= kFewFiles))
    Writers = std::make_unique<TExportWriters>(WriterThreads, kQueueBytes, kQueueFiles, TempName, LinkByProc,
                                               [this](const TExportRecord& r) { ReportRecord(r); });
}

void TLobExporter::ConvertOneRecord() {
  if (!Writers) {
    try {
      SaveRecord();
    } catch (const std::exception& e) {
      Status->Errors += 1;
      RecordError("Serial: " + std::to_string(RecordIndex), e.what());
    }
    return;
  }
  TExportRecord& record = Writers->Begin(RecordIndex);
  try {
    SaveRecord();
  } catch (const std::exception& e) {
    record.Folder.reset();
    record.Lines.push_back({true, e.what()});
  }
  Writers->End();
}

void TLobExporter::Warn(const std::string& message) {
  if (Writers)
    Writers->Current().Lines.push_back({false, message});
  else
    RecordWarning("Serial: " + std::to_string(RecordIndex), message);
}

void TLobExporter::ReportRecord(const TExportRecord& record) {
  std::string item = "Serial: " + std::to_string(record.Serial);
  for (const TExportRecord::TLine& line : record.Lines) {
    if (line.Error) {
      Status->Errors += 1;
      RecordError(item, line.Message);
    } else {
      RecordWarning(item, line.Message);
    }
  }
}

void TLobExporter::StopWriters(bool drain) {
  if (!Writers) return;
  std::unique_ptr<TExportWriters> writers = std::move(Writers);
  int64_t unwritten = 0;
  if (drain)
    writers->Drain();
  else
    unwritten = writers->Abandon();
  writers.reset();  // joined
  // The errors of the last files came after their records were counted as done.
  int64_t done = std::max<int64_t>(0, ProcessedCount - unwritten - Status->Errors);
  if (done != Status->Done) {
    Status->Done = done;
    Status->FireProgress();
  }
}

void TLobExporter::AfterLoop() {
  // A stopped run too: every queued file is written and logged before the run ends.
  StopWriters(true);
}

void TLobExporter::SaveRecord() {
  const TLobExportSession& s = *ExportSession;
  if (NoRecord) {
    if (WhereListMode())
      throw Exception("No record matches the where-list item: " + WhereList[RecordIndex - 1]);
    throw Exception("No record.");
  }
  TExportNameInput in;
  in.Serial = RecordIndex;
  in.NameType = s.NameType;
  in.NameValue = NameValue;
  in.ExtType = s.ExtType;
  in.ExtValue = ExtValue;
  in.Ext = s.Ext;
  in.UnloadFolder = s.UnloadFolder;
  in.SubFolderCreateType = s.SubFolderCreateType;
  in.SubCount = s.SubCount;
  in.SubValue = SubValue;
  BuildExportName(in, RecordName);
  const TExportName& name = RecordName;
  if (name.Cleaned)
    Warn("written as \"" + name.Path + "\" (name \"" + NameValue + "\", extension \"" +
                      (s.ExtType == TExportExtType::Fixed ? s.Ext : ExtValue) + "\")");
  TExportFolder& folder = FolderHandle(name);
  if (!Protected.empty())
    if (auto p = Protected.find(TFolderEntry(folder.Dev, folder.Ino, name.FileName)); p != Protected.end())
      throw Exception(fmt::format("\"{}\" is {}; it is not written over.", name.Path, p->second));
  if (Written.empty()) Written.reserve(static_cast<size_t>(std::clamp<int64_t>(Status->Total, 0, 1 << 20)));
  auto [it, fresh] = Written.emplace(name.Path, RecordIndex);
  if (!fresh) {
    Warn(fmt::format("\"{}\" was written by serial {} of this run; it now holds serial {}.", name.Path,
                     it->second, RecordIndex));
    it->second = RecordIndex;
    // The later record's file must be the one that stays.
    if (Writers) Writers->Drain();
  }
  if (StringField) {
    StringValue += '\n';  // a text file ends with its line end
    WriteFile(name, StringValue, "");
  } else {
    WriteFile(name, BlobField->View(), ". On Save LOB to file.");
  }
}

void TLobExporter::WriteFile(const TExportName& name, std::string_view bytes, const char* errorSuffix) {
  // A larger value is written from where the provider holds it, not copied again.
  constexpr size_t kQueuedValue = 8 << 20;
  if (Writers && bytes.size() <= kQueuedValue) {
    TExportRecord& r = Writers->Current();
    if (StringField)
      r.Bytes = std::move(StringValue);
    else
      r.Bytes.assign(bytes);
    r.FileName = name.FileName;
    r.Path = name.Path;
    r.ErrorSuffix = errorSuffix;
    r.Folder = Folder == SubFolder.get() ? SubFolder : BaseFolder;
    return;
  }
  try {
    WriteExportFile(*Folder, name.FileName, name.Path, bytes, TempName, LinkByProc);
  } catch (const std::exception& e) {
    throw Exception(e.what() + std::string(errorSuffix));
  }
}

TExportFolder& TLobExporter::FolderHandle(const TExportName& name) {
  // A folder let go here stays open while a writer still has a file queued for it.
  if (!BaseFolder || name.Base != BasePath) {
    CloseFolders();
    if (!name.Sub.empty()) ForceDirectoryPath(name.Base);
    // The unload folder is the user's choice and may itself be a link.
    int fd = ::open(name.Base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw Exception(fmt::format("Cannot open folder \"{}\": {}", name.Base, std::strerror(errno)));
    BaseFolder = std::make_shared<TExportFolder>(fd, AllowUnnamed);
    BasePath = name.Base;
  }
  if (name.Sub.empty()) {
    SubFolder.reset();
    SubName.clear();
    return *(Folder = BaseFolder.get());
  }
  if (SubFolder && SubName == name.Sub) return *(Folder = SubFolder.get());
  SubFolder.reset();
  SubName.clear();
  if (::mkdirat(BaseFolder->Fd, name.Sub.c_str(), 0777) != 0 && errno != EEXIST)
    throw Exception(fmt::format("Cannot create folder \"{}\": {}", name.Folder, std::strerror(errno)));
  // A link already in the target is not followed, whatever it points to.
  int fd = ::openat(BaseFolder->Fd, name.Sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (err == ELOOP || err == ENOTDIR)
      throw Exception(fmt::format("\"{}\" is a link or no folder; it is not followed.", name.Folder));
    throw Exception(fmt::format("Cannot open folder \"{}\": {}", name.Folder, std::strerror(err)));
  }
  SubFolder = std::make_shared<TExportFolder>(fd, AllowUnnamed);
  SubName = name.Sub;
  return *(Folder = SubFolder.get());
}

void TLobExporter::CloseFolders() {
  SubFolder.reset();
  BaseFolder.reset();
  Folder = nullptr;
  BasePath.clear();
  SubName.clear();
}

void TLobExporter::Cleanup() {
  // Reached with writers still running only when the run raised: the files not yet
  // started are left unwritten and uncounted, the ones written are logged. A log that
  // fails now must not hide why the run ended.
  try {
    StopWriters(false);
  } catch (const std::exception&) {
  }
  CloseFolders();
  Written.clear();
  Query->Close();
  BlobField = StringField = NameFieldRef = ExtFieldRef = SubFieldRef = nullptr;
  WhereList.clear();
  AdvancePending = false;
}
