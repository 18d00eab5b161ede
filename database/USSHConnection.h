#pragma once
// The SSH tunnel of a logon: one SSH session (libssh), a local listening socket on
// 127.0.0.1 and, for every accepted connection, a direct-tcpip channel to DestPort on
// the SSH host, relayed by a thread of its own. Only connections made by the user who
// opened the tunnel are relayed (the owner of the client's socket, from the kernel's
// socket table); others are closed at once. Known server keys are kept one file per
// host in a key-store folder (the application data folder).

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/UException.h"

class TSSHConnection {
public:
  // Asked before an unknown server key is stored; true accepts the key. Unset answers no.
  using TConfirmFunc = std::function<bool(const std::string& question)>;

  TSSHConnection();
  ~TSSHConnection();  // closes the tunnel
  TSSHConnection(const TSSHConnection&) = delete;
  TSSHConnection& operator=(const TSSHConnection&) = delete;

  std::string Host;
  int Port = 0;
  std::string UserName;
  std::string Authentication = "Password";
  std::string Password;
  int LocalPort = 4217;
  int DestPort = 0;
  // Connections relayed at once; one more is closed at once (and logged), as is one
  // whose relay thread cannot be started. Read by OpenTunnel.
  int MaxConnections = 32;

  // Folder of the known-host key files (the logon sets the application data folder).
  std::string KeyStoreFolder;
  TConfirmFunc Confirm;

  // Connects and authenticates the SSH session, checks the server key and listens on
  // 127.0.0.1 at LocalPort (three consecutive ports tried, upward). Raises Exception on
  // any failure, with nothing left open.
  void OpenTunnel();
  // Stops accepting, shuts every client socket down (so that no relay waits on a client
  // that stopped reading), joins the relay threads, then ends the SSH session. Never raises.
  void Close();
  bool IsTunnelActive() const;

  // The key file of a host: the host name with every character other than a letter,
  // digit, ".", "-" or "_" replaced by "_", plus ".key", in the key-store folder.
  std::string KeyFileOf(const std::string& host) const;
  // The key file of a server: on SSH's own port (22, or none given) the host's file as
  // above, which is where every key was kept before ports counted; on any other port the
  // cleaned name + "#" + port + ".key", so two servers of one host keep a key each.
  std::string KeyFileOf(const std::string& host, int port) const;

  struct TState;  // libssh handles and threads; defined in the .cpp

private:
  void PrepareClient();
  void ValidateServerKey();
  bool Listen(int port);
  void AcceptLoop();

  std::unique_ptr<TState> state_;
};
