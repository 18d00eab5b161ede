#include "database/USSHConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/ULog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/UFileUtils.h"
#include "database/USSHKeyText.h"
#include "database/dac/UClientLibrary.h"

// The libssh functions the tunnel calls, found in libssh.so.4 when the first tunnel is
// prepared, so a run without a tunnel never loads libssh and its crypto libraries.
namespace vkssh {
#define VK_LIBSSH_FUNCTIONS(X) \
  X(ssh_channel_close) X(ssh_channel_free) X(ssh_channel_is_closed) \
  X(ssh_channel_is_eof) X(ssh_channel_new) X(ssh_channel_open_forward) \
  X(ssh_channel_read_nonblocking) X(ssh_channel_send_eof) X(ssh_channel_window_size) \
  X(ssh_channel_write) X(ssh_clean_pubkey_hash) X(ssh_connect) X(ssh_disconnect) \
  X(ssh_free) X(ssh_get_error) X(ssh_get_fd) X(ssh_get_fingerprint_hash) \
  X(ssh_get_publickey_hash) X(ssh_get_server_publickey) X(ssh_is_connected) \
  X(ssh_key_cmp) X(ssh_key_free) X(ssh_key_type) X(ssh_key_type_from_name) \
  X(ssh_key_type_to_char) X(ssh_new) X(ssh_options_set) X(ssh_pki_export_pubkey_base64) \
  X(ssh_pki_import_pubkey_base64) X(ssh_set_blocking) X(ssh_string_free_char) \
  X(ssh_userauth_password)
VK_LIBSSH_FUNCTIONS(VK_CLIENT_POINTER)
void OpenLibSsh() { OpenClientLibrary("libssh.so.4", {VK_LIBSSH_FUNCTIONS(VK_CLIENT_SLOT)}); }
}  // namespace vkssh

namespace {

struct TSessionDeleter {
  void operator()(ssh_session s) const {
    if (vkssh::ssh_is_connected(s)) vkssh::ssh_disconnect(s);
    vkssh::ssh_free(s);
  }
};
using TSessionPtr = std::unique_ptr<ssh_session_struct, TSessionDeleter>;

struct TKeyDeleter {
  void operator()(ssh_key k) const { vkssh::ssh_key_free(k); }
};
using TKeyPtr = std::unique_ptr<ssh_key_struct, TKeyDeleter>;

struct TCharDeleter {
  void operator()(char* p) const { vkssh::ssh_string_free_char(p); }
};
using TSshCharPtr = std::unique_ptr<char, TCharDeleter>;

class TFd {
public:
  TFd() = default;
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() { Reset(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

private:
  int fd_ = -1;
};

// The key's length in bits as ssh-keygen reports it.
int KeyBits(ssh_key key) {
  switch (vkssh::ssh_key_type(key)) {
    case SSH_KEYTYPE_ED25519:
      return 256;
    case SSH_KEYTYPE_ECDSA_P256:
      return 256;
    case SSH_KEYTYPE_ECDSA_P384:
      return 384;
    case SSH_KEYTYPE_ECDSA_P521:
      return 521;
    default:
      break;
  }
  char* b64 = nullptr;
  if (vkssh::ssh_pki_export_pubkey_base64(key, &b64) != SSH_OK) return 0;
  std::string blob = SshBase64Decode(b64);
  vkssh::ssh_string_free_char(b64);
  return SshKeyBlobBits(blob, vkssh::ssh_key_type(key) == SSH_KEYTYPE_RSA);
}

// "SHA256:" and the unpadded base64 of the key's SHA-256 hash, as OpenSSH shows it.
std::string Sha256Fingerprint(ssh_key key) {
  unsigned char* hash = nullptr;
  size_t len = 0;
  if (vkssh::ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &len) != 0) return {};
  char* text = vkssh::ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len);
  vkssh::ssh_clean_pubkey_hash(&hash);
  std::string result = text ? text : "";
  vkssh::ssh_string_free_char(text);
  return result;
}

// The key's type as OpenSSH names it ("ssh-ed25519", "ecdsa-sha2-nistp256", "ssh-rsa").
std::string KeyTypeName(ssh_key key) {
  const char* name = vkssh::ssh_key_type_to_char(vkssh::ssh_key_type(key));
  return name ? name : "unknown";
}

// The stored form of a key: one OpenSSH public-key line, "type base64".
std::string KeyLine(ssh_key key) {
  char* b64 = nullptr;
  if (vkssh::ssh_pki_export_pubkey_base64(key, &b64) != SSH_OK)
    throw Exception("Can not export the SSH server key.");
  TSshCharPtr hold(b64);
  const char* type = vkssh::ssh_key_type_to_char(vkssh::ssh_key_type(key));
  return std::string(type ? type : "unknown") + " " + b64 + "\n";
}

TKeyPtr ParseKeyLine(const std::string& line) {
  std::string type, b64;
  if (!SplitStoredKeyLine(line, type, b64)) return nullptr;
  ssh_key key = nullptr;
  if (vkssh::ssh_pki_import_pubkey_base64(b64.c_str(), vkssh::ssh_key_type_from_name(type.c_str()), &key) !=
      SSH_OK)
    return nullptr;
  return TKeyPtr(key);
}

}  // namespace

struct TRelay {
  std::thread Thread;
  // The accepted client socket. Owned here and closed only when the relay is reaped,
  // under RelaysLock, so that Close can shut it down without touching a reused number.
  int ClientFd = -1;
  std::atomic<bool> Done{false};
  ~TRelay() {
    if (ClientFd >= 0) ::close(ClientFd);
  }
};

struct TSSHConnection::TState {
  TSessionPtr Session;
  std::mutex SessionLock;  // libssh sessions are not thread-safe: every call takes it
  TFd ListenFd;
  TFd WakeRead, WakeWrite;  // a pipe that wakes the accept loop for shutdown
  std::atomic<bool> Stopping{false};
  std::thread Acceptor;
  std::mutex RelaysLock;  // guards Relays, and Stopping against new relays
  std::list<std::unique_ptr<TRelay>> Relays;
  size_t MaxConnections = 0;
  std::string DestHost;
  int DestPort = 0;
  bool Active = false;
};

namespace {

void LogTunnelError(const std::string& text) { TLog::GetGlobalLogger()->Error("SSH tunnel: " + text); }

// An address as the kernel's socket tables print it: each 32-bit word of the address as
// stored, in hexadecimal, then ":" and the port.
std::string SocketTableAddress(const sockaddr_storage& a) {
  auto words = [](const void* bytes, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
      uint32_t w;
      std::memcpy(&w, static_cast<const char*>(bytes) + 4 * i, 4);
      text += fmt::format("{:08X}", w);
    }
    return text;
  };
  if (a.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
    return words(&v4.sin_addr, 1) + fmt::format(":{:04X}", ntohs(v4.sin_port));
  }
  const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
  return words(&v6.sin6_addr, 4) + fmt::format(":{:04X}", ntohs(v6.sin6_port));
}

// The same IPv4 address as an IPv4-mapped IPv6 one (a client's IPv6 socket).
std::string MappedSocketTableAddress(const sockaddr_storage& a) {
  if (a.ss_family != AF_INET) return {};
  sockaddr_storage m{};
  auto& v6 = reinterpret_cast<sockaddr_in6&>(m);
  const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
  v6.sin6_family = AF_INET6;
  v6.sin6_port = v4.sin_port;
  v6.sin6_addr.s6_addr[10] = 0xFF;
  v6.sin6_addr.s6_addr[11] = 0xFF;
  std::memcpy(&v6.sin6_addr.s6_addr[12], &v4.sin_addr, 4);
  return SocketTableAddress(m);
}

// The owner (user id) of the socket at the other end of an accepted loopback
// connection, from the kernel's socket table: the entry whose local end is our peer and
// whose remote end is us. -1 when it is not found (the client has gone already).
long PeerOwner(int fd) {
  sockaddr_storage peer{}, local{};
  socklen_t pl = sizeof peer, ll = sizeof local;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0)
    return -1;
  const std::pair<const char*, std::pair<std::string, std::string>> tables[] = {
      {"/proc/net/tcp", {SocketTableAddress(peer), SocketTableAddress(local)}},
      {"/proc/net/tcp6", {MappedSocketTableAddress(peer), MappedSocketTableAddress(local)}}};
  for (const auto& [table, ends] : tables) {
    if (ends.first.empty()) continue;
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the column titles
    while (std::getline(in, line)) {
      // sl local_address rem_address st tx:rx tr:when retrnsmt uid ...
      std::istringstream fields(line);
      std::string sl, localAddress, remoteAddress, st, queues, timer, retransmits;
      long uid = -1;
      fields >> sl >> localAddress >> remoteAddress >> st >> queues >> timer >> retransmits >> uid;
      if (fields && localAddress == ends.first && remoteAddress == ends.second) return uid;
    }
  }
  return -1;
}

void RelayConnection(TSSHConnection::TState& st, int client, std::atomic<bool>& done) {
  ssh_channel channel = nullptr;
  {
    std::lock_guard<std::mutex> lock(st.SessionLock);
    channel = vkssh::ssh_channel_new(st.Session.get());
  }
  // The server answers the opening only once it has reached the destination, which may
  // take long: the request is sent and its answer looked for without waiting (the session
  // is non-blocking for the call alone), so the lock is never held while it is pending.
  int opened = channel ? SSH_AGAIN : SSH_ERROR;
  int sshFd = vkssh::ssh_get_fd(st.Session.get());
  while (opened == SSH_AGAIN && !st.Stopping) {
    {
      std::lock_guard<std::mutex> lock(st.SessionLock);
      vkssh::ssh_set_blocking(st.Session.get(), 0);
      opened = vkssh::ssh_channel_open_forward(channel, st.DestHost.c_str(), st.DestPort, "127.0.0.1", 0);
      vkssh::ssh_set_blocking(st.Session.get(), 1);
    }
    if (opened == SSH_AGAIN) {
      pollfd p{sshFd, POLLIN, 0};
      ::poll(&p, 1, 20);
    }
  }
  if (channel && opened != SSH_OK) {
    std::lock_guard<std::mutex> lock(st.SessionLock);
    vkssh::ssh_channel_free(channel);
    channel = nullptr;
  }
  if (!channel) {
    ::shutdown(client, SHUT_RDWR);
    done = true;
    return;
  }
  std::vector<char> buf(64 * 1024);
  // Bytes from the client that the channel's window has no room for yet. Nothing more is
  // read from the client until they are gone, and a write never waits for the window
  // while holding the session lock: a destination that stops reading stalls its own
  // channel only.
  std::string pending;
  size_t pendingAt = 0;
  bool clientEof = false;
  while (!st.Stopping) {
    short clientEvents = pendingAt < pending.size() || clientEof ? 0 : POLLIN;
    pollfd p[2] = {{client, clientEvents, 0}, {sshFd, POLLIN, 0}};
    ::poll(p, 2, 20);
    bool finished = false;
    if (clientEvents && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t n = ::recv(client, buf.data(), buf.size(), 0);
      if (n <= 0) {
        clientEof = true;
      } else {
        pending.assign(buf.data(), static_cast<size_t>(n));
        pendingAt = 0;
      }
    }
    {
      std::lock_guard<std::mutex> lock(st.SessionLock);
      if (pendingAt < pending.size()) {
        uint32_t room = vkssh::ssh_channel_window_size(channel);
        uint32_t len = static_cast<uint32_t>(std::min<size_t>(pending.size() - pendingAt, room));
        if (len > 0) {
          int written = vkssh::ssh_channel_write(channel, pending.data() + pendingAt, len);
          if (written < 0) finished = true;
          else pendingAt += static_cast<size_t>(written);
        }
      }
      if (clientEof && pendingAt >= pending.size()) {
        vkssh::ssh_channel_send_eof(channel);
        finished = true;
      }
    }
    if (finished) break;
    // Drain what the channel holds; the send happens outside the lock so a slow
    // client does not stall the other channels of the session.
    for (;;) {
      int n;
      bool closed;
      {
        std::lock_guard<std::mutex> lock(st.SessionLock);
        n = vkssh::ssh_channel_read_nonblocking(channel, buf.data(), static_cast<uint32_t>(buf.size()), 0);
        closed = n <= 0 && (n == SSH_ERROR || vkssh::ssh_channel_is_eof(channel) ||
                            vkssh::ssh_channel_is_closed(channel));
      }
      if (n > 0) {
        size_t off = 0;
        while (off < static_cast<size_t>(n)) {
          ssize_t s = ::send(client, buf.data() + off, n - off, MSG_NOSIGNAL);
          if (s <= 0) {
            finished = true;
            break;
          }
          off += s;
        }
        if (finished) break;
        continue;
      }
      if (closed) finished = true;
      break;
    }
    if (finished) break;
  }
  {
    std::lock_guard<std::mutex> lock(st.SessionLock);
    vkssh::ssh_channel_close(channel);
    vkssh::ssh_channel_free(channel);
  }
  ::shutdown(client, SHUT_RDWR);  // the client learns at once; the socket closes at reaping
  done = true;
}

}  // namespace

TSSHConnection::TSSHConnection() : state_(std::make_unique<TState>()) {}

TSSHConnection::~TSSHConnection() { Close(); }

std::string TSSHConnection::KeyFileOf(const std::string& host) const {
  std::string name;
  for (unsigned char c : host) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '.' || c == '-' || c == '_';
    name.push_back(keep ? static_cast<char>(c) : '_');
  }
  // A leading dot would hide the file and ".." must never be a whole name.
  if (!name.empty() && name[0] == '.') name[0] = '_';
  std::string folder = KeyStoreFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + name + ".key";
}

std::string TSSHConnection::KeyFileOf(const std::string& host, int port) const {
  std::string file = KeyFileOf(host);
  if (port <= 0 || port == 22) return file;
  // "#" never appears in a cleaned host name, so no host's file can take this name.
  return file.substr(0, file.size() - 4) + "#" + std::to_string(port) + ".key";
}

void TSSHConnection::PrepareClient() {
  Close();
  Authentication = "Password";
  vkssh::OpenLibSsh();
  ssh_session s = vkssh::ssh_new();
  if (!s) throw Exception("Can not create SSH session.");
  state_->Session.reset(s);
  int port = Port;
  long timeout = 15;
  int no = 0;
  vkssh::ssh_options_set(s, SSH_OPTIONS_HOST, Host.c_str());
  vkssh::ssh_options_set(s, SSH_OPTIONS_PORT, &port);
  if (!UserName.empty()) vkssh::ssh_options_set(s, SSH_OPTIONS_USER, UserName.c_str());
  vkssh::ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout);
  // Our own key store decides; neither ~/.ssh nor the system's files take part.
  vkssh::ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &no);
  vkssh::ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
  vkssh::ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
}

void TSSHConnection::ValidateServerKey() {
  ssh_key raw = nullptr;
  if (vkssh::ssh_get_server_publickey(state_->Session.get(), &raw) != SSH_OK)
    throw Exception("Can not read the SSH server key: " +
                    std::string(vkssh::ssh_get_error(state_->Session.get())));
  TKeyPtr presented(raw);
  if (KeyStoreFolder.empty()) throw Exception("The SSH key store folder is not set.");
  std::string file = KeyFileOf(Host, Port);
  auto readStored = [](const std::string& name, TKeyPtr& key) {
    std::ifstream in(name);
    if (!in) return false;
    std::string line;
    std::getline(in, line);
    key = ParseKeyLine(line);
    return true;
  };

  TKeyPtr stored;
  if (readStored(file, stored)) {
    if (stored && vkssh::ssh_key_cmp(stored.get(), presented.get(), SSH_KEY_CMP_PUBLIC) == 0) return;
    // The stored key stays as it is: replacing it is the user's decision, not ours.
    throw Exception(fmt::format(
        "The SSH server key of {} does not match the stored key ({}); the server may have "
        "been replaced or the connection intercepted. Fingerprint of the key received: {}.",
        Host, file, Sha256Fingerprint(presented.get())));
  }

  // A key stored before keys were kept per port is the host's: it still vouches for a
  // server of that host that presents it (and is copied to the port's file), but another
  // key may be another server of the host, and is asked about, not refused.
  const std::string hostFile = KeyFileOf(Host);
  if (hostFile != file && readStored(hostFile, stored) && stored &&
      vkssh::ssh_key_cmp(stored.get(), presented.get(), SSH_KEY_CMP_PUBLIC) == 0) {
    try {
      WriteFileAtomically(file, KeyLine(presented.get()), 0600);
    } catch (const std::exception&) {
      // The host's file keeps vouching for it next time.
    }
    return;
  }

  // The SHA-256 form and the key type are what `ssh-keygen -l` and the server's
  // administrator show, so the user can compare them.
  std::string question =
      "The authenticity of server can not be verified.\r\nFingerprint for the key received "
      "from server: " +
      Sha256Fingerprint(presented.get()) + ".\r\n" + "Key type: " + KeyTypeName(presented.get()) +
      ".\r\n" + "Key length: " + std::to_string(KeyBits(presented.get())) + " bits.\r\n" +
      "Are you sure you want to continue connecting?";
  if (!Confirm || !Confirm(question))
    throw Exception(fmt::format("The SSH server key of {} is not trusted.", Host));
  try {
    WriteFileAtomically(file, KeyLine(presented.get()), 0600);
  } catch (const std::exception& e) {
    throw Exception(fmt::format("Can not write key file {}: {}", file, e.what()));
  }
}

bool TSSHConnection::Listen(int port) {
  if (port <= 0 || port > 65535) return false;
  TFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.Get() < 0) return false;
  int one = 1;
  // Lets a later logon reuse a port whose old connections linger in TIME_WAIT; a port
  // that another socket listens on still fails to bind.
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
  if (::listen(fd.Get(), 16) != 0) return false;
  state_->ListenFd.Reset(fd.Release());
  return true;
}

void TSSHConnection::OpenTunnel() {
  PrepareClient();
  ssh_session s = state_->Session.get();
  try {
    if (vkssh::ssh_connect(s) != SSH_OK)
      throw Exception(fmt::format("Can not connect to SSH server {}:{}: {}", Host, Port,
                                  vkssh::ssh_get_error(s)));
    // The key is checked before the password leaves this machine.
    ValidateServerKey();
    int rc = vkssh::ssh_userauth_password(s, nullptr, Password.c_str());
    if (rc != SSH_AUTH_SUCCESS)
      throw Exception(fmt::format("SSH authentication of user {} failed: {}", UserName,
                                  rc == SSH_AUTH_ERROR ? vkssh::ssh_get_error(s) : "access denied"));
  } catch (...) {
    state_->Session.reset();
    throw;
  }

  state_->DestHost = Host;
  state_->DestPort = DestPort;
  int attempts = 0;
  bool listening = false;
  while (!listening && attempts < 3) {
    ++attempts;
    listening = Listen(LocalPort);
    if (!listening) ++LocalPort;
  }
  if (!listening) {
    state_->Session.reset();
    throw Exception("Can not use SSH tunneling: bind listen port error.");
  }
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    state_->ListenFd.Reset();
    state_->Session.reset();
    throw Exception("Can not use SSH tunneling: " + std::string(strerror(errno)));
  }
  state_->MaxConnections = static_cast<size_t>(std::max(1, MaxConnections));
  state_->WakeRead.Reset(pipeFds[0]);
  state_->WakeWrite.Reset(pipeFds[1]);
  state_->Stopping = false;
  state_->Active = true;
  state_->Acceptor = std::thread([this] { AcceptLoop(); });
}

void TSSHConnection::AcceptLoop() {
  TState& st = *state_;
  auto reap = [&st](bool all) {
    std::lock_guard<std::mutex> lock(st.RelaysLock);
    for (auto it = st.Relays.begin(); it != st.Relays.end();) {
      if (all || (*it)->Done) {
        (*it)->Thread.join();
        it = st.Relays.erase(it);  // closes the client socket
      } else {
        ++it;
      }
    }
  };
  while (!st.Stopping) {
    pollfd p[2] = {{st.ListenFd.Get(), POLLIN, 0}, {st.WakeRead.Get(), POLLIN, 0}};
    int rc = ::poll(p, 2, 500);
    reap(false);
    if (rc <= 0 || st.Stopping) continue;
    if (!(p[0].revents & POLLIN)) continue;
    TFd client(::accept4(st.ListenFd.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (client.Get() < 0) continue;
    // The tunnel reaches the database as if from the SSH host: only the user who opened
    // it may use it, not any other account on this machine.
    long owner = PeerOwner(client.Get());
    if (owner != static_cast<long>(::geteuid())) {
      LogTunnelError(owner < 0 ? "refused a connection whose owner could not be found."
                               : fmt::format("refused a connection of another user (uid {}).", owner));
      continue;
    }
    std::lock_guard<std::mutex> lock(st.RelaysLock);
    if (st.Stopping) continue;
    if (st.Relays.size() >= st.MaxConnections) {
      LogTunnelError(fmt::format("refused a connection: {} are open already.", st.Relays.size()));
      continue;
    }
    auto relay = std::make_unique<TRelay>();
    TRelay* r = relay.get();
    r->ClientFd = client.Get();
    try {
      r->Thread = std::thread([&st, r] { RelayConnection(st, r->ClientFd, r->Done); });
    } catch (const std::exception& e) {
      r->ClientFd = -1;  // still owned by `client`, which closes it
      LogTunnelError(std::string("refused a connection: no relay thread: ") + e.what());
      continue;
    }
    client.Release();
    st.Relays.push_back(std::move(relay));
  }
  reap(true);
}

void TSSHConnection::Close() {
  TState& st = *state_;
  if (st.Acceptor.joinable()) {
    {
      // Every client socket is shut down first: a relay blocked sending to a client
      // that stopped reading returns at once, so joining it never waits on the client.
      std::lock_guard<std::mutex> lock(st.RelaysLock);
      st.Stopping = true;
      for (const auto& r : st.Relays) ::shutdown(r->ClientFd, SHUT_RDWR);
    }
    char c = 0;
    [[maybe_unused]] ssize_t n = ::write(st.WakeWrite.Get(), &c, 1);
    // The relay threads are joined inside; only then may the session go.
    st.Acceptor.join();
  }
  st.ListenFd.Reset();
  st.WakeRead.Reset();
  st.WakeWrite.Reset();
  st.Session.reset();
  st.Active = false;
}

bool TSSHConnection::IsTunnelActive() const {
  return state_->Active && state_->Session && vkssh::ssh_is_connected(state_->Session.get());
}
