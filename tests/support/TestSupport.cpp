/*
 * Gives tests scratch folders, byte-exact file access, settings from the environment, child
 * processes and loopback ports. RunProcess builds on the others: it sends the child's output to
 * files in a TempDir, waits for the child, then reads them back before the folder goes. The port
 * search probes by constructing a PortHolder for each candidate and keeps none of them, so a port
 * it returns is free but not reserved.
 */
#include "TestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace vktest {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vktest-XXXXXX").string();
  // mkdtemp replaces the X's in the string's own buffer, so tmpl holds the real name afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream ss;
  // An empty file inserts nothing and sets only the failbit of ss; the result is still an empty
  // string.
  ss << in.rdbuf();
  return ss.str();
}

std::string RandomBytes(size_t size, unsigned seed) {
  // The standard fixes the output sequence of mt19937, so a seed gives the same bytes with any
  // library.
  std::mt19937 gen(seed);
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

bool ServicesRequired() { return Env("VK_REQUIRE_SERVICES") == "1"; }

static std::string Slurp(int fd) {
  std::string s;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    // An error ends the loop like end of file, so a descriptor of -1 yields an empty string.
    if (n <= 0) break;
    s.append(buf, static_cast<size_t>(n));
  }
  return s;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                         const std::string& workDir) {
  TempDir io;
  std::string outPath = (io / "out").string(), errPath = (io / "err").string();
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const auto& x : extraEnv) env.push_back(x);
  // These hold pointers into argv and env, so env must be complete before the first one is taken:
  // growing it could move its strings.
  std::vector<char*> cargv, cenv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  for (const auto& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
  cenv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // Files rather than pipes: the parent reads only after the child has ended, and a full pipe
  // would block both.
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&fa, workDir.c_str());
  pid_t pid;
  int rc = posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&fa);
  ProcessResult r;
  if (rc != 0) {
    // exitCode stays -1 here, which tells a failed start from any exit of the child.
    r.err = "cannot start " + argv[0];
    return r;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by signal is reported as a shell does: signal 6 gives 134.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  int fo = open(outPath.c_str(), O_RDONLY), fe = open(errPath.c_str(), O_RDONLY);
  r.out = Slurp(fo);
  r.err = Slurp(fe);
  close(fo);
  close(fe);
  return r;
}

PortHolder::PortHolder(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  // Like the tunnel's own socket, so that old connections in TIME_WAIT do not keep
  // the port from being held here.
  int one = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 1) == 0;
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  // With port 0 the kernel chose the number at bind, so it is read back from the socket.
  port_ = ntohs(a.sin_port);
}

PortHolder::~PortHolder() { ::close(fd_); }

namespace {

// The lowest port the kernel gives outgoing connections: the tests running beside this one
// connect to their servers all the time, and any of them may take a port of that range
// between the moment it is found free and the moment it is bound.
int EphemeralLow() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0;
  // The bound keeps the caller's span positive for a single port: 11001 leaves 1000 candidates.
  return range >> low && low > 11000 ? low : 32768;
}

}  // namespace

int FreePort() { return FreePortBlock(1); }

int FreePortBlock(int count) {
  constexpr int first = 10000;
  const int span = EphemeralLow() - first - count;
  // Each test process starts its search elsewhere, so processes rarely try the same block.
  const int start = static_cast<int>((static_cast<unsigned>(::getpid()) * 7919u) % static_cast<unsigned>(span));
  for (int tries = 0; tries < 200; ++tries) {
    // The modulo keeps the whole block below the range: with 32768 and count 3, span is 22765, the
    // highest candidate 32764 and its last port 32766.
    const int candidate = first + (start + tries * count) % span;
    bool free = true;
    // Each temporary holder closes at the end of the statement, and the first busy port ends the
    // probe.
    for (int i = 0; i < count && free; ++i) free = PortHolder(candidate + i).ok();
    if (free) return candidate;
  }
  ADD_FAILURE() << "no block of " << count << " free loopback ports";
  return 0;
}

}  // namespace vktest
