#pragma once
// Logons to the test servers (PostgreSQL, MariaDB, Firebird, the SSH host) from the
// settings scripts/services.sh exports. Header only: the database and engine test
// programs both use it, and the shared support library does not link the database layer.

#include <cstdlib>
#include <string>

#include "database/USSHConnection.h"
#include "database/dac/UUniDAC.h"
#include "support/TestSupport.h"

namespace vktest {

// Server, port, user and password from <prefix>_HOST, _PORT, _USER, _PASSWORD.
inline void ConfigureServer(TUniConnection& c, const char* provider, const std::string& prefix,
                            const std::string& database) {
  c.ProviderName = provider;
  c.Server = Env((prefix + "_HOST").c_str());
  c.Port = std::atoi(Env((prefix + "_PORT").c_str()).c_str());
  c.Database = database;
  c.Username = Env((prefix + "_USER").c_str());
  c.Password = Env((prefix + "_PASSWORD").c_str());
}

inline void ConfigurePostgres(TUniConnection& c) { ConfigureServer(c, "PostgreSQL", "PG", Env("PG_DB")); }

inline void ConfigureMaria(TUniConnection& c) { ConfigureServer(c, "MySQL", "MARIA", Env("MARIA_DB")); }

// The Firebird server as FB_DATABASE names it: "host/port:path" in Database alone.
inline void ConfigureFirebird(TUniConnection& c) {
  c.ProviderName = "InterBase";
  c.Database = Env("FB_DATABASE");
  c.Username = Env("FB_USER");
  c.Password = Env("FB_PASSWORD");
}

// The Firebird server with Server and Port set, and the path alone as Database.
inline void ConfigureFirebirdByServerAndPort(TUniConnection& c) {
  const std::string db = Env("FB_DATABASE");
  ConfigureServer(c, "InterBase", "FB", db.substr(db.find(':') + 1));
}

// The SSH test host with password login, on a free local port.
inline void ConfigureSshTunnel(TSSHConnection& t) {
  t.Host = Env("SSH_HOST");
  t.Port = std::atoi(Env("SSH_PORT").c_str());
  t.UserName = Env("SSH_USER");
  t.Password = Env("SSH_PASSWORD");
  t.LocalPort = FreePort();
}

}  // namespace vktest
