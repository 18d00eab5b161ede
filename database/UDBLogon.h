#pragma once
// The logon object of one database type: its connection, logon option and SSH tunnel,
// and the unattended logons of command-line runs. This is the form without a logon
// dialog; the desktop program adds its dialog around it.

#include <memory>
#include <string>

#include "core/UTypes.h"

class TDBLogonOption;
class TIniFile;
class TSSHConnection;
class TUniConnection;

class TDBLogon {
public:
  // Takes the connection and logon option of the type (none for a type that cannot be
  // logged on to) and gives the connection the option's defaults; nothing connects. The
  // tunnel keeps its host keys in the application data folder.
  TDBLogon(const std::string& typeName, std::unique_ptr<TUniConnection> connection,
           std::unique_ptr<TDBLogonOption> logonOption);
  // The same with the connection and logon option the type's registry entry makes.
  explicit TDBLogon(const std::string& typeName);
  virtual ~TDBLogon();
  TDBLogon(const TDBLogon&) = delete;
  TDBLogon& operator=(const TDBLogon&) = delete;

  const std::string& GetTypeName() const { return FTypeName; }
  TUniConnection* GetConnection() const { return FConnection.get(); }
  TDBLogonOption* GetLogonOption() const { return FLogonOption.get(); }  // none for DB2, ODBC
  TSSHConnection* GetTunnel() const { return FTunnel.get(); }

  // Logs on from an ini section (a task file's SourceDB), through the SSH tunnel when the
  // section says UseSSH. Errors are raised as "Can not via ini login database <db>. ..."
  bool LogonByIni(const std::string& fileName, const std::string& section);
  // The same from a file already read.
  bool LogonByIni(TIniFile& ini, const std::string& section);
  // Logs on from name=value parameters, always directly. Errors are raised as
  // "Can not via cmd login database <db>. <message>".
  bool LogonByParams(const TStringList& params);
  // A password given for the run rather than with the logon (a command line's password=,
  // VENDRAKOLITH_PASSWORD): taken by both logons above when the parameters or the ini
  // section bring no password of their own.
  void SetRunTimePassword(const std::string& password) { FRunTimePassword = password; }
  // The same for the SSH tunnel's logon (VENDRAKOLITH_SSH_PASSWORD, ssh_password=), taken
  // when the ini section saves no SSH password.
  void SetRunTimeSSHPassword(const std::string& password) { FRunTimeSSHPassword = password; }
  // Closes the connection, then the tunnel.
  void Disconnect();
  bool IsConnected() const;
  // Switches the connection to another database where the logon option can (MySQL);
  // other types leave it alone.
  void ChangeDatabase(const std::string& name);

private:
  bool ConnectAndFinish(const std::string& wrapPrefix);
  TDBLogonOption& RequireOption() const;

  void TakeRunTimePassword(TDBLogonOption& option) const;

  std::string FTypeName;
  std::string FRunTimePassword;
  std::string FRunTimeSSHPassword;
  std::unique_ptr<TSSHConnection> FTunnel;
  std::unique_ptr<TDBLogonOption> FLogonOption;
  std::unique_ptr<TUniConnection> FConnection;
};

// The environment variables that give a command-line run the passwords its logon does not
// keep: the database's and the SSH tunnel's.
inline constexpr char kPasswordVariable[] = "VENDRAKOLITH_PASSWORD";
inline constexpr char kSSHPasswordVariable[] = "VENDRAKOLITH_SSH_PASSWORD";

// Those of the two a logon from the ini section will need: the database password's when
// the section names a user (a server's logon) and keeps no password, the SSH password's
// when it goes through the tunnel and keeps none for it.
TStringList RunTimePasswordVariables(const TIniFile& ini, const std::string& section);

// Whether command-line parameters ask for a logon from parameters rather than from a
// task file: some parameter name holds "database" or "server" (without regard to case),
// or is one of Redshift's, whose names hold neither.
bool HasLogonParams(const TStringList& params);
