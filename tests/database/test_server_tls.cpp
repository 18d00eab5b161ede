// TLS as the logon asks for it, against the test servers, which offer TLS with a
// self-signed certificate made for the name "localhost" only (PG_SSL_CA, MARIA_SSL_CA).

#include <gmock/gmock.h>
#include <stdlib.h>

#include <string>

#include "database/ServerTestKit.h"
#include "database/dac/UUniDAC.h"
#include "database/types/mysql/UMysqlDBLogonOption.h"
#include "database/types/postgres/UPostgresDBLogonOption.h"

using namespace vktest;
using ::testing::HasSubstr;

namespace {

void FillPostgres(TPostgresDBLogonOption& o, const std::string& server) {
  o.Server = server;
  o.Port = Env("PG_PORT");
  o.Username = Env("PG_USER");
  o.Password = Env("PG_PASSWORD");
  o.Database = Env("PG_DB");
}

// Whether the session runs over TLS, as the server sees it.
bool PostgresSessionUsesTls(TUniConnection& c) {
  TUniQuery q(&c);
  q.SetSQL("select ssl from pg_stat_ssl where pid = pg_backend_pid()");
  q.Open();
  return q.Fields(0).AsBoolean();
}

}  // namespace

TEST(ServerTls, PostgresWithoutSslAskedUsesWhatTheServerOffersOrWhatPgsslmodeSays) {
  VK_REQUIRE_SERVICE("PG_SSL_CA");
  TPostgresDBLogonOption o;
  FillPostgres(o, Env("PG_HOST"));
  TUniConnection c;
  c.ProviderName = "PostgreSQL";
  o.ApplyToConnection(c);
  c.Connect();
  EXPECT_TRUE(PostgresSessionUsesTls(c));
  c.Disconnect();

  // The user's own choice in the environment is not overridden.
  const char* old = getenv("PGSSLMODE");
  std::string kept = old ? old : "";
  setenv("PGSSLMODE", "disable", 1);
  o.ApplyToConnection(c);
  c.Connect();
  EXPECT_FALSE(PostgresSessionUsesTls(c));
  c.Disconnect();
  if (old) setenv("PGSSLMODE", kept.c_str(), 1);
  else unsetenv("PGSSLMODE");
}

TEST(ServerTls, PostgresWithACaCertificateVerifiesTheServersName) {
  VK_REQUIRE_SERVICE("PG_SSL_CA");
  TPostgresDBLogonOption o;
  o.UseSSL = true;
  o.SSLOption->CACert = Env("PG_SSL_CA");
  TUniConnection c;
  c.ProviderName = "PostgreSQL";

  // The certificate is for "localhost": reached as 127.0.0.1, the server is refused.
  FillPostgres(o, "127.0.0.1");
  o.ApplyToConnection(c);
  try {
    c.Connect();
    FAIL() << "connected to a server whose certificate names another host";
  } catch (const EDatabaseError& e) {
    EXPECT_THAT(std::string(e.what()), HasSubstr("does not match host name \"127.0.0.1\""));
  }

  FillPostgres(o, "localhost");
  o.ApplyToConnection(c);
  c.Connect();
  EXPECT_TRUE(PostgresSessionUsesTls(c));
}

TEST(ServerTls, MariaDBWithACaCertificateVerifiesTheServer) {
  VK_REQUIRE_SERVICE("MARIA_SSL_CA");
  TMysqlDBLogonOption o;
  o.Server = "127.0.0.1";
  o.Port = Env("MARIA_PORT");
  o.Username = Env("MARIA_USER");
  o.Password = Env("MARIA_PASSWORD");
  o.Database = Env("MARIA_DB");
  o.UseSSL = true;
  TUniConnection c;
  c.ProviderName = "MySQL";

  // Encrypted without a CA certificate (the logon warns that the server is not verified).
  o.ApplyToConnection(c);
  c.Connect();
  {
    TUniQuery q(&c);
    q.SetSQL("show session status like 'Ssl_cipher'");
    q.Open();
    EXPECT_NE(q.Fields(1).AsString(), "");
  }
  c.Disconnect();

  // With one, a certificate that does not name the host it was reached by is refused.
  o.SSLOption->CACert = Env("MARIA_SSL_CA");
  o.ApplyToConnection(c);
  try {
    c.Connect();
    FAIL() << "connected to a server whose certificate names another host";
  } catch (const EDatabaseError& e) {
    EXPECT_THAT(std::string(e.what()), HasSubstr("Validation of SSL server certificate failed"));
  }
}
