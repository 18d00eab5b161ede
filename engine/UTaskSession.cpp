/*
 * Keeps import and export task settings in ini files and builds the select statement of an export.
 * Each session class has one static table of fields, and reading, writing and comparing all walk
 * that table, so a setting added there takes part in all three. Values pass through the table as
 * text, which ReadFields checks before it sets a member. A load sets FileName first, fills the
 * members and then derives the file extension and filter from the field type; a save first copies
 * the earlier file to ".bak".
 */
#include "engine/UTaskSession.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#include <sys/stat.h>

#include <fmt/format.h>

#include "core/UFileUtils.h"
#include "core/UIniFile.h"
#include "core/UMRUList.h"
#include "core/UStrUtils.h"
#include "database/UDBDictionary.h"

namespace fs = std::filesystem;

// Each session copies this pointer when it is constructed, so a store set later does not reach
// existing sessions. Null means no list is kept.
TMRUListFileStore* TTaskSession::DefaultMRUStore = nullptr;

// An ini value ends with its line, so a break inside it would cut the value and turn the rest into
// lines of its own. CR LF counts as one break: "a\r\nb" becomes "a b", while two separate breaks
// give two spaces.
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
  // When the path cannot be resolved the name is used as given. lexically_normal works on the text
  // alone, so "a/../b" becomes "b" without a look at the disk.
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
// holds a password, which makes it 0600. A link at the name is not the task's file: it is
// neither read nor written through (planted in a shared folder, it would have the save
// write the logon into, or copy out of, any file of the user's), and the save replaces it.
std::unique_ptr<TIniFile> OpenTaskIniForWrite(const std::string& fileName) {
  auto ini = std::make_unique<TIniFile>(fileName, TIniFile::KeepFileMode, TLinkAtName::Replace);
  // Looks at what the file holds before the new fields are written. That is enough while neither
  // field table has a password key; a field of that sort would have to be counted here as well.
  if (HoldsPassword(*ini)) ini->SetFileMode(0600);
  // The field writes wait in memory until WriteSession calls UpdateFile, so the file is not
  // rewritten key by key.
  ini->CacheUpdates = true;
  return ini;
}

// ------------------------------------------------------------------ field tables

template <class S>
using TField = TTaskField<S>;

// Get flattens line breaks but Set keeps the text as it comes. Saving and comparing both go
// through Get, so they see the same one-line form.
template <class S>
TField<S> TextField(const char* key, std::string S::*member, const char* olderKey = "") {
  TField<S> f;
  f.Key = key;
  f.OlderKey = olderKey;
  f.Get = [member](const S& s) { return OneLineValue(s.*member); };
  f.Set = [member](S& s, const std::string& v) { s.*member = v; };
  return f;
}

// A text with a fixed set of values; the first one is the default.
template <class S>
TField<S> WordField(const char* key, std::string S::*member, std::vector<std::string> words) {
  TField<S> f = TextField(key, member);
  f.Form = TField<S>::TForm::Word;
  // Copied before the list is moved away on the next line; the other way round front() would read
  // an emptied vector. The list must hold at least one word.
  f.Default = words.front();
  f.Words = std::move(words);
  return f;
}

template <class S>
TField<S> BoolField(const char* key, bool S::*member, bool def) {
  TField<S> f;
  f.Key = key;
  f.Form = TField<S>::TForm::Bool;
  f.Default = def ? "1" : "0";
  f.Get = [member](const S& s) { return std::string(s.*member ? "1" : "0"); };
  // Only "1" counts as true here. ReadFields turns "-1" and "True" into "1" before it calls Set;
  // any other caller has to do the same.
  f.Set = [member](S& s, const std::string& v) { s.*member = v == "1"; };
  return f;
}

template <class S>
TField<S> NumberField(const char* key, int S::*member, int64_t min, int64_t max) {
  TField<S> f;
  f.Key = key;
  f.Form = TField<S>::TForm::Number;
  // The lower bound doubles as the default, so a missing key reads as min.
  f.Default = std::to_string(min);
  f.Min = min;
  f.Max = max;
  f.Get = [member](const S& s) { return std::to_string(s.*member); };
  // The cast does not check the range. ReadFields has compared the value with Min and Max by then,
  // so max must itself fit an int.
  f.Set = [member](S& s, const std::string& v) { s.*member = static_cast<int>(std::stoll(v)); };
  return f;
}

// An integer mode stored as its number, 0 (the default) up to last.
template <class S, class E>
TField<S> ModeField(const char* key, E S::*member, E last) {
  TField<S> f;
  f.Key = key;
  f.Form = TField<S>::TForm::Number;
  f.Default = "0";
  // The last enumerator bounds what a file may hold. When a mode is added after it, the table
  // entry must name the new one, or ReadFields refuses its number.
  f.Max = static_cast<int64_t>(last);
  f.Get = [member](const S& s) { return std::to_string(static_cast<int>(s.*member)); };
  f.Set = [member](S& s, const std::string& v) { s.*member = static_cast<E>(std::stoi(v)); };
  return f;
}

// A yes/no value as task files hold it: "1"/"0" as written, and the Boolean texts
// "-1", "True" and "False" (any case) that settings files take. Anything else ("no",
// "off", "yes") is no answer: a first-character test would read "false" as yes.
std::optional<bool> ParseTaskBool(const std::string& raw) {
  // Trimmed and lowered first, so " TRUE " is yes; "1.0" matches none of the texts and gives no
  // answer.
  const std::string v = LowerCase(Trim(raw));
  if (v == "1" || v == "-1" || v == "true") return true;
  if (v == "0" || v == "false") return false;
  return std::nullopt;
}

template <class S>
std::string AllowedValues(const TField<S>& f) {
  if (f.Form == TField<S>::TForm::Bool) return "1 or 0 (True or False)";
  // A span of up to three numbers is spelled out, a wider one is given as a range: 0 to 2 reads
  // "0, 1 or 2", and 0 to 3 reads "a whole number from 0 to 3".
  if (f.Form == TField<S>::TForm::Number && f.Max - f.Min > 2)
    return fmt::format("a whole number from {} to {}", f.Min, f.Max);
  std::vector<std::string> values = f.Words;
  if (f.Form == TField<S>::TForm::Number)
    for (int64_t v = f.Min; v <= f.Max; ++v) values.push_back(std::to_string(v));
  std::string text;
  // The last value is joined by " or ", those between by ", ". For "LOB" and "String", i = 1 is
  // already the last, which gives "LOB or String".
  for (size_t i = 0; i < values.size(); ++i)
    text += (i == 0 ? "" : i + 1 == values.size() ? " or " : ", ") + values[i];
  return text;
}

// Reads every field of the table from the section. A key that is missing or empty gives
// the field's default; a value outside the field's set raises ETaskFileError.
template <class S>
void ReadFields(const TIniFile& ini, const char* section, const std::string& fileName, S& s) {
  for (const TField<S>& f : S::Fields()) {
    const std::string raw = ini.ReadString(section, f.Key, "");
    // A value of blanks only counts as not given and so takes the default instead of being
    // refused.
    const bool given = !Trim(raw).empty();
    auto refuse = [&]() {
      throw ETaskFileError(fmt::format("Invalid task file \"{}\": {} in section [{}] is \"{}\"; it must be {}.",
                                       fileName, f.Key, section, raw, AllowedValues(f)));
    };
    switch (f.Form) {
      case TField<S>::TForm::Text:
        // The older key is read only when the current key is absent. A current key that is present
        // but empty still wins, so a text the user cleared does not come back from the older key.
        f.Set(s, f.OlderKey.empty() || ini.ValueExists(section, f.Key)
                     ? raw
                     : ini.ReadString(section, f.OlderKey, ""));
        break;
      case TField<S>::TForm::Word:
        // Words are compared exactly, so "lob" is refused where "LOB" is allowed.
        if (given && std::find(f.Words.begin(), f.Words.end(), raw) == f.Words.end()) refuse();
        f.Set(s, given ? raw : f.Default);
        break;
      case TField<S>::TForm::Bool: {
        if (!given) {
          f.Set(s, f.Default);
          break;
        }
        const std::optional<bool> value = ParseTaskBool(raw);
        if (!value) refuse();
        // Stored in the "1"/"0" form that the field's Set understands.
        f.Set(s, *value ? "1" : "0");
        break;
      }
      case TField<S>::TForm::Number: {
        if (!given) {
          f.Set(s, f.Default);
          break;
        }
        // The ini reader gives the default for anything that is no number: two different
        // defaults tell that apart from a number.
        int64_t value = ini.ReadInteger(section, f.Key, 0);
        // For "abc" the two reads give 0 and 1 and differ, so it is refused; for "7" both give 7
        // and the bounds decide. The test runs on 64 bits, before Set narrows the value to int.
        if (value != ini.ReadInteger(section, f.Key, 1) || value < f.Min || value > f.Max) refuse();
        f.Set(s, std::to_string(value));
        break;
      }
    }
  }
}

// Writes every field of the table into the section, in table order.
template <class S>
void WriteFields(TIniFile& ini, const char* section, const S& s) {
  // Values go out under Key, never under OlderKey. A file read through an older key therefore
  // gains the current one on saving, and ReadFields prefers that from then on.
  for (const TField<S>& f : S::Fields()) {
    const std::string value = f.Get(s);
    switch (f.Form) {
      case TField<S>::TForm::Text:
      case TField<S>::TForm::Word:
        ini.WriteString(section, f.Key, value);
        break;
      case TField<S>::TForm::Bool:
        ini.WriteBool(section, f.Key, value == "1");
        break;
      case TField<S>::TForm::Number:
        ini.WriteInteger(section, f.Key, std::stoll(value));
        break;
    }
  }
}

// True when both sessions would store the same values.
template <class S>
bool FieldsEqual(const S& a, const TTaskSession& other) {
  // Sessions of different classes are unequal, whatever they hold.
  auto* b = dynamic_cast<const S*>(&other);
  if (!b) return false;
  // Compared as they would be stored: a clause with a line break equals its saved form with a
  // space, so IsChanged does not report it as a change. FileName is not in the tables and does not
  // count.
  for (const TField<S>& f : S::Fields())
    if (f.Get(a) != f.Get(*b)) return false;
  return true;
}

template <class S>
void WriteSession(const S& s, const std::string& fileName) {
  auto ini = OpenTaskIniForWrite(fileName);
  WriteFields(*ini, s.SectionName(), s);
  ini->UpdateFile();
}

}  // namespace

TTaskSession::TTaskSession() : MRUStore(DefaultMRUStore) {}

void TTaskSession::SaveToFile(const std::string& fileName) {
  // Set before AddToMRU, which takes the name from here.
  FileName = fileName;
  // The copy is made as the task itself is written: whole, under a temporary name, a link
  // at ".bak" replaced. Only a file stands for the earlier task; a link at the name is not
  // copied (nor followed by the save).
  struct stat st {};
  // lstat looks at the name itself; stat would follow a link and report the file behind it as a
  // regular one.
  if (::lstat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    try {
      TIniFile earlier(fileName, TIniFile::KeepFileMode, TLinkAtName::Replace);
      // The mask drops the file type bits: 0100644 becomes 0644. The copy gets 0600 when the
      // earlier file holds a password, or ".bak" would expose what the task file itself does not.
      const int mode = HoldsPassword(earlier) ? 0600 : static_cast<int>(st.st_mode & 07777);
      WriteFileAtomically(fileName + ".bak", ReadFileBytes(fileName), mode, TLinkAtName::Replace);
    } catch (const std::exception&) {
      // A failing backup copy does not stop the save.
    }
  }
  AddToMRU();
  // Last, because the backup above must read the earlier contents before they are replaced.
  WriteToIni(fileName);
}

void TTaskSession::LoadFromFile(const std::string& fileName) {
  // Set before reading, since the errors raised by ReadFields quote it. It keeps the name as
  // given; the absolute path serves only to open the file.
  FileName = fileName;
  ReadFromIni(TIniFile(AbsolutePath(fileName)));
}

void TTaskSession::LoadFromIni(const TIniFile& ini, const std::string& fileName) {
  FileName = fileName;
  ReadFromIni(ini);
}

void TTaskSession::CheckSection(const TIniFile& ini) const {
  // A session that was not loaded from a named file falls back on the ini's own name for the
  // messages.
  const std::string name = FileName.empty() ? ini.FileName() : FileName;
  if (!ini.SectionExists(SectionName())) {
    // An empty file has no section either, so it is told apart here to give the more exact
    // message.
    if (Trim(ini.GetText()).empty())
      throw ETaskFileError(
          fmt::format("The task file \"{}\" is empty; it needs an [{}] section.", name, SectionName()));
    throw ETaskFileError(fmt::format("The task file \"{}\" has no [{}] section.", name, SectionName()));
  }
  // A section without keys would load as pure defaults, so it is refused like a missing one.
  TStringList keys;
  ini.ReadSection(SectionName(), keys);
  if (keys.empty())
    throw ETaskFileError(
        fmt::format("The [{}] section of the task file \"{}\" holds no settings.", SectionName(), name));
}

void TTaskSession::SetKind(bool lob, const char* direction, const char* lobExt, const char* stringExt) {
  // For an import of LOBs this gives the extension "ilt" and the filter "Import Lob Task
  // (*.ilt)|*.ilt".
  DefaultExt = lob ? lobExt : stringExt;
  FileFilter = fmt::format("{} {} Task (*.{})|*.{}", direction, lob ? "Lob" : "String", DefaultExt, DefaultExt);
}

void TTaskSession::AddToMRU() {
  if (MRUStore && !MRUStore->Contains(FileName)) MRUStore->Add(FileName);
}

// Loads the file into a second session of the same class and compares the two. A session without a
// file name counts as changed. Only ETaskFileError is taken as an answer; other exceptions go on
// to the caller.
bool TTaskSession::IsChanged() const {
  if (FileName.empty()) return true;
  std::unique_ptr<TTaskSession> saved = CreateSameKind();
  saved->SetMRUStore(nullptr);
  try {
    saved->LoadFromFile(FileName);
  } catch (const ETaskFileError&) {
    return true;  // what the file holds cannot be this session
  }
  return !saved->Equals(*this);
}

std::string TTaskSession::GetDescription() const {
  return FileName.empty() ? GetDefaultDescription() : FileName;
}

// ------------------------------------------------------------------ import

const std::vector<TTaskField<TLobImportSession>>& TLobImportSession::Fields() {
  using S = TLobImportSession;
  // Built once, on the first call, and shared by all sessions. The order here is the order in
  // which keys are written and checked, so of several bad values the first in the table is the one
  // reported. UseMoreOptions is the one Boolean that is true when its key is missing.
  static const std::vector<TTaskField<S>> fields = {
      TextField("Schema", &S::Schema),
      TextField("Table", &S::Table),
      WordField("ImportFieldType", &S::ImportFieldType, {"LOB", "String"}),
      TextField("ImportField", &S::ImportField, "LobField"),
      ModeField("LoadFromType", &S::LoadFromType, TLoadFromType::ListFile),
      TextField("LoadListFile", &S::LoadListFile),
      TextField("LoadFolder", &S::LoadFolder),
      BoolField("IncludeSubFolder", &S::IncludeSubFolder, false),
      TextField("NameField", &S::NameField),
      BoolField("IncludeNameExt", &S::IncludeNameExt, false),
      ModeField("ImportType", &S::ImportType, TImportType::Update),
      ModeField("ExtType", &S::ExtType, TImportExtType::WithExt),
      TextField("Ext", &S::Ext),
      BoolField("UseMoreOptions", &S::UseMoreOptions, true),
      TextField("ExtensionField", &S::ExtensionField),
      TextField("FolderField", &S::FolderField),
      BoolField("AfterLoadFolder", &S::AfterLoadFolder, false),
  };
  return fields;
}

TLobImportSession::TLobImportSession() { SetFieldType("LOB"); }

void TLobImportSession::SetFieldType(const std::string& word) {
  ImportFieldType = word;
  // Any word but "LOB" selects the String extension and filter. The word itself is not checked
  // here; ReadFields does that for files.
  SetKind(word == "LOB", "Import", "ilt", "ist");
}

bool TLobImportSession::Equals(const TTaskSession& other) const { return FieldsEqual(*this, other); }

void TLobImportSession::WriteToIni(const std::string& fileName) const { WriteSession(*this, fileName); }

void TLobImportSession::ReadFromIni(const TIniFile& ini) {
  ReadFields(ini, SectionName(), FileName, *this);
  // ReadFields sets the member directly, past SetFieldType, so the extension and filter would
  // still be those of the earlier word without this call.
  SetFieldType(ImportFieldType);
}

bool TLobImportSession::IsBlank() const {
  // The text "select a directory" in the folder counts as no folder chosen.
  return FileName.empty() && (LoadFolder.empty() || LoadFolder == "select a directory");
}

std::unique_ptr<TTaskSession> TLobImportSession::CreateSameKind() const {
  return std::make_unique<TLobImportSession>();
}

std::string TLobImportSession::GetDefaultDescription() const {
  return "From : " + LoadFolder + "\r\n" + "To : " + Table;
}

// ------------------------------------------------------------------ export

const std::vector<TTaskField<TLobExportSession>>& TLobExportSession::Fields() {
  using S = TLobExportSession;
  // The keys "WhereClause" and "ExportField" are also found under their older names "Where" and
  // "LobField". SubCount runs from 0 to the largest 32-bit integer, which is what its int member
  // can hold.
  static const std::vector<TTaskField<S>> fields = {
      ModeField("FromType", &S::FromType, TExportFromType::Query),
      TextField("Schema", &S::Schema),
      TextField("Table", &S::Table),
      ModeField("WhereType", &S::WhereType, TWhereType::ListFile),
      TextField("WhereListFile", &S::WhereListFile),
      TextField("WhereClause", &S::WhereClause, "Where"),
      TextField("Query", &S::Query),
      WordField("ExportFieldType", &S::ExportFieldType, {"LOB", "String"}),
      TextField("ExportField", &S::ExportField, "LobField"),
      ModeField("NameType", &S::NameType, TNameType::Serial),
      TextField("NameField", &S::NameField),
      ModeField("ExtType", &S::ExtType, TExportExtType::Fixed),
      TextField("ExtField", &S::ExtField),
      TextField("Ext", &S::Ext),
      TextField("UnloadFolder", &S::UnloadFolder),
      ModeField("SubFolderCreateType", &S::SubFolderCreateType, TSubFolderCreateType::PerSubField),
      NumberField("SubCount", &S::SubCount, 0, std::numeric_limits<int32_t>::max()),
      TextField("SubField", &S::SubField),
  };
  return fields;
}

TLobExportSession::TLobExportSession() { SetFieldType("LOB"); }

void TLobExportSession::SetFieldType(const std::string& word) {
  ExportFieldType = word;
  SetKind(word == "LOB", "Export", "elt", "est");
}

void TLobExportSession::SetSubFolderCreateType(int radioIndex) {
  // Only 1 and 2 are cast; any other index, such as -1 for no selection, becomes None, so the
  // member never holds a number outside the enumeration.
  SubFolderCreateType = (radioIndex == 1 || radioIndex == 2) ? static_cast<TSubFolderCreateType>(radioIndex)
                                                             : TSubFolderCreateType::None;
}

bool TLobExportSession::Equals(const TTaskSession& other) const { return FieldsEqual(*this, other); }

void TLobExportSession::WriteToIni(const std::string& fileName) const { WriteSession(*this, fileName); }

void TLobExportSession::ReadFromIni(const TIniFile& ini) {
  ReadFields(ini, SectionName(), FileName, *this);
  SetFieldType(ExportFieldType);
  // Older files kept only a Boolean: sub-folders per serial range or none.
  if (Trim(ini.ReadString(SectionName(), "SubFolderCreateType", "")).empty()) {
    // Runs after ReadFields, which has by then set the mode to its default for the missing key;
    // the older Boolean overwrites that.
    const std::string older = ini.ReadString(SectionName(), "CreateSubFolder", "");
    // A blank older key is a definite no, not a missing answer, so only text that ParseTaskBool
    // cannot read reaches the error below.
    const std::optional<bool> value = Trim(older).empty() ? false : ParseTaskBool(older);
    if (!value)
      throw ETaskFileError(fmt::format("Invalid task file \"{}\": CreateSubFolder in section [{}] is \"{}\"; it must be "
                                       "1 or 0 (True or False).",
                                       FileName, SectionName(), older));
    SubFolderCreateType = *value ? TSubFolderCreateType::PerSubCount : TSubFolderCreateType::None;
  }
}

bool TLobExportSession::IsBlank() const {
  return FileName.empty() && (UnloadFolder.empty() || UnloadFolder == "select a directory");
}

std::unique_ptr<TTaskSession> TLobExportSession::CreateSameKind() const {
  return std::make_unique<TLobExportSession>();
}

std::string TLobExportSession::GetDefaultDescription() const {
  // The source line shows the table or the query, whichever the export reads from.
  return "From : " + (FromType == TExportFromType::Table ? Table : Query) + "\r\n" + "To : " + UnloadFolder;
}

void TLobExportSession::BuildSelectSQL(TDBDictionary& dictionary) {
  // A query already present is kept. The built text is stored in Query too, so a second call does
  // not build it again from settings changed in between.
  if (Query.empty()) {
    Query = "select " + dictionary.QuoteName(ExportField);
    // The exported column comes first; name, extension and sub-folder columns follow in this
    // order, and only when their mode reads a field. With a name field but a fixed extension and
    // no sub-folder field, the list has two columns.
    if (NameType == TNameType::FromField) Query += "," + dictionary.QuoteName(NameField);
    if (ExtType == TExportExtType::FromField) Query += "," + dictionary.QuoteName(ExtField);
    if (SubFolderCreateType == TSubFolderCreateType::PerSubField) Query += "," + dictionary.QuoteName(SubField);
    Query += " from " + dictionary.GetCatalogTableName(Schema, Table);
    // The other where modes add no condition to the statement here.
    if (WhereType == TWhereType::Clause) AddWhere(WhereClause);
  }
  // The empty test must come first, as back() on an empty string is undefined.
  if (!Query.empty() && Query.back() == ';') Query.pop_back();
}

void TLobExportSession::AddWhere(const std::string& condition) {
  size_t b = condition.find_first_not_of(" \t\r\n");
  // A blank condition adds nothing; a bare " where " would make the statement invalid.
  if (b == std::string::npos) return;
  size_t e = condition.find_last_not_of(" \t\r\n");
  // The trimmed, lower-case copy serves only for the test below, and the condition is appended as
  // written. "WHERE id > 5" and "limit 10" follow a single space, while "id > 5" becomes " where
  // id > 5".
  std::string probe = LowerCase(condition.substr(b, e - b + 1));
  if (probe.rfind("where", 0) == 0 || probe.rfind("limit", 0) == 0)
    Query += " " + condition;
  else
    Query += " where " + condition;
}
