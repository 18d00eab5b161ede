#pragma once
// Logon options: the connection settings of one database type, read from and written
// to an ini section (stored logons, the SourceDB/TargetDB sections of task files) or
// read from command-line name=value parameters, and applied to a connection, directly
// or through the SSH tunnel.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/UException.h"
#include "core/UTypes.h"

class TIniFile;
class TNameValueList;
class TSSHConnection;
class TStoreInfoDesc;
class TStoreInfoMRUList;
class TUniConnection;

// The SSH tunnel settings of a logon.
class TSSHConnectionOption {
public:
  std::string Host;
  int32_t Port = 22;
  std::string UserName;
  bool SavePassword = false;
  std::string Password;  // plain while in memory
  bool PasswordEncrypted = false;
  std::string PasswordUnreadable;  // as TLogonOption's

  void CopyToTunnel(TSSHConnection& tunnel) const;
  void CopyFromTunnel(const TSSHConnection& tunnel);
};

// The SSL settings of a logon. Only MySQL and PostgreSQL hand the first three on.
class TSSLConnectionOption {
public:
  std::string CACert;
  std::string Cert;
  std::string Key;
  std::string CipherList;
  std::string ServerCertDN;
};

class TLogonOption {
public:
  TLogonOption();
  virtual ~TLogonOption();
  TLogonOption(const TLogonOption&) = delete;
  TLogonOption& operator=(const TLogonOption&) = delete;

  std::unique_ptr<TStoreInfoDesc> StoreDescriptor;
  std::unique_ptr<TStoreInfoMRUList> RecentList;  // absent until OpenRecentList
  std::string Password;  // plain while in memory
  bool SavePassword = false;
  bool PasswordEncrypted = false;
  // Why the saved password could not be read at the last load ("" when it could): a logon
  // left without a password says this rather than the server's refusal.
  std::string PasswordUnreadable;
  std::string ErrorMessage;  // set by a failed Validate

  virtual std::string GetStoreKey() const = 0;
  // True when the settings are complete; otherwise sets ErrorMessage. Never raises.
  virtual bool Validate() = 0;
  // A missing file or section gives the defaults. Each load and save opens the file once
  // and hands it down the class levels (ReadIni/WriteIni).
  void LoadFromIni(const std::string& fileName, const std::string& section);
  void LoadFromIni(TIniFile& ini, const std::string& section);
  // Clears the section, then writes it; the file is written with mode 0600 because it
  // may hold a password. Raises when the file cannot be written.
  void SaveToIni(const std::string& fileName, const std::string& section);
  virtual std::string GetLogonType() const = 0;
  // name=value texts; names compared without regard to case, values trimmed.
  virtual void LoadFromParams(const TStringList& params) = 0;
  // The settings as ` name="value"` parameters (the password included, unchanged).
  virtual std::string GetCmdLineParams() const = 0;
  // One line for the debug log; never holds a password.
  virtual std::string Describe() const;

  // Recent logons: a list of stored-logon files named after the store key.
  void OpenRecentList(const std::string& prefix);
  void GetRecentCaptions(TStringList& items);
  void LoadRecent(const std::string& caption);
  void SaveAsRecent(const std::string& caption);

protected:
  virtual void ReadIni(TIniFile& ini, const std::string& section);
  virtual void WriteIni(TIniFile& ini, const std::string& section);
};

class TDBLogonOption : public TLogonOption {
public:
  TDBLogonOption();
  ~TDBLogonOption() override;

  std::string UseUnicode;  // "True"/"False" after an ini read, lower case from parameters
  bool UseSSH = false;
  bool UseSSL = false;
  std::unique_ptr<TSSHConnectionOption> SSHOption;
  std::unique_ptr<TSSLConnectionOption> SSLOption;

  std::string GetStoreKey() const override;
  std::string GetLogonType() const override;
  std::string Describe() const override;
  // Both walk the type's ParamFields.
  void LoadFromParams(const TStringList& params) override;
  std::string GetCmdLineParams() const override;
  // Every command-line parameter name the type reads (lower case): its own names, the
  // generic ones it falls back to, and those it reads besides.
  TStringList KnownParamNames() const;

  virtual void ReadFromConnection(const TUniConnection& connection) = 0;
  virtual void ApplyToConnection(TUniConnection& connection) = 0;
  // "Access", "InterBase", "DBF", "SQL Server", "MySQL", "Oracle", "PostgreSQL",
  // "SQLite" or "Redshift".
  virtual std::string GetDBTypeName() const = 0;
  virtual void ReadFromConnectionWithSSH(const TUniConnection& connection,
                                         const TSSHConnection& tunnel);
  // Copies the SSH settings into the tunnel, then applies the rest to the connection.
  // Neither opens nor closes the tunnel.
  virtual void ApplyToConnectionWithSSH(TUniConnection& connection, TSSHConnection& tunnel);
  virtual void SetConnectionDefaults(TUniConnection& connection);
  virtual void AfterConnect(TUniConnection& connection);
  // Switches the connection to another database where the type can (MySQL); the base
  // leaves the connection alone.
  virtual void ChangeDatabase(TUniConnection& /*connection*/, const std::string& /*name*/) {}
  // Through the SSH tunnel, the server and port the logon names, not the tunnel's
  // 127.0.0.1 and local port that the connection then holds.
  virtual std::string GetDisplayText(const TUniConnection& connection) const;

protected:
  // The connection's server and port as the logon gave them, before the tunnel took
  // their place (set by ApplyToConnectionWithSSH).
  std::string FDestServer;
  int FDestPort = 0;

  // A text setting of the type kept under an ini key; read as Default when absent.
  struct TIniField {
    template <class T>
    TIniField(std::string T::*field, std::string key, std::string def = "")
        : Field(static_cast<std::string TDBLogonOption::*>(field)),
          Key(std::move(key)),
          Default(std::move(def)) {}
    std::string TDBLogonOption::*Field;
    std::string Key;
    std::string Default;
  };

  enum class TParamCase { AsGiven, Lower };

  // A text setting of the type as a command-line parameter: the type's own name, else the
  // generic Fallback name when it has one, lower-cased when asked, IfEmpty when given
  // neither. CmdLineValue, when set, gives what is written instead of the field itself.
  struct TParamField {
    template <class T>
    TParamField(std::string T::*field, std::string name, std::string fallback = "",
                TParamCase textCase = TParamCase::AsGiven, std::string ifEmpty = "")
        : Field(static_cast<std::string TDBLogonOption::*>(field)),
          Name(std::move(name)),
          Fallback(std::move(fallback)),
          Case(textCase),
          IfEmpty(std::move(ifEmpty)) {}
    template <class T, class U>
    TParamField(std::string T::*field, std::string name, std::string fallback,
                std::string (U::*cmdLineValue)() const)
        : TParamField(field, std::move(name), std::move(fallback)) {
      CmdLineValue = static_cast<std::string (TDBLogonOption::*)() const>(cmdLineValue);
    }
    std::string TDBLogonOption::*Field;
    std::string Name;
    std::string Fallback;
    TParamCase Case;
    std::string IfEmpty;
    std::string (TDBLogonOption::*CmdLineValue)() const = nullptr;
  };

  // The type's own ini keys, written after the common ones in this order.
  virtual const std::vector<TIniField>& IniFields() const;
  // The type's parameters, in the order GetCmdLineParams writes them.
  virtual const std::vector<TParamField>& ParamFields() const;

  void ReadIni(TIniFile& ini, const std::string& section) override;
  void WriteIni(TIniFile& ini, const std::string& section) override;

  // The checks of a server logon, in order: user name, password, server and port.
  bool ValidateServerLogon(const std::string& username, const std::string& server,
                           const std::string& port);
  // Server, port (defaultPort when the text is no number), user, password and database.
  void ApplyServerLogon(TUniConnection& connection, const std::string& server,
                        const std::string& port, int32_t defaultPort,
                        const std::string& username, const std::string& database) const;
  void ReadServerLogon(const TUniConnection& connection, std::string& server,
                       std::string& port, std::string& username, std::string& database);
  // The certificate options of an SSL logon; without SSL, those of an earlier SSL logon on
  // the connection are removed, as they do not apply any more.
  void ApplySSLCertificates(TNameValueList& options) const;
  // The warning line of an encrypted connection whose server is not verified (no CA
  // certificate given), on "Global" and on a command-line run's log ("cmdline").
  void WarnServerNotVerified(const std::string& server) const;
  void ReadSSLCertificates(const TNameValueList& options);
};

// ------------------------------------------------------------------ helpers for the types

// The value of a name=value parameter (name without regard to case), trimmed of blanks
// and control characters at both ends; "" when absent.
std::string ParamValue(const TStringList& params, const std::string& name);
// The value of `name`, or of `fallback` when that is empty.
std::string ParamValue(const TStringList& params, const std::string& name,
                       const std::string& fallback);
// " name=\"value\"" for each pair, in order, the value quoted for the shell
// (ShellDoubleQuote), so a shell file that runs the console program with them hands it
// every value unchanged.
std::string FormatCmdLineParams(const std::vector<std::pair<std::string, std::string>>& params);

// The types served through unixODBC ("SQL Server", "Access", "Oracle") name their ODBC
// driver in the connection's specific option "ODBCDriver" (the data-access layer builds
// the attributes from the connection), or give a whole "ConnectionString". A value is
// braced when it holds ";", "{", "=" or blanks at its ends, so that no value (a password,
// a path) can add attributes of its own; a value with "}" is refused (raises Exception
// naming `what`), since drivers end a braced value at the first "}".
std::string OdbcAttributeValue(const std::string& value, const std::string& what = "database");

// The integer of a text, or `def` when it is not one (surrounding blanks allowed).
int32_t StrToIntDef(const std::string& text, int32_t def);
// The integer of a text; raises EConvertError when it is not one.
int32_t StrToInt(const std::string& text);
// "true"/"false" in any case, or a number (non-zero is true); raises EConvertError.
bool StrToBool(const std::string& text);
bool TryStrToBool(const std::string& text, bool& value);
// "True" or "False".
std::string BoolToStr(bool value);

// The conversion error of a text that is not the number or Boolean it should be.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};
