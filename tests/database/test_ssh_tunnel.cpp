// The SSH tunnel against the OpenSSH server of the test services: host-key store and
// confirmation, password login, the local port tries and relaying to PostgreSQL.

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "database/ServerTestKit.h"
#include "database/USSHConnection.h"

using namespace vktest;

namespace {

// A key nobody's server has: stands for "the server was replaced".
const char* kOtherKey =
    "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIPHxb2tMm5sp4u/Efcy1OF28ZNW0ZaNlvfbGa9OiXmzZ\n";

void SetupTunnel(TSSHConnection& t, const TempDir& store) {
  ConfigureSshTunnel(t);
  t.DestPort = std::stoi(Env("PG_PORT"));
  t.KeyStoreFolder = store.str() + "/";
}

// Sends PostgreSQL's SSLRequest through the tunnel; the server answers one byte, S or N.
char AskPostgresForSsl(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  char answer = 0;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const unsigned char request[8] = {0, 0, 0, 8, 0x04, 0xd2, 0x16, 0x2f};
    if (::send(fd, request, sizeof request, 0) == 8 && ::recv(fd, &answer, 1, 0) != 1) answer = 0;
  }
  ::close(fd);
  return answer;
}

int ConnectLocal(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What arrives on the socket within `ms` milliseconds, up to `want` bytes or the end;
// `ended` tells whether the other side closed.
std::string ReceiveWithin(int fd, size_t want, int ms, bool* ended = nullptr) {
  std::string got;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  if (ended) *ended = false;
  while (got.size() < want) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[4096];
    ssize_t n = ::recv(fd, buf, std::min(sizeof buf, want - got.size()), 0);
    if (n <= 0) {
      if (ended) *ended = true;
      break;
    }
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// A destination for the tunnel on loopback (reached from the SSH host, which is this
// machine). Each connection it accepts behaves as the next entry of the plan says; the
// last entry repeats.
enum class TPeer { Banner, Sink, Echo, Flood };

class TDestination {
public:
  explicit TDestination(std::vector<TPeer> plan) : plan_(std::move(plan)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0)
      ADD_FAILURE() << "destination cannot listen";
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~TDestination() {
    stop_ = true;
    acceptor_.join();
    for (auto& w : workers_) w.join();
    ::close(listen_);
  }
  int Port() const { return port_; }
  int Accepted() const { return accepted_; }

private:
  void Accept() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      TPeer how = plan_[std::min<size_t>(accepted_, plan_.size() - 1)];
      ++accepted_;
      workers_.emplace_back([this, fd, how] { Serve(fd, how); });
    }
  }
  void Serve(int fd, TPeer how) {
    std::vector<char> buf(64 * 1024, 'x');
    if (how == TPeer::Banner) ::send(fd, "hello\n", 6, MSG_NOSIGNAL);
    while (!stop_) {
      short events = how == TPeer::Flood ? POLLOUT : how == TPeer::Sink ? 0 : POLLIN;
      pollfd p{fd, events, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      if (how == TPeer::Flood) {
        if (::send(fd, buf.data(), buf.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN) break;
        continue;
      }
      ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
      if (n <= 0) break;
      if (how == TPeer::Echo) ::send(fd, buf.data(), static_cast<size_t>(n), MSG_NOSIGNAL);
    }
    ::close(fd);
  }

  std::vector<TPeer> plan_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  std::vector<std::thread> workers_;  // touched by the accept thread only, until joined
};

// The tunnel to a destination of the test, its host key accepted.
void OpenTunnelTo(TSSHConnection& t, const TempDir& store, const TDestination& dest) {
  SetupTunnel(t, store);
  t.DestPort = dest.Port();
  t.Confirm = [](const std::string&) { return true; };
  t.OpenTunnel();
}

}  // namespace

TEST(SSHTunnel, KeyFileNameIsCleaned) {
  TSSHConnection t;
  t.KeyStoreFolder = "/store/";
  EXPECT_EQ(t.KeyFileOf("db.example.com"), "/store/db.example.com.key");
  EXPECT_EQ(t.KeyFileOf("../../etc/passwd"), "/store/_._.._etc_passwd.key");
  EXPECT_EQ(t.KeyFileOf("::1"), "/store/__1.key");
  EXPECT_EQ(t.KeyFileOf(".."), "/store/_..key");
  // Per port: SSH's own port keeps the host's file, every other port has its own.
  EXPECT_EQ(t.KeyFileOf("db.example.com", 22), "/store/db.example.com.key");
  EXPECT_EQ(t.KeyFileOf("db.example.com", 0), "/store/db.example.com.key");
  EXPECT_EQ(t.KeyFileOf("db.example.com", 2222), "/store/db.example.com#2222.key");
  EXPECT_EQ(t.KeyFileOf("db.example.com#2222", 22), "/store/db.example.com_2222.key");
}

// Two SSH servers on one host: each port keeps its own key, so the second is asked about
// and not refused for the first one's key. A key stored for the host alone (before ports
// counted) still vouches for a server that presents it, and is copied to the port's file.
TEST(SSHTunnel, KeysAreKeptPerHostAndPort) {
  VK_REQUIRE_SERVICE("SSH_HOST");
  TempDir store;
  TSSHConnection t;
  SetupTunnel(t, store);
  int questions = 0;
  t.Confirm = [&questions](const std::string&) {
    ++questions;
    return true;
  };
  // Another server of the same host, on another port, stored its key first.
  WriteFile(t.KeyFileOf(t.Host, t.Port + 1), kOtherKey);
  t.OpenTunnel();
  t.Close();
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(ReadFile(t.KeyFileOf(t.Host, t.Port + 1)), kOtherKey);
  const std::string ours = ReadFile(t.KeyFileOf(t.Host, t.Port));

  // Stored the old way, by host alone.
  std::filesystem::remove(t.KeyFileOf(t.Host, t.Port));
  WriteFile(t.KeyFileOf(t.Host), ours);
  t.OpenTunnel();
  t.Close();
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(ReadFile(t.KeyFileOf(t.Host, t.Port)), ours);

  // An old host entry with another key is asked about, not refused.
  std::filesystem::remove(t.KeyFileOf(t.Host, t.Port));
  WriteFile(t.KeyFileOf(t.Host), kOtherKey);
  t.OpenTunnel();
  t.Close();
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(ReadFile(t.KeyFileOf(t.Host)), kOtherKey);
}

TEST(SSHTunnel, AcceptedKeyIsStoredAndTheTunnelReachesPostgres) {
  VK_REQUIRE_SERVICE("SSH_HOST");
  VK_REQUIRE_SERVICE("PG_PORT");
  TempDir store;
  TSSHConnection t;
  SetupTunnel(t, store);
  std::string asked;
  t.Confirm = [&asked](const std::string& q) {
    asked = q;
    return true;
  };
  int firstPort = t.LocalPort;
  t.OpenTunnel();
  EXPECT_TRUE(t.IsTunnelActive());
  EXPECT_EQ(t.LocalPort, firstPort);
  EXPECT_THAT(asked, ::testing::MatchesRegex(
                         "The authenticity of server can not be verified\\.\r\n"
                         "Fingerprint for the key received from server: SHA256:[A-Za-z0-9+/]{43}\\.\r\n"
                         "Key type: ssh-ed25519\\.\r\n"
                         "Key length: 256 bits\\.\r\n"
                         "Are you sure you want to continue connecting\\?"));
  std::string keyFile = t.KeyFileOf(t.Host, t.Port);
  struct stat st {};
  ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Two connections at once, each on its own channel.
  char a = AskPostgresForSsl(t.LocalPort);
  char b = AskPostgresForSsl(t.LocalPort);
  EXPECT_TRUE(a == 'S' || a == 'N') << int(a);
  EXPECT_TRUE(b == 'S' || b == 'N') << int(b);
  t.Close();
  EXPECT_FALSE(t.IsTunnelActive());
  EXPECT_EQ(AskPostgresForSsl(t.LocalPort), 0);

  // A known host: no question the second time.
  asked.clear();
  t.OpenTunnel();
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(t.IsTunnelActive());
}

TEST(SSHTunnel, UnknownKeyRefusedWithoutConfirmation) {
  VK_REQUIRE_SERVICE("SSH_HOST");
  TempDir store;
  TSSHConnection t;
  SetupTunnel(t, store);  // no Confirm: the console's answer
  try {
    t.OpenTunnel();
    FAIL() << "tunnel opened with an unknown key";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The SSH server key of " + t.Host + " is not trusted.");
  }
  EXPECT_FALSE(t.IsTunnelActive());
  EXPECT_FALSE(std::filesystem::exists(t.KeyFileOf(t.Host, t.Port)));
}

TEST(SSHTunnel, MismatchingStoredKeyRefusesAndStaysUntouched) {
  VK_REQUIRE_SERVICE("SSH_HOST");
  TempDir store;
  TSSHConnection t;
  SetupTunnel(t, store);
  bool asked = false;
  t.Confirm = [&asked](const std::string&) { return asked = true; };
  WriteFile(t.KeyFileOf(t.Host, t.Port), kOtherKey);
  try {
    t.OpenTunnel();
    FAIL() << "tunnel opened with a key that differs from the stored one";
  } catch (const Exception& e) {
    EXPECT_THAT(e.Message(), ::testing::StartsWith("The SSH server key of " + t.Host +
                                                   " does not match the stored key"));
  }
  EXPECT_FALSE(asked);
  EXPECT_EQ(ReadFile(t.KeyFileOf(t.Host, t.Port)), kOtherKey);
}

TEST(SSHTunnel, WrongPasswordFails) {
  VK_REQUIRE_SERVICE("SSH_HOST");
  TempDir store;
  TSSHConnection t;
  SetupTunnel(t, store);
  t.Confirm = [](const std::string&) { return true; };
  t.Password = "not-the-password";
  try {
    t.OpenTunnel();
    FAIL() << "login with a wrong password succeeded";
  } catch (const Exception& e) {
    EXPECT_THAT(e.Message(), ::testing::HasSubstr("SSH authentication of user " + t.UserName));
  }
  EXPECT_FALSE(t.IsTunnelActive());
}

TEST(SSHTunnel, TakenLocalPortsAreSkippedUpToThree) {
  VK_REQUIRE_SERVICE("SSH_HOST");
  VK_REQUIRE_SERVICE("PG_PORT");
  TempDir store;
  TSSHConnection t;
  SetupTunnel(t, store);
  t.Confirm = [](const std::string&) { return true; };
  EXPECT_EQ(TSSHConnection().LocalPort, 4217);
  const int base = FreePortBlock(5);
  ASSERT_NE(base, 0);
  t.LocalPort = base;
  {
    PortHolder p1(base), p2(base + 1);
    t.OpenTunnel();
    EXPECT_EQ(t.LocalPort, base + 2);
    char answer = AskPostgresForSsl(base + 2);
    EXPECT_TRUE(answer == 'S' || answer == 'N');
    t.Close();
  }
  // The next logon starts where the last one ended; three taken ports give up.
  PortHolder p3(base + 2), p4(base + 3), p5(base + 4);
  try {
    t.OpenTunnel();
    FAIL() << "tunnel opened with three taken ports";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Can not use SSH tunneling: bind listen port error.");
  }
  EXPECT_EQ(t.LocalPort, base + 5);
  EXPECT_FALSE(t.IsTunnelActive());
}

// Any process on the machine can connect to the local port; only the user who opened the
// tunnel gets through to the database. The other user's connection is closed before a
// channel is opened for it.
TEST(SSHTunnel, AnotherLocalUserCannotUseTheTunnel) {
  VK_REQUIRE_SERVICE("SSH_HOST");
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
  TDestination dest({TPeer::Banner});
  TempDir store;
  TSSHConnection t;
  OpenTunnelTo(t, store, dest);

  int mine = ConnectLocal(t.LocalPort);
  ASSERT_GE(mine, 0);
  EXPECT_EQ(ReceiveWithin(mine, 6, 5000), "hello\n");
  ::close(mine);

  const int port = t.LocalPort;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As "nobody": 0 when the connection is closed without a byte, 1 when data arrives,
    // 2 when it cannot be tried at all.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ::_exit(2);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) ::_exit(2);
    char c;
    ::_exit(::recv(fd, &c, 1, 0) > 0 ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the other user reached the destination; 2: could not try";

  // The owner still can, and the refused connection never reached the destination.
  mine = ConnectLocal(t.LocalPort);
  EXPECT_EQ(ReceiveWithin(mine, 6, 5000), "hello\n");
  ::close(mine);
  EXPECT_EQ(dest.Accepted(), 2);
}

// A bounded number of connections at once: one more is closed at once, and a slot is
// free again when a connection ends.
TEST(SSHTunnel, ConnectionsAreBounded) {
  VK_REQUIRE_SERVICE("SSH_HOST");
  TDestination dest({TPeer::Banner});
  TempDir store;
  TSSHConnection t;
  t.MaxConnections = 2;
  OpenTunnelTo(t, store, dest);
  int a = ConnectLocal(t.LocalPort), b = ConnectLocal(t.LocalPort);
  EXPECT_EQ(ReceiveWithin(a, 6, 5000), "hello\n");
  EXPECT_EQ(ReceiveWithin(b, 6, 5000), "hello\n");
  int c = ConnectLocal(t.LocalPort);
  bool ended = false;
  EXPECT_EQ(ReceiveWithin(c, 6, 5000, &ended), "");
  EXPECT_TRUE(ended);
  ::close(c);
  ::close(a);
  // Its relay ends soon after; from then on a new connection is served again.
  std::string answer;
  for (int i = 0; i < 50 && answer.empty(); ++i) {
    int d = ConnectLocal(t.LocalPort);
    answer = ReceiveWithin(d, 6, 5000);
    ::close(d);
    if (answer.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(answer, "hello\n");
  ::close(b);
}

// A client that stops reading while the database keeps sending: Close returns anyway.
TEST(SSHTunnel, CloseDoesNotWaitOnAClientThatStoppedReading) {
  VK_REQUIRE_SERVICE("SSH_HOST");
  TDestination dest({TPeer::Flood});
  TempDir store;
  TSSHConnection t;
  OpenTunnelTo(t, store, dest);
  int stalled = ConnectLocal(t.LocalPort);
  ASSERT_GE(stalled, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // every buffer on the way fills

  std::promise<void> closed;
  std::thread closer([&] {
    t.Close();
    closed.set_value();
  });
  bool inTime = closed.get_future().wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  EXPECT_TRUE(inTime) << "Close waited on the stalled client";
  ::close(stalled);  // lets a Close that waited finish, so the test ends either way
  closer.join();
  EXPECT_FALSE(t.IsTunnelActive());
}

// A database connection that stops reading fills its own channel's window; the other
// channels of the session go on.
TEST(SSHTunnel, ADestinationThatStopsReadingStallsOnlyItsOwnChannel) {
  VK_REQUIRE_SERVICE("SSH_HOST");
  TDestination dest({TPeer::Sink, TPeer::Echo});
  TempDir store;
  TSSHConnection t;
  OpenTunnelTo(t, store, dest);

  int slow = ConnectLocal(t.LocalPort);
  ASSERT_GE(slow, 0);
  std::atomic<size_t> sent{0};
  std::thread sender([&] {
    std::vector<char> chunk(64 * 1024, 'y');
    while (sent < (size_t(256) << 20)) {
      ssize_t n = ::send(slow, chunk.data(), chunk.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
  });
  // Wait until the sender is stuck: nothing more moves for a while.
  size_t last = 0;
  for (int quiet = 0, i = 0; quiet < 6 && i < 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    size_t now = sent;
    quiet = now == last ? quiet + 1 : 0;
    last = now;
  }
  ASSERT_LT(sent.load(), size_t(256) << 20) << "the destination took everything";

  int other = ConnectLocal(t.LocalPort);
  ASSERT_EQ(::send(other, "ping", 4, MSG_NOSIGNAL), 4);
  EXPECT_EQ(ReceiveWithin(other, 4, 3000), "ping");
  ::close(other);
  ::shutdown(slow, SHUT_RDWR);
  sender.join();
  ::close(slow);
  t.Close();
}

// As "nobody", opens a tunnel, takes away every further thread and connects: exits 0 when
// the connection is closed without a byte and the process is still there to say so.
[[noreturn]] void RunTunnelWithoutSpareThreads(const TempDir& store, const TDestination& dest) {
  if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
  TSSHConnection t;
  OpenTunnelTo(t, store, dest);
  const rlimit none{0, 0};
  if (::setrlimit(RLIMIT_NPROC, &none) != 0) ::_exit(3);
  int fd = ConnectLocal(t.LocalPort);
  bool ended = false;
  std::string got = ReceiveWithin(fd, 6, 5000, &ended);
  ::close(fd);
  t.Close();
  ::_exit(got.empty() && ended ? 0 : 4);
}

// A relay thread that cannot be started refuses its connection; the program goes on. Run
// in a fresh process of its own (a death test), as "nobody" with no thread to spare.
TEST(SSHTunnel, ARelayThreadThatCannotStartRefusesOnlyItsConnection) {
  VK_REQUIRE_SERVICE("SSH_HOST");
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TDestination dest({TPeer::Banner});
  TempDir store;
  std::filesystem::permissions(store.path(), std::filesystem::perms::all);
  EXPECT_EXIT(RunTunnelWithoutSpareThreads(store, dest), ::testing::ExitedWithCode(0), "");
}

// A channel whose opening waits on the destination (its accept queue is full, so the SSH
// server's connect hangs) does not hold up a channel that is already open.
TEST(SSHTunnel, AChannelThatIsSlowToOpenDoesNotStallTheOthers) {
  VK_REQUIRE_SERVICE("SSH_HOST");
  // Accepts its first connection and echoes it; then accepts no more, with room for one
  // waiting connection only.
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  std::atomic<bool> stop{false};
  std::thread echo([&] {
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    char buf[256];
    while (!stop) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      ::send(fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
    }
    ::close(fd);
  });

  TempDir store;
  TSSHConnection t;
  SetupTunnel(t, store);
  t.DestPort = ntohs(a.sin_port);
  t.Confirm = [](const std::string&) { return true; };
  t.OpenTunnel();
  int open = ConnectLocal(t.LocalPort);
  ASSERT_EQ(::send(open, "one", 3, MSG_NOSIGNAL), 3);
  ASSERT_EQ(ReceiveWithin(open, 3, 5000), "one");

  int filler = ConnectLocal(ntohs(a.sin_port));  // takes the one waiting place
  int slow = ConnectLocal(t.LocalPort);          // its channel cannot open for now
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(::send(open, "two", 3, MSG_NOSIGNAL), 3);
  EXPECT_EQ(ReceiveWithin(open, 3, 3000), "two");

  auto started = std::chrono::steady_clock::now();
  t.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  stop = true;
  echo.join();
  for (int fd : {open, filler, slow, listener}) ::close(fd);
}
