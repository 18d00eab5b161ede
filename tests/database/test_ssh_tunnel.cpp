// The SSH tunnel against the OpenSSH server of the test services: host-key store and
// confirmation, password login, the local port tries and relaying to PostgreSQL.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <filesystem>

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

}  // namespace

TEST(SSHTunnel, KeyFileNameIsCleaned) {
  TSSHConnection t;
  t.KeyStoreFolder = "/store/";
  EXPECT_EQ(t.KeyFileOf("db.example.com"), "/store/db.example.com.key");
  EXPECT_EQ(t.KeyFileOf("../../etc/passwd"), "/store/_._.._etc_passwd.key");
  EXPECT_EQ(t.KeyFileOf("::1"), "/store/__1.key");
  EXPECT_EQ(t.KeyFileOf(".."), "/store/_..key");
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
                         "Fingerprint for the key received from server: ([0-9a-f]{2}:){15}[0-9a-f]{2}\\.\r\n"
                         "Key length: [0-9]+ bits\\.\r\n"
                         "Are you sure you want to continue connecting\\?"));
  std::string keyFile = t.KeyFileOf(t.Host);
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
  EXPECT_FALSE(std::filesystem::exists(t.KeyFileOf(t.Host)));
}

TEST(SSHTunnel, MismatchingStoredKeyRefusesAndStaysUntouched) {
  VK_REQUIRE_SERVICE("SSH_HOST");
  TempDir store;
  TSSHConnection t;
  SetupTunnel(t, store);
  bool asked = false;
  t.Confirm = [&asked](const std::string&) { return asked = true; };
  WriteFile(t.KeyFileOf(t.Host), kOtherKey);
  try {
    t.OpenTunnel();
    FAIL() << "tunnel opened with a key that differs from the stored one";
  } catch (const Exception& e) {
    EXPECT_THAT(e.Message(), ::testing::StartsWith("The SSH server key of " + t.Host +
                                                   " does not match the stored key"));
  }
  EXPECT_FALSE(asked);
  EXPECT_EQ(ReadFile(t.KeyFileOf(t.Host)), kOtherKey);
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
  // A block of five free ports of our own (the logon tests use 4217 to 4219).
  int base = 0;
  for (int tries = 0; tries < 50 && !base; ++tries) {
    int candidate = FreePort();
    if (candidate > 65000) continue;
    bool free = true;
    for (int i = 1; i < 5 && free; ++i) free = PortHolder(candidate + i).ok();
    if (free) base = candidate;
  }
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
