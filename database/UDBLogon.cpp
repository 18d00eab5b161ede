/*
 * Logs on to a database from an ini section or from name=value parameters. Both paths load the
 * logon option, fill an empty password from the run-time one, apply the settings to the connection
 * and the tunnel, and end in ConnectAndFinish. The ini path alone opens the SSH tunnel, and then
 * points the connection at the tunnel's local end. Connection, option and tunnel are owned here
 * and closed in a fixed order. A logon for a type without an option throws before anything
 * connects.
 */
#include "database/UDBLogon.h"

#include "core/UAppDataFolder.h"
#include "core/UIniFile.h"
#include "core/UStrUtils.h"
#include "core/UUIAgent.h"
#include "database/UDBTypeRegistry.h"
#include "database/ULogonOption.h"
#include "database/USSHConnection.h"
#include "database/dac/UUniDAC.h"

TDBLogon::TDBLogon(const std::string& typeName, std::unique_ptr<TUniConnection> connection,
                   std::unique_ptr<TDBLogonOption> logonOption)
    : FTypeName(typeName), FLogonOption(std::move(logonOption)), FConnection(std::move(connection)) {
  FTunnel = std::make_unique<TSSHConnection>();
  FTunnel->KeyStoreFolder = GetAppDataFolder("Vendrakolith");
  // A host key not yet stored is put to the user; the console's agent answers no.
  FTunnel->Confirm = [](const std::string& question) {
    TUIAgent* agent = GetUIAgent();
    return agent && agent->Confirm(question);
  };
  if (FLogonOption) FLogonOption->SetConnectionDefaults(*FConnection);
}

TDBLogon::TDBLogon(const std::string& typeName)
    : TDBLogon(typeName, MakeConnectionFor(typeName), MakeFor(typeName, &TDBTypeEntry::MakeLogonOption)) {}

TDBLogon::~TDBLogon() {
  // The connection is disconnected while the tunnel that may carry its traffic is still open, and
  // the connection object itself is freed last. Left to the member order, the connection would be
  // freed first and the tunnel last.
  FLogonOption.reset();
  if (FConnection) FConnection->Disconnect();
  FTunnel.reset();  // closes the tunnel: relay threads joined before the session goes
  FConnection.reset();
}

TDBLogonOption& TDBLogon::RequireOption() const {
  if (!FLogonOption) throw Exception("No logon option for database type \"" + FTypeName + "\".");
  return *FLogonOption;
}

bool TDBLogon::ConnectAndFinish(const std::string& wrapPrefix) {
  try {
    FConnection->Connect();
  } catch (const std::exception& e) {
    throw Exception(wrapPrefix + FConnection->Database + ". " + e.what());
  }
  bool result = FConnection->Connected();
  // Stands outside the try, so an error raised here reaches the caller without the logon prefix.
  // The result was taken before it and tells of the connect alone.
  FLogonOption->AfterConnect(*FConnection);
  return result;
}

bool TDBLogon::LogonByIni(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  return LogonByIni(ini, section);
}

void TDBLogon::TakeRunTimePassword(TDBLogonOption& option) const {
  if (option.Password.empty()) option.Password = FRunTimePassword;
}

bool TDBLogon::LogonByIni(TIniFile& ini, const std::string& section) {
  TDBLogonOption& option = RequireOption();
  option.LoadFromIni(ini, section);
  TakeRunTimePassword(option);
  TSSHConnectionOption& ssh = *option.SSHOption;
  // Must come before ApplyToConnectionWithSSH, which copies the SSH password to the tunnel; a
  // password filled in later would not get there.
  if (option.UseSSH && ssh.Password.empty()) ssh.Password = FRunTimeSSHPassword;
  option.ApplyToConnectionWithSSH(*FConnection, *FTunnel);
  // A saved password that could not be read, with none given in its place: the server's
  // refusal would send the user looking for a wrong password.
  for (const std::string* unreadable : {option.Password.empty() ? &option.PasswordUnreadable : nullptr,
                                        option.UseSSH && ssh.Password.empty() ? &ssh.PasswordUnreadable : nullptr})
    if (unreadable && !unreadable->empty())
      throw Exception("Can not via ini login database " + FConnection->Database + ". " + *unreadable);
  if (option.UseSSH) {
    try {
      FTunnel->DestPort = FConnection->Port;
      FTunnel->OpenTunnel();
      FConnection->Server = "127.0.0.1";
      FConnection->Port = FTunnel->LocalPort;
    } catch (const std::exception& e) {
      throw Exception("Can not via ini login database " + FConnection->Database +
                      ". At SSH connect: " + e.what());
    }
  }
  return ConnectAndFinish("Can not via ini login database ");
}

bool TDBLogon::LogonByParams(const TStringList& params) {
  TDBLogonOption& option = RequireOption();
  option.LoadFromParams(params);
  TakeRunTimePassword(option);
  option.ApplyToConnectionWithSSH(*FConnection, *FTunnel);
  return ConnectAndFinish("Can not via cmd login database ");
}

void TDBLogon::Disconnect() {
  FConnection->Disconnect();
  FTunnel->Close();
}

bool TDBLogon::IsConnected() const { return FConnection->Connected(); }

void TDBLogon::ChangeDatabase(const std::string& name) {
  if (FLogonOption) FLogonOption->ChangeDatabase(*FConnection, name);
}

bool HasLogonParams(const TStringList& params) {
  for (const std::string& p : params) {
    // Without a "=" find returns npos and substr takes the whole text, so a bare "database" counts
    // too. " Server = x" is reduced to "server".
    std::string name = LowerCase(Trim(p.substr(0, p.find('='))));
    if (name.find("database") != std::string::npos || name.find("server") != std::string::npos ||
        name.rfind("redshift_", 0) == 0)
      return true;
  }
  return false;
}

TStringList RunTimePasswordVariables(const TIniFile& ini, const std::string& section) {
  // A password is kept only when its flag is on and the stored text is not empty: SavePassword on
  // with an empty Password still asks for the variable.
  auto keeps = [&](const char* save, const char* password) {
    return ini.ReadBool(section, save, false) && !ini.ReadString(section, password, "").empty();
  };
  TStringList variables;
  if (!Trim(ini.ReadString(section, "Username", "")).empty() && !keeps("SavePassword", "Password"))
    variables.push_back(kPasswordVariable);
  if (ini.ReadBool(section, "UseSSH", false) && !keeps("SSHSavePassword", "SSHPassword"))
    variables.push_back(kSSHPasswordVariable);
  return variables;
}
