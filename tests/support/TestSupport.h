#pragma once
// Small helpers shared by every test program: temporary folders, files,
// the test servers' settings and running the console program.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vktest {

// A fresh folder under the system temp folder, removed with everything in it.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& file, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& file);
// Deterministic pseudo-random bytes, the same for the same seed.
std::string RandomBytes(size_t size, unsigned seed);

// Value of a test server's setting (PG_HOST, MARIA_PORT, FB_DATABASE, SSH_USER, ...)
// as exported by scripts/services.sh; empty when unset.
std::string Env(const char* name);
// True when services are required (VK_REQUIRE_SERVICES=1): a missing one is then a failure.
bool ServicesRequired();

// A loopback socket listening on `port` (0: any free port); closed on destruction.
class PortHolder {
public:
  explicit PortHolder(int port);
  ~PortHolder();
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;
  bool ok() const { return ok_; }
  int port() const { return port_; }

private:
  int fd_ = -1;
  bool ok_ = false;
  int port_ = 0;
};

// A loopback port that is free at the moment, below the range the kernel gives outgoing
// connections; fails the test (returns 0) when none is found.
int FreePort();
// The first of `count` consecutive loopback ports that are free at the moment, below that
// range; fails the test (returns 0) when none is found. Tests that take fixed ports collide
// with whatever else runs on the machine.
int FreePortBlock(int count);

struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};
// Runs a program with arguments (no shell), with extra NAME=value environment entries.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnv = {},
                         const std::string& workDir = {});

}  // namespace vktest

// Skips the test when the named service variable is unset, or fails it under VK_REQUIRE_SERVICES=1.
#define VK_REQUIRE_SERVICE(var)                                                   \
  do {                                                                            \
    if (::vktest::Env(var).empty()) {                                             \
      if (::vktest::ServicesRequired())                                           \
        FAIL() << "service setting " << (var) << " is not set (start scripts/services.sh)"; \
      else                                                                        \
        GTEST_SKIP() << "service setting " << (var) << " is not set";             \
    }                                                                             \
  } while (0)
