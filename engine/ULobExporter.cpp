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

TLobExporter::~TLobExporter() { CloseFolders(); }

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

void TLobExporter::ConvertOneRecord() {
  try {
    SaveRecord();
  } catch (const std::exception& e) {
    Status->Errors += 1;
    RecordError("Serial: " + std::to_string(RecordIndex), e.what());
  }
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
    RecordWarning("Serial: " + std::to_string(RecordIndex),
                  "written as \"" + name.Path + "\" (name \"" + NameValue + "\", extension \"" +
                      (s.ExtType == TExportExtType::Fixed ? s.Ext : ExtValue) + "\")");
  int folder = FolderHandle(name);
  if (!Protected.empty())
    if (auto p = Protected.find(TFolderEntry(FolderDev, FolderIno, name.FileName)); p != Protected.end())
      throw Exception(fmt::format("\"{}\" is {}; it is not written over.", name.Path, p->second));
  if (Written.empty()) Written.reserve(static_cast<size_t>(std::clamp<int64_t>(Status->Total, 0, 1 << 20)));
  auto [it, fresh] = Written.emplace(name.Path, RecordIndex);
  if (!fresh) {
    RecordWarning("Serial: " + std::to_string(RecordIndex),
                  fmt::format("\"{}\" was written by serial {} of this run; it now holds serial {}.",
                              name.Path, it->second, RecordIndex));
    it->second = RecordIndex;
  }
  if (StringField) {
    StringValue += '\n';  // a text file ends with its line end
    WriteFileOnce(folder, name, StringValue);
  } else {
    try {
      WriteFileOnce(folder, name, BlobField->View());
    } catch (const std::exception& e) {
      throw Exception(std::string(e.what()) + ". On Save LOB to file.");
    }
  }
}

int TLobExporter::FolderHandle(const TExportName& name) {
  if (BaseFd < 0 || name.Base != BasePath) {
    CloseFolders();
    if (!name.Sub.empty()) ForceDirectoryPath(name.Base);
    // The unload folder is the user's choice and may itself be a link.
    BaseFd = ::open(name.Base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (BaseFd < 0)
      throw Exception(fmt::format("Cannot open folder \"{}\": {}", name.Base, std::strerror(errno)));
    BasePath = name.Base;
    UnnamedFiles = AllowUnnamed;
    struct stat st;
    if (::fstat(BaseFd, &st) == 0) FolderDev = st.st_dev, FolderIno = st.st_ino;
  }
  if (name.Sub.empty()) {
    if (SubFd >= 0) {
      ::close(SubFd);
      SubFd = -1;
      SubName.clear();
      struct stat st;
      if (::fstat(BaseFd, &st) == 0) FolderDev = st.st_dev, FolderIno = st.st_ino;
    }
    return BaseFd;
  }
  if (SubFd >= 0 && SubName == name.Sub) return SubFd;
  if (SubFd >= 0) ::close(SubFd);
  SubFd = -1;
  SubName.clear();
  if (::mkdirat(BaseFd, name.Sub.c_str(), 0777) != 0 && errno != EEXIST)
    throw Exception(fmt::format("Cannot create folder \"{}\": {}", name.Folder, std::strerror(errno)));
  // A link already in the target is not followed, whatever it points to.
  SubFd = ::openat(BaseFd, name.Sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (SubFd < 0) {
    int err = errno;
    if (err == ELOOP || err == ENOTDIR)
      throw Exception(fmt::format("\"{}\" is a link or no folder; it is not followed.", name.Folder));
    throw Exception(fmt::format("Cannot open folder \"{}\": {}", name.Folder, std::strerror(err)));
  }
  SubName = name.Sub;
  UnnamedFiles = AllowUnnamed;
  struct stat st;
  if (::fstat(SubFd, &st) == 0) FolderDev = st.st_dev, FolderIno = st.st_ino;
  return SubFd;
}

void TLobExporter::CloseFolders() {
  if (SubFd >= 0) ::close(SubFd);
  if (BaseFd >= 0) ::close(BaseFd);
  SubFd = BaseFd = -1;
  BasePath.clear();
  SubName.clear();
}

namespace {

// Writes all of `bytes`; 0 or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Gives the unnamed file `fd` the name `name` in `folder`; 0 or the errno. Linking the
// descriptor itself is the cheap way; kernels before 6.10 allow it only with a
// capability, and then the link through /proc, open to any user, serves. `byProc`
// remembers which of the two works.
int LinkUnnamed(int fd, int folder, const char* name, bool& byProc) {
  if (!byProc) {
    if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return errno;
  }
  char proc[40];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, proc, folder, name, AT_SYMLINK_FOLLOW) != 0) return errno;
  byProc = true;
  return 0;
}

int RenameIn(int folder, const std::string& from, const std::string& to) {
  return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

// No partial file ever carries the final name. Where the file system has unnamed files
// (O_TMPFILE), the bytes go to one and it is linked under its name once complete: one
// directory change per file, and a killed run leaves nothing behind. Else, and when the
// name is already taken, the file is written under a temporary name in the same folder
// and renamed over it, so a link already there is replaced, not followed. No sync: the
// file is as safe as any other written by a program, and a sync per file would cost
// more than the write.
void TLobExporter::WriteFileOnce(int folder, const TExportName& name, std::string_view bytes) {
  if (UnnamedFiles) {
    int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      int err = WriteAll(fd, bytes);
      if (err != 0) {
        ::close(fd);
        throw Exception(fmt::format("Cannot write file \"{}\": {}", name.Path, std::strerror(err)));
      }
      err = LinkUnnamed(fd, folder, name.FileName.c_str(), LinkByProc);
      if (err == EEXIST) {
        ::unlinkat(folder, TempName.c_str(), 0);
        err = LinkUnnamed(fd, folder, TempName.c_str(), LinkByProc);
        if (err == 0 && (err = RenameIn(folder, TempName, name.FileName)) != 0)
          ::unlinkat(folder, TempName.c_str(), 0);
      }
      ::close(fd);
      if (err == 0) return;
      if (err != ENOENT && err != EPERM && err != EOPNOTSUPP)
        throw Exception(fmt::format("Cannot write file \"{}\": {}", name.Path, std::strerror(err)));
      // No way to name an unnamed file here (no /proc): write it again the other way.
      UnnamedFiles = false;
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      UnnamedFiles = false;  // a file system or kernel without unnamed files
    } else {
      throw Exception(fmt::format("Cannot create file \"{}\": {}", name.Path, std::strerror(errno)));
    }
  }
  int fd = ::openat(folder, TempName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) throw Exception(fmt::format("Cannot create file \"{}\": {}", name.Path, std::strerror(errno)));
  int err = WriteAll(fd, bytes);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0) err = RenameIn(folder, TempName, name.FileName);
  if (err != 0) {
    ::unlinkat(folder, TempName.c_str(), 0);
    throw Exception(fmt::format("Cannot write file \"{}\": {}", name.Path, std::strerror(err)));
  }
}

void TLobExporter::Cleanup() {
  CloseFolders();
  Written.clear();
  Query->Close();
  BlobField = StringField = NameFieldRef = ExtFieldRef = SubFieldRef = nullptr;
  WhereList.clear();
  AdvancePending = false;
}
