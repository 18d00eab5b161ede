/*
 * Carries logon settings between ini sections, name=value parameters, the option's own fields, and
 * the live connection and tunnel. The base class reads and writes the password; TDBLogonOption
 * adds the Unicode, SSH and SSL settings and then the fields that a type lists in its IniFields
 * and ParamFields tables. Saved passwords are encrypted on the way to a file and decrypted on the
 * way back. Recent logons are ini files of their own, found by caption through a list. The text
 * parsers at the top serve these paths.
 */
#include "database/ULogonOption.h"

#include <fmt/format.h>

#include <charconv>

#include "core/UIniFile.h"
#include "core/ULog.h"
#include "core/UMRUList.h"
#include "core/UPasswordCipher.h"
#include "core/UShellQuote.h"
#include "core/UStrUtils.h"
#include "core/UTimeUtils.h"
#include "database/UDBTypes.h"
#include "database/USSHConnection.h"
#include "database/dac/UUniDAC.h"

namespace {

// Stored-logon files hold passwords: owner only.
constexpr int kSecretFileMode = 0600;

// A stored password that cannot be decrypted (another KeyText, a damaged file) loads as
// empty with a warning, so that the user can type it again instead of every dialog failing.
// Without a key text at all the reason is kept in `unreadable` too: a run that then has no
// password fails with it.
std::string DecryptStored(const std::string& stored, const std::string& what, const std::string& fileName,
                          const std::string& section, std::string& unreadable) {
  unreadable.clear();
  // WriteIni stores an empty password as empty text without encrypting it, so empty text is no
  // failure here and gives no warning.
  if (stored.empty()) return {};
  try {
    return DecryptPassword(stored);
  } catch (const EKeyTextMissing& e) {
    // TDBLogon::LogonByIni throws this text when no run-time password fills the gap. The handler
    // below leaves it empty, so there the logon goes on with an empty password.
    unreadable = fmt::format("The saved {} in section {} of \"{}\" cannot be decrypted because {}.", what, section,
                             fileName, e.Message());
    TLog::GetGlobalLogger()->Warn(unreadable);
    return {};
  } catch (const Exception& e) {
    TLog::GetGlobalLogger()->Warn(fmt::format(
        "The stored {} in section {} of {} can not be decrypted and is ignored: {}", what,
        section, fileName, e.Message()));
    return {};
  }
}

}  // namespace

// ------------------------------------------------------------------ helpers

std::string ParamValue(const TStringList& params, const std::string& name) {
  // The first parameter of that name decides, even when its value is empty. The text is split at
  // the first "=" and both sides are trimmed, so "Password = a=b" gives "a=b"; an entry without
  // "=" is skipped.
  for (const std::string& p : params) {
    auto eq = p.find('=');
    if (eq == std::string::npos) continue;
    if (SameText(Trim(p.substr(0, eq)), name)) return Trim(p.substr(eq + 1));
  }
  return {};
}

std::string ParamValue(const TStringList& params, const std::string& name,
                       const std::string& fallback) {
  std::string value = ParamValue(params, name);
  // An empty value counts as absent: "name=" also leads to the fallback.
  return value.empty() ? ParamValue(params, fallback) : value;
}

std::string FormatCmdLineParams(const std::vector<std::pair<std::string, std::string>>& params) {
  std::string out;
  // Each pair starts with a blank, the first one too; KnownParamNames finds the names in this text
  // by that blank.
  for (const auto& [name, value] : params) out += " " + name + "=" + ShellDoubleQuote(value);
  return out;
}

std::string OdbcAttributeValue(const std::string& value, const std::string& what) {
  // FreeTDS and others end a braced value at the first "}" whatever follows it: the rest
  // of such a value would become attributes of its own.
  if (value.find('}') != std::string::npos)
    throw Exception("The " + what +
                    " can not contain the character \"}\" on an ODBC connection: the driver "
                    "would end the value there and read the rest as settings.");
  // Braces keep a separator or an outer blank inside the value: "a;b" becomes "{a;b}", while "ab"
  // and an empty value stay as they are.
  bool brace = value.find_first_of(";{=") != std::string::npos ||
               (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  return brace ? "{" + value + "}" : value;
}

// The whole trimmed text must be one number that fits 32 bits: "+22" gives 22, while "", "+",
// "22x" and "3000000000" fail. The plus sign is skipped by hand because from_chars does not accept
// one. The value counts only when the result is true, since "22x" has already stored 22 when it is
// refused.
static bool TryStrToInt(const std::string& text, int32_t& value) {
  std::string t = Trim(text);
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (first != last && *first == '+') ++first;
  if (first == last) return false;
  auto [ptr, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && ptr == last;
}

int32_t StrToIntDef(const std::string& text, int32_t def) {
  int32_t value;
  return TryStrToInt(text, value) ? value : def;
}

int32_t StrToInt(const std::string& text) {
  int32_t value;
  if (!TryStrToInt(text, value)) throw EConvertError("\"" + text + "\" is an invalid integer");
  return value;
}

// Takes "true" and "false" in any case, or an integer where anything but 0 is true, so "-1" is
// true and "yes" fails. On failure the caller's value is left untouched, and WriteIni relies on
// that for its default.
bool TryStrToBool(const std::string& text, bool& value) {
  // The comma operator first assigns the value and then returns true for success; the two lines of
  // this form below work alike.
  if (SameText(text, "true")) return value = true, true;
  if (SameText(text, "false")) return value = false, true;
  int32_t number;
  if (TryStrToInt(text, number)) return value = number != 0, true;
  return false;
}

bool StrToBool(const std::string& text) {
  bool value;
  if (!TryStrToBool(text, value)) throw EConvertError("\"" + text + "\" is not a valid boolean.");
  return value;
}

std::string BoolToStr(bool value) { return value ? "True" : "False"; }

// ------------------------------------------------------------------ SSH option

void TSSHConnectionOption::CopyToTunnel(TSSHConnection& tunnel) const {
  // Only the host and logon settings are copied. The tunnel's destination port is set by
  // TDBLogon::LogonByIni, once the connection's port is known.
  tunnel.Host = Host;
  tunnel.Port = Port;
  tunnel.UserName = UserName;
  tunnel.Password = Password;
}

void TSSHConnectionOption::CopyFromTunnel(const TSSHConnection& tunnel) {
  Host = tunnel.Host;
  Port = tunnel.Port;
  UserName = tunnel.UserName;
  Password = tunnel.Password;
}

// ------------------------------------------------------------------ TLogonOption

TLogonOption::TLogonOption() : StoreDescriptor(std::make_unique<TStoreInfoDesc>()) {}

TLogonOption::~TLogonOption() = default;

void TLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  // ReadIni is virtual, so this call also reads the keys that a derived option adds.
  ReadIni(ini, section);
}

void TLogonOption::LoadFromIni(TIniFile& ini, const std::string& section) { ReadIni(ini, section); }

void TLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName, kSecretFileMode);
  ini.CacheUpdates = true;
  // Keys of an earlier save (a password no longer to be kept, SSH settings no longer
  // used) must not survive.
  ini.EraseSection(section);
  WriteIni(ini, section);
  ini.UpdateFile();
}

void TLogonOption::ReadIni(TIniFile& ini, const std::string& section) {
  SavePassword = ini.ReadBool(section, "SavePassword", false);
  if (SavePassword) {
    // Without this flag the stored text is taken as plain, so a section written by hand can give
    // SavePassword and a readable Password.
    PasswordEncrypted = ini.ReadBool(section, "PasswordEncrypted", false);
    std::string stored = ini.ReadString(section, "Password", "");
    PasswordUnreadable.clear();
    Password = PasswordEncrypted ? DecryptStored(stored, "password", ini.FileName(), section, PasswordUnreadable)
                                 : stored;
  } else {
    // Cleared so that a reload does not keep the password of the section read before; TDBLogon
    // puts its run-time password only into an empty one.
    PasswordEncrypted = false;
    Password.clear();
    PasswordUnreadable.clear();
  }
}

void TLogonOption::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteBool(section, "SavePassword", SavePassword);
  // The flag follows SavePassword because a saved password that is not empty always goes through
  // EncryptPassword. If the two drifted apart, ReadIni would take cipher text for the password or
  // try to decrypt plain text.
  ini.WriteBool(section, "PasswordEncrypted", SavePassword);
  ini.WriteString(section, "Password",
                  SavePassword && !Password.empty() ? EncryptPassword(Password) : "");
}

std::string TLogonOption::Describe() const { return {}; }

void TLogonOption::OpenRecentList(const std::string& prefix) {
  // The store key "MsSql" with the prefix "Import" gives the list name "import_mssql", and without
  // a prefix "mssql".
  std::string name = LowerCase(GetStoreKey());
  if (!prefix.empty()) name = LowerCase(prefix) + "_" + name;
  RecentList = std::make_unique<TStoreInfoMRUList>(name, 20);
}

void TLogonOption::GetRecentCaptions(TStringList& items) {
  items.clear();
  // A list that was opened before, perhaps with a prefix, stays in use; the one without a prefix
  // is opened only when there is none yet.
  if (!RecentList) OpenRecentList("");
  TStoreInfoDesc desc;
  for (int i = 0; i < RecentList->Count(); ++i) {
    RecentList->Get(i, desc);
    items.push_back(desc.Caption);
  }
}

void TLogonOption::LoadRecent(const std::string& caption) {
  if (!RecentList) OpenRecentList("");
  std::string file = RecentList->GetIniFileByCaption(caption);
  // With an empty file name the option keeps its present settings, and the caller is not told.
  if (!file.empty()) LoadFromIni(file, GetStoreKey());
}

void TLogonOption::SaveAsRecent(const std::string& caption) {
  if (!RecentList) OpenRecentList("");
  TDateTime now = Now();
  // Store key + "_yyyy_mm_dd_hh_nn_ss.ini", created 0600 (a suffix when the second is taken).
  std::string file = CreateStoredLogonFile(GetStoreKey(), now);
  // The file is written before the list learns of it, so a save that throws adds no entry. The
  // same moment is used for the file name and the displayed time, which keeps the two in step.
  SaveToIni(file, GetStoreKey());
  StoreDescriptor->Time = FormatDisplayTimestamp(now);
  StoreDescriptor->IniFile = file;
  StoreDescriptor->Caption = caption;
  RecentList->Add(*StoreDescriptor);
}

// ------------------------------------------------------------------ TDBLogonOption

TDBLogonOption::TDBLogonOption()
    : SSHOption(std::make_unique<TSSHConnectionOption>()),
      SSLOption(std::make_unique<TSSLConnectionOption>()) {}

TDBLogonOption::~TDBLogonOption() = default;

std::string TDBLogonOption::GetStoreKey() const { return StoreKeyOf(GetDBTypeName()); }

std::string TDBLogonOption::GetLogonType() const { return GetDBTypeName(); }

std::string TDBLogonOption::Describe() const {
  return fmt::format("DBType: {}, UseSSH: {}, UseUnicode: {}", GetDBTypeName(),
                     UseSSH ? "-1" : "0", UseUnicode);
}

void TDBLogonOption::ReadIni(TIniFile& ini, const std::string& section) {
  TLogonOption::ReadIni(ini, section);
  // The setting is held as text, so whatever boolean form the file used becomes "True" or "False"
  // here.
  UseUnicode = BoolToStr(ini.ReadBool(section, "UseUnicode", false));
  UseSSH = ini.ReadBool(section, "UseSSH", false);
  UseSSL = ini.ReadBool(section, "UseSSL", false);
  // With the flag off, the SSH fields are not reset and may still hold values of an earlier load;
  // the same goes for SSL below. Code that uses them has to look at UseSSH or UseSSL first.
  if (UseSSH) {
    TSSHConnectionOption& ssh = *SSHOption;
    ssh.Host = ini.ReadString(section, "SSHHost", "");
    ssh.Port = static_cast<int32_t>(ini.ReadInteger(section, "SSHPort", 22));
    ssh.UserName = ini.ReadString(section, "SSHUserName", "");
    ssh.SavePassword = ini.ReadBool(section, "SSHSavePassword", false);
    if (ssh.SavePassword) {
      ssh.PasswordEncrypted = ini.ReadBool(section, "SSHPasswordEncrypted", false);
      std::string stored = ini.ReadString(section, "SSHPassword", "");
      // The SSH password follows the rules of the database password: plain unless flagged as
      // encrypted, and with the reason kept when the key text is missing.
      ssh.PasswordUnreadable.clear();
      ssh.Password = ssh.PasswordEncrypted
                         ? DecryptStored(stored, "SSH password", ini.FileName(), section, ssh.PasswordUnreadable)
                         : stored;
    } else {
      ssh.PasswordEncrypted = false;
      ssh.Password.clear();
      ssh.PasswordUnreadable.clear();
    }
  }
  if (UseSSL) {
    TSSLConnectionOption& ssl = *SSLOption;
    ssl.CACert = ini.ReadString(section, "SSLCACert", "");
    ssl.Cert = ini.ReadString(section, "SSLCert", "");
    ssl.Key = ini.ReadString(section, "SSLKey", "");
    ssl.CipherList = ini.ReadString(section, "SSLCipherList", "");
    ssl.ServerCertDN = ini.ReadString(section, "SSLServerCertDN", "");
  }
  // Each row names an ini key, a default and a pointer to the member that takes the value. A type
  // adds a setting by adding a row, and WriteIni saves it from the same table.
  for (const TIniField& f : IniFields()) this->*f.Field = ini.ReadString(section, f.Key, f.Default);
}

void TDBLogonOption::WriteIni(TIniFile& ini, const std::string& section) {
  TLogonOption::WriteIni(ini, section);
  bool unicode = false;
  // The result is ignored on purpose: for text that is no boolean, unicode stays false and is
  // written so.
  TryStrToBool(UseUnicode, unicode);
  ini.WriteBool(section, "UseUnicode", unicode);
  ini.WriteBool(section, "UseSSH", UseSSH);
  ini.WriteBool(section, "UseSSL", UseSSL);
  // Written for the file's sake; ReadIni does not read it back, as the type is fixed by the
  // option's class.
  ini.WriteString(section, "DBType", GetDBTypeName());
  if (UseSSH) {
    const TSSHConnectionOption& ssh = *SSHOption;
    ini.WriteString(section, "SSHHost", ssh.Host);
    ini.WriteInteger(section, "SSHPort", ssh.Port);
    ini.WriteString(section, "SSHUserName", ssh.UserName);
    ini.WriteBool(section, "SSHSavePassword", ssh.SavePassword);
    ini.WriteBool(section, "SSHPasswordEncrypted", ssh.SavePassword);
    ini.WriteString(section, "SSHPassword", ssh.SavePassword && !ssh.Password.empty()
                                                ? EncryptPassword(ssh.Password)
                                                : "");
  }
  if (UseSSL) {
    const TSSLConnectionOption& ssl = *SSLOption;
    ini.WriteString(section, "SSLCACert", ssl.CACert);
    ini.WriteString(section, "SSLCert", ssl.Cert);
    ini.WriteString(section, "SSLKey", ssl.Key);
    ini.WriteString(section, "SSLCipherList", ssl.CipherList);
    ini.WriteString(section, "SSLServerCertDN", ssl.ServerCertDN);
  }
  for (const TIniField& f : IniFields()) ini.WriteString(section, f.Key, this->*f.Field);
}

const std::vector<TDBLogonOption::TIniField>& TDBLogonOption::IniFields() const {
  // Static because a reference is returned; a type that does not override this simply has no
  // fields of its own.
  static const std::vector<TIniField> none;
  return none;
}

const std::vector<TDBLogonOption::TParamField>& TDBLogonOption::ParamFields() const {
  static const std::vector<TParamField> none;
  return none;
}

void TDBLogonOption::LoadFromParams(const TStringList& params) {
  for (const TParamField& p : ParamFields()) {
    // No fallback is not the fallback "": that would read a parameter without a name.
    std::string value = p.Fallback.empty() ? ParamValue(params, p.Name)
                                           : ParamValue(params, p.Name, p.Fallback);
    if (p.Case == TParamCase::Lower) value = LowerCase(value);
    // A parameter that is absent or empty resets its field to IfEmpty, so nothing from an earlier
    // load survives. IfEmpty is used as written, since the lower-casing above has already been
    // done.
    this->*p.Field = value.empty() ? p.IfEmpty : value;
  }
}

std::string TDBLogonOption::GetCmdLineParams() const {
  std::vector<std::pair<std::string, std::string>> values;
  // CmdLineValue, where a row has one, is a member function that computes the text to write;
  // otherwise the field itself is written.
  for (const TParamField& p : ParamFields())
    values.emplace_back(p.Name, p.CmdLineValue ? (this->*p.CmdLineValue)() : this->*p.Field);
  return FormatCmdLineParams(values);
}

// Gives the accepted parameter names in lower case. Names may occur twice, because the rows of
// ParamFields are listed first and found again in the written text.
TStringList TDBLogonOption::KnownParamNames() const {
  TStringList names;
  for (const TParamField& p : ParamFields()) {
    names.push_back(LowerCase(p.Name));
    if (!p.Fallback.empty()) names.push_back(LowerCase(p.Fallback));
  }
  // A type that reads more than its fields writes those too: ` name="value"` each, the
  // value quoted with backslash escapes.
  const std::string written = GetCmdLineParams();
  size_t i = 0;
  // In the text ` server="a b" port="1"` the blank at 0 and the "=" at 7 give "server". The quoted
  // value is then stepped over up to position 13, so the blank inside "a b" is not taken for the
  // start of a name.
  while ((i = written.find(' ', i)) != std::string::npos) {
    size_t eq = written.find('=', i);
    if (eq == std::string::npos) break;
    names.push_back(LowerCase(written.substr(i + 1, eq - i - 1)));
    i = eq + 1;
    if (i < written.size() && written[i] == '"') {
      // A backslash also skips the character after it, so an escaped quote does not end the value.
      // A value without a closing quote runs to the end of the text, and the next find then stops
      // the loop.
      for (++i; i < written.size() && written[i] != '"'; ++i)
        if (written[i] == '\\') ++i;
      ++i;
    }
  }
  return names;
}

bool TDBLogonOption::ValidateServerLogon(const std::string& username, const std::string& server,
                                         const std::string& port) {
  // Reports just the first missing entry, in the order username, password, server, port, and an
  // empty message means success. The port is only tested for being present, not for being a
  // number.
  ErrorMessage.clear();
  if (username.empty()) ErrorMessage = "Please enter Username.";
  else if (Password.empty()) ErrorMessage = "Please enter Password.";
  else if (server.empty()) ErrorMessage = "Please enter Server (hostname or ip).";
  else if (port.empty()) ErrorMessage = "Please enter Port.";
  return ErrorMessage.empty();
}

void TDBLogonOption::ApplyServerLogon(TUniConnection& connection, const std::string& server,
                                      const std::string& port, int32_t defaultPort,
                                      const std::string& username,
                                      const std::string& database) const {
  connection.Server = server;
  // Text that is no 32-bit integer gives the default instead of an error: with a default of 5432,
  // both "" and "54x" connect to 5432.
  connection.Port = StrToIntDef(port, defaultPort);
  connection.Username = username;
  connection.Password = Password;
  connection.Database = database;
}

void TDBLogonOption::ReadServerLogon(const TUniConnection& connection, std::string& server,
                                     std::string& port, std::string& username,
                                     std::string& database) {
  server = connection.Server;
  port = std::to_string(connection.Port);
  username = connection.Username;
  // The password goes straight into the option, where the base class keeps it; the other values go
  // to the caller's variables, as each type has its own fields for them.
  Password = connection.Password;
  database = connection.Database;
}

void TDBLogonOption::ApplySSLCertificates(TNameValueList& options) const {
  if (UseSSL) {
    options.SetValue("SSLCACert", SSLOption->CACert);
    options.SetValue("SSLCert", SSLOption->Cert);
    options.SetValue("SSLKey", SSLOption->Key);
  } else {
    // Removed rather than left alone, because the connection may still carry the certificates of
    // an earlier logon that used SSL.
    options.Remove("SSLCACert");
    options.Remove("SSLCert");
    options.Remove("SSLKey");
  }
}

void TDBLogonOption::WarnServerNotVerified(const std::string& server) const {
  const std::string text = fmt::format(
      "The connection to the {} server {} is encrypted, but the server is not verified: "
      "no CA certificate is given, so anyone on the way could pose as the server.",
      GetDBTypeName(), server);
  // This only logs, to the global and the "cmdline" logger; it does not stop the connect.
  TLog::GetGlobalLogger()->Warn(text);
  TLog::GetLogger("cmdline")->Warn(text);
}

void TDBLogonOption::ReadSSLCertificates(const TNameValueList& options) {
  // UseSSL must already be settled when this is called, because with it off the three paths are
  // emptied whatever the connection holds.
  SSLOption->CACert = UseSSL ? options.Value("SSLCACert") : "";
  SSLOption->Cert = UseSSL ? options.Value("SSLCert") : "";
  SSLOption->Key = UseSSL ? options.Value("SSLKey") : "";
}

void TDBLogonOption::ReadFromConnectionWithSSH(const TUniConnection& connection,
                                               const TSSHConnection& tunnel) {
  // Taken from the tunnel's present state, so a tunnel that is set up but closed reads as no SSH,
  // though its host and user are still copied.
  UseSSH = tunnel.IsTunnelActive();
  SSHOption->CopyFromTunnel(tunnel);
  ReadFromConnection(connection);
}

void TDBLogonOption::ApplyToConnectionWithSSH(TUniConnection& connection,
                                              TSSHConnection& tunnel) {
  SSHOption->CopyToTunnel(tunnel);
  ApplyToConnection(connection);
  // Remembered now because TDBLogon::LogonByIni overwrites Server and Port with the tunnel's local
  // end afterwards. GetDisplayText needs the real ones.
  FDestServer = connection.Server;
  FDestPort = connection.Port;
  // Through the tunnel the server is reached as 127.0.0.1, a name its certificate does
  // not hold: the certificate is still checked against the CA, its name not (the SSH
  // host's key vouches for the way there).
  TNameValueList& o = connection.SpecificOptions;
  if (UseSSH) {
    // Only the full check is lowered, and only by its name part; any other mode stays as the type
    // has set it.
    if (o.Value("SSLMode") == "smVerifyFull") o.SetValue("SSLMode", "smVerifyCA");
    o.SetValue("SSLVerifyServerName", "False");
  } else {
    // A direct logon takes back what an earlier logon through the tunnel may have set on the same
    // connection.
    o.Remove("SSLVerifyServerName");
  }
}

// Does nothing unless a type overrides it. TDBLogon calls it while being constructed, before any
// settings are loaded, so an override can not count on them.
void TDBLogonOption::SetConnectionDefaults(TUniConnection&) {}

// Called by TDBLogon after Connect returns without an error; the default needs no follow-up.
void TDBLogonOption::AfterConnect(TUniConnection&) {}

std::string TDBLogonOption::GetDisplayText(const TUniConnection& connection) const {
  if (UseSSH) return FormatConnectionText(connection.Username, FDestServer, FDestPort, connection.Database);
  return FormatConnectionText(connection);
}
