#include "engine/UTaskSession.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/UIniFile.h"
#include "core/UMRUList.h"
#include "core/UStrUtils.h"
#include "database/UDBDictionary.h"

namespace fs = std::filesystem;

TMRUListFileStore* TTaskSession::DefaultMRUStore = nullptr;

std::string OneLineValue(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += ' ';
    } else if (c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

std::string AbsolutePath(const std::string& fileName) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(fileName), ec);
  return ec ? fileName : p.lexically_normal().string();
}

// True when any section of the file holds a non-empty key whose name mentions a
// password: such a task file is written 0600.
bool HoldsPassword(const TIniFile& ini) {
  TStringList sections;
  ini.ReadSections(sections);
  for (const std::string& section : sections) {
    TStringList keys;
    ini.ReadSection(section, keys);
    for (const std::string& key : keys)
      if (LowerCase(key).find("password") != std::string::npos &&
          !ini.ReadString(section, key, "").empty())
        return true;
  }
  return false;
}

// Opens a task file for an update of one section. The file keeps its mode unless it
// holds a password, which makes it 0600.
std::unique_ptr<TIniFile> OpenTaskIniForWrite(const std::string& fileName) {
  int mode = TIniFile::KeepFileMode;
  {
    TIniFile probe(fileName);
    if (HoldsPassword(probe)) mode = 0600;
  }
  auto ini = std::make_unique<TIniFile>(fileName, mode);
  ini->CacheUpdates = true;
  return ini;
}

void WriteText(TIniFile& ini, const char* section, const char* key, const std::string& value) {
  ini.WriteString(section, key, OneLineValue(value));
}

}  // namespace

TTaskSession::TTaskSession() : MRUStore(DefaultMRUStore) {}

void TTaskSession::SaveToFile(const std::string& fileName) {
  FileName = fileName;
  std::error_code ec;
  if (fs::exists(fileName, ec)) {
    // A failing backup copy does not stop the save.
    fs::copy_file(fileName, fileName + ".bak", fs::copy_options::overwrite_existing, ec);
  }
  AddToMRU();
  WriteToIni(fileName);
}

void TTaskSession::LoadFromFile(const std::string& fileName) {
  FileName = fileName;
  ReadFromIni(AbsolutePath(fileName));
}

void TTaskSession::AddToMRU() {
  if (MRUStore && !MRUStore->Contains(FileName)) MRUStore->Add(FileName);
}

bool TTaskSession::IsChanged() const {
  if (FileName.empty()) return true;
  std::unique_ptr<TTaskSession> saved = CreateSameKind();
  saved->SetMRUStore(nullptr);
  saved->LoadFromFile(FileName);
  return !saved->Equals(*this);
}

std::string TTaskSession::GetDescription() const {
  return FileName.empty() ? GetDefaultDescription() : FileName;
}

// ------------------------------------------------------------------ import

static const char* const kImport = "Import";

TLobImportSession::TLobImportSession() { SetFieldType("LOB"); }

void TLobImportSession::SetFieldType(const std::string& word) {
  ImportFieldType = word;
  if (word == "LOB") {
    FileFilter = "Import Lob Task (*.ilt)|*.ilt";
    DefaultExt = "ilt";
  } else {
    FileFilter = "Import String Task (*.ist)|*.ist";
    DefaultExt = "ist";
  }
}

bool TLobImportSession::Equals(const TTaskSession& other) const {
  auto* o = dynamic_cast<const TLobImportSession*>(&other);
  if (!o) return false;
  return ImportFieldType == o->ImportFieldType && Schema == o->Schema && Table == o->Table &&
         ImportField == o->ImportField && LoadFromType == o->LoadFromType &&
         LoadListFile == o->LoadListFile && LoadFolder == o->LoadFolder &&
         IncludeSubFolder == o->IncludeSubFolder && NameField == o->NameField &&
         IncludeNameExt == o->IncludeNameExt && ImportType == o->ImportType &&
         ExtType == o->ExtType && Ext == o->Ext && UseMoreOptions == o->UseMoreOptions &&
         ExtensionField == o->ExtensionField && FolderField == o->FolderField &&
         AfterLoadFolder == o->AfterLoadFolder;
}

void TLobImportSession::WriteToIni(const std::string& fileName) {
  // The stored form is one line per value; keep the session equal to what its file holds.
  for (std::string* v : {&Schema, &Table, &ImportFieldType, &ImportField, &LoadListFile,
                         &LoadFolder, &NameField, &Ext, &ExtensionField, &FolderField})
    *v = OneLineValue(*v);
  auto ini = OpenTaskIniForWrite(fileName);
  WriteText(*ini, kImport, "Schema", Schema);
  WriteText(*ini, kImport, "Table", Table);
  WriteText(*ini, kImport, "ImportFieldType", ImportFieldType);
  WriteText(*ini, kImport, "ImportField", ImportField);
  ini->WriteInteger(kImport, "LoadFromType", LoadFromType);
  WriteText(*ini, kImport, "LoadListFile", LoadListFile);
  WriteText(*ini, kImport, "LoadFolder", LoadFolder);
  ini->WriteBool(kImport, "IncludeSubFolder", IncludeSubFolder);
  WriteText(*ini, kImport, "NameField", NameField);
  ini->WriteBool(kImport, "IncludeNameExt", IncludeNameExt);
  ini->WriteInteger(kImport, "ImportType", ImportType);
  ini->WriteInteger(kImport, "ExtType", ExtType);
  WriteText(*ini, kImport, "Ext", Ext);
  ini->WriteBool(kImport, "UseMoreOptions", UseMoreOptions);
  WriteText(*ini, kImport, "ExtensionField", ExtensionField);
  WriteText(*ini, kImport, "FolderField", FolderField);
  ini->WriteBool(kImport, "AfterLoadFolder", AfterLoadFolder);
  ini->UpdateFile();
}

void TLobImportSession::ReadFromIni(const std::string& fileName) {
  TIniFile ini(fileName);
  Schema = ini.ReadString(kImport, "Schema", "");
  Table = ini.ReadString(kImport, "Table", "");
  SetFieldType(ini.ReadString(kImport, "ImportFieldType", "LOB"));
  ImportField = ini.ReadString(kImport, "ImportField", ini.ReadString(kImport, "LobField", ""));
  LoadFromType = static_cast<int>(ini.ReadInteger(kImport, "LoadFromType", 0));
  LoadListFile = ini.ReadString(kImport, "LoadListFile", "");
  LoadFolder = ini.ReadString(kImport, "LoadFolder", "");
  IncludeSubFolder = ini.ReadBool(kImport, "IncludeSubFolder", false);
  NameField = ini.ReadString(kImport, "NameField", "");
  IncludeNameExt = ini.ReadBool(kImport, "IncludeNameExt", false);
  ImportType = static_cast<int>(ini.ReadInteger(kImport, "ImportType", 0));
  ExtType = static_cast<int>(ini.ReadInteger(kImport, "ExtType", 0));
  Ext = ini.ReadString(kImport, "Ext", "");
  UseMoreOptions = ini.ReadBool(kImport, "UseMoreOptions", true);
  ExtensionField = ini.ReadString(kImport, "ExtensionField", "");
  FolderField = ini.ReadString(kImport, "FolderField", "");
  AfterLoadFolder = ini.ReadBool(kImport, "AfterLoadFolder", false);
}

bool TLobImportSession::IsBlank() const {
  return FileName.empty() && (LoadFolder.empty() || LoadFolder == "select a directory");
}

std::unique_ptr<TTaskSession> TLobImportSession::CreateSameKind() const {
  return std::make_unique<TLobImportSession>();
}

std::string TLobImportSession::GetDefaultDescription() const {
  return "From : " + LoadFolder + "\r\n" + "To : " + Table;
}

// ------------------------------------------------------------------ export

static const char* const kExport = "Export";

TLobExportSession::TLobExportSession() { SetFieldType("LOB"); }

void TLobExportSession::SetFieldType(const std::string& word) {
  ExportFieldType = word;
  if (word == "LOB") {
    FileFilter = "Export Lob Task (*.elt)|*.elt";
    DefaultExt = "elt";
  } else {
    FileFilter = "Export String Task (*.est)|*.est";
    DefaultExt = "est";
  }
}

void TLobExportSession::SetSubFolderCreateType(int radioIndex) {
  SubFolderCreateType = (radioIndex == 1 || radioIndex == 2) ? radioIndex : 0;
}

bool TLobExportSession::Equals(const TTaskSession& other) const {
  auto* o = dynamic_cast<const TLobExportSession*>(&other);
  if (!o) return false;
  return ExportFieldType == o->ExportFieldType && FromType == o->FromType &&
         Schema == o->Schema && Table == o->Table && WhereType == o->WhereType &&
         WhereClause == o->WhereClause && WhereListFile == o->WhereListFile &&
         Query == o->Query && ExportField == o->ExportField && NameType == o->NameType &&
         NameField == o->NameField && ExtType == o->ExtType && ExtField == o->ExtField &&
         Ext == o->Ext && UnloadFolder == o->UnloadFolder &&
         SubFolderCreateType == o->SubFolderCreateType && SubCount == o->SubCount &&
         SubField == o->SubField;
}

void TLobExportSession::WriteToIni(const std::string& fileName) {
  // The stored form is one line per value; keep the session equal to what its file holds.
  for (std::string* v : {&Schema, &Table, &WhereListFile, &WhereClause, &Query, &ExportFieldType,
                         &ExportField, &NameField, &ExtField, &Ext, &UnloadFolder, &SubField})
    *v = OneLineValue(*v);
  auto ini = OpenTaskIniForWrite(fileName);
  ini->WriteInteger(kExport, "FromType", FromType);
  WriteText(*ini, kExport, "Schema", Schema);
  WriteText(*ini, kExport, "Table", Table);
  ini->WriteInteger(kExport, "WhereType", WhereType);
  WriteText(*ini, kExport, "WhereListFile", WhereListFile);
  WriteText(*ini, kExport, "WhereClause", WhereClause);
  WriteText(*ini, kExport, "Query", Query);
  WriteText(*ini, kExport, "ExportFieldType", ExportFieldType);
  WriteText(*ini, kExport, "ExportField", ExportField);
  ini->WriteInteger(kExport, "NameType", NameType);
  WriteText(*ini, kExport, "NameField", NameField);
  ini->WriteInteger(kExport, "ExtType", ExtType);
  WriteText(*ini, kExport, "ExtField", ExtField);
  WriteText(*ini, kExport, "Ext", Ext);
  WriteText(*ini, kExport, "UnloadFolder", UnloadFolder);
  ini->WriteInteger(kExport, "SubFolderCreateType", SubFolderCreateType);
  ini->WriteInteger(kExport, "SubCount", SubCount);
  WriteText(*ini, kExport, "SubField", SubField);
  ini->UpdateFile();
}

void TLobExportSession::ReadFromIni(const std::string& fileName) {
  TIniFile ini(fileName);
  FromType = static_cast<int>(ini.ReadInteger(kExport, "FromType", 0));
  Schema = ini.ReadString(kExport, "Schema", "");
  Table = ini.ReadString(kExport, "Table", "");
  WhereType = static_cast<int>(ini.ReadInteger(kExport, "WhereType", 0));
  WhereListFile = ini.ReadString(kExport, "WhereListFile", "");
  WhereClause = ini.ReadString(kExport, "WhereClause", ini.ReadString(kExport, "Where", ""));
  Query = ini.ReadString(kExport, "Query", "");
  SetFieldType(ini.ReadString(kExport, "ExportFieldType", "LOB"));
  ExportField = ini.ReadString(kExport, "ExportField", ini.ReadString(kExport, "LobField", ""));
  NameType = static_cast<int>(ini.ReadInteger(kExport, "NameType", 0));
  NameField = ini.ReadString(kExport, "NameField", "");
  ExtType = static_cast<int>(ini.ReadInteger(kExport, "ExtType", 0));
  ExtField = ini.ReadString(kExport, "ExtField", "");
  Ext = ini.ReadString(kExport, "Ext", "");
  UnloadFolder = ini.ReadString(kExport, "UnloadFolder", "");
  int legacy = ini.ReadBool(kExport, "CreateSubFolder", false) ? 1 : 0;
  SetSubFolderCreateType(static_cast<int>(ini.ReadInteger(kExport, "SubFolderCreateType", legacy)));
  SubCount = static_cast<int>(ini.ReadInteger(kExport, "SubCount", 0));
  SubField = ini.ReadString(kExport, "SubField", "");
}

bool TLobExportSession::IsBlank() const {
  return FileName.empty() && (UnloadFolder.empty() || UnloadFolder == "select a directory");
}

std::unique_ptr<TTaskSession> TLobExportSession::CreateSameKind() const {
  return std::make_unique<TLobExportSession>();
}

std::string TLobExportSession::GetDefaultDescription() const {
  return "From : " + (FromType == 0 ? Table : Query) + "\r\n" + "To : " + UnloadFolder;
}

void TLobExportSession::BuildSelectSQL(TDBDictionary& dictionary) {
  if (Query.empty()) {
    Query = "select " + dictionary.QuoteName(ExportField);
    if (NameType == 0) Query += "," + dictionary.QuoteName(NameField);
    if (ExtType == 0) Query += "," + dictionary.QuoteName(ExtField);
    if (SubFolderCreateType == 2) Query += "," + dictionary.QuoteName(SubField);
    Query += " from " + dictionary.GetQualifiedTableName(Schema, Table);
    if (WhereType == 0) AddWhere(WhereClause);
  }
  if (!Query.empty() && Query.back() == ';') Query.pop_back();
}

void TLobExportSession::AddWhere(const std::string& condition) {
  size_t b = condition.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return;
  size_t e = condition.find_last_not_of(" \t\r\n");
  std::string probe = LowerCase(condition.substr(b, e - b + 1));
  if (probe.rfind("where", 0) == 0 || probe.rfind("limit", 0) == 0)
    Query += " " + condition;
  else
    Query += " where " + condition;
}
