// Connections of the PostgreSQL and Redshift providers.
#include <cstring>

#include "database/dac/providers/postgresql/UPostgreSQLDriver.h"
#include "database/dac/providers/postgresql/UPostgreSQLProvider.h"

namespace vkpg {

namespace {

std::string SslModeWord(const std::string& option) {
  static const std::pair<const char*, const char*> words[] = {
      {"smdisable", "disable"}, {"smallow", "allow"},        {"smprefer", "prefer"},
      {"smrequire", "require"}, {"smverifyca", "verify-ca"}, {"smverifyfull", "verify-full"}};
  const std::string lower = LowerCase(option);
  for (const auto& [name, word] : words)
    if (lower == name) return word;
  return lower;  // libpq's own words pass through; libpq rejects anything else
}

}  // namespace

void TPgConnectionDriver::Connect(TUniConnection& connection) {
  Disconnect();
  std::vector<std::pair<std::string, std::string>> settings;
  auto add = [&](const char* key, const std::string& value) {
    if (!value.empty()) settings.emplace_back(key, value);
  };
  add("host", connection.Server);
  if (connection.Port > 0) add("port", std::to_string(connection.Port));
  add("dbname", connection.Database);
  add("user", connection.Username);
  add("password", connection.Password);
  add("client_encoding", "UTF8");
  add("application_name", "Vendrakolith");
  const TNameValueList& o = connection.SpecificOptions;
  if (!o.Value("SSLMode").empty()) add("sslmode", SslModeWord(o.Value("SSLMode")));
  add("sslrootcert", o.Value("SSLCACert"));
  add("sslcert", o.Value("SSLCert"));
  add("sslkey", o.Value("SSLKey"));
  add("connect_timeout", o.Value("ConnectionTimeout"));

  // Keywords and values go to libpq separately: a value can never add a setting of its own.
  std::vector<const char*> keys, values;
  for (const auto& [k, v] : settings) {
    keys.push_back(k.c_str());
    values.push_back(v.c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  auto session = std::make_shared<TPgSession>();
  session->Provider = Provider();
  session->Redshift = Provider() == "Redshift";
  session->Conn.reset(PQconnectdbParams(keys.data(), values.data(), 0));
  if (!session->Conn) throw EDatabaseError("Out of memory while connecting", Provider(), 0, {}, false);
  if (PQstatus(session->Conn.get()) != CONNECTION_OK) {
    std::string message = PQerrorMessage(session->Conn.get());
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    throw EDatabaseError(message, Provider(), 0, {}, false);
  }
  session->Canceller.reset(PQgetCancel(session->Conn.get()));
  FSession = std::move(session);
  // Dates as "2024-01-31 13:45:00" whatever the server's default; refused settings keep it.
  for (const char* setting : {"SET DateStyle TO ISO", "SET IntervalStyle TO postgres"}) {
    TPgResult r(PQexec(FSession->Conn.get(), setting));
  }
}

bool TPgConnectionDriver::Connected() const {
  return FSession && FSession->Conn && PQstatus(FSession->Conn.get()) == CONNECTION_OK;
}

std::string TPgConnectionDriver::ServerVersion() {
  const char* version = PQparameterStatus(Session().Get(), "server_version");
  return version ? version : "";
}

void TPgConnectionDriver::ExecDirect(const std::string& sql) {
  TPgSession& s = Session();
  s.Claim(nullptr);
  PGconn* conn = s.Get();
  // One statement per call: the extended protocol refuses a text with several commands.
  // Rows of a SELECT are read one at a time and dropped.
  if (!PQsendQueryParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0)) RaiseError(s, nullptr);
  PQsetSingleRowMode(conn);
  TPgResult failed;
  while (PGresult* raw = PQgetResult(conn)) {
    TPgResult r(raw);
    const ExecStatusType status = PQresultStatus(raw);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_SINGLE_TUPLE &&
        status != PGRES_EMPTY_QUERY && !failed)
      failed = std::move(r);
  }
  if (failed) RaiseError(s, failed.get());
}

void TPgConnectionDriver::RenewSavepoint(const std::string& name) {
  CheckPlainIdentifier(name, "savepoint");
  TPgSession& s = Session();
  // Deferred: the next command sends it, an INSERT or UPDATE in the same round trip.
  if (!s.PendingSavepoint.empty() && s.PendingSavepoint != name) s.Claim(nullptr);
  s.PendingSavepoint = name;
}

void TPgConnectionDriver::StartTransaction() {
  ExecDirect("BEGIN");
  Session().InTransaction = true;
}

void TPgConnectionDriver::Commit() {
  TPgSession& s = Session();
  s.PendingSavepoint.clear();  // the commit ends every savepoint anyway
  s.Claim(nullptr);
  TPgResult r(PQexec(s.Get(), "COMMIT"));
  s.InTransaction = false;
  CheckResult(s, r, PGRES_COMMAND_OK);
  // The server answers COMMIT of a failed transaction with ROLLBACK and no error.
  if (std::strcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
    RaiseMessage(s, "The transaction was rolled back because a statement in it failed");
}

void TPgConnectionDriver::Rollback() {
  TPgSession& s = Session();
  s.PendingSavepoint.clear();  // the rollback ends every savepoint anyway
  s.Claim(nullptr);
  TPgResult r(PQexec(s.Get(), "ROLLBACK"));
  s.InTransaction = false;
  CheckResult(s, r, PGRES_COMMAND_OK);
}

int64_t TPgConnectionDriver::MaxValueSize(std::string& limitName) {
  limitName = Provider() + "'s largest field value (1 GB)";
  return (int64_t{1} << 30) - 1 - 4;  // a value and its 4-byte length header
}

bool TPgConnectionDriver::CanStreamValue(const std::string& schema, const std::string& table,
                                         const std::string& column, bool /*insert*/) {
  // The value is staged in a temporary table by COPY, which Redshift does not take from a
  // client; the statement then reads it whole, so triggers and checks see it as ever. Text
  // is staged as bytes and converted there from the client encoding.
  if (FSession && FSession->Redshift) return false;
  TMetaRows rows;
  CatalogQuery("SELECT 1 FROM pg_attribute "
               "WHERE attrelid = to_regclass(CASE WHEN $1 = '' THEN quote_ident($2) "
               "ELSE quote_ident($1) || '.' || quote_ident($2) END) "
               "AND attname = $3 AND NOT attisdropped AND atttypid IN ('bytea'::regtype, 'text'::regtype, "
               "'varchar'::regtype, 'json'::regtype, 'jsonb'::regtype, 'xml'::regtype) "
               "AND has_database_privilege(current_database(), 'TEMP')",
               {schema, table, column}, rows);
  return !rows.empty();
}

bool TPgConnectionDriver::InTransaction() const {
  // A lost connection took its transaction with it.
  if (!FSession || !FSession->Conn || PQstatus(FSession->Conn.get()) != CONNECTION_OK) return false;
  const PGTransactionStatusType status = PQtransactionStatus(FSession->Conn.get());
  return FSession->InTransaction || status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

void TPgConnectionDriver::Cancel() {
  if (!FSession || !FSession->Canceller) return;
  char error[256];
  PQcancel(FSession->Canceller.get(), error, sizeof error);  // refused: the statement ends by itself
}

void OpenLibPq() { OpenClientLibrary("libpq.so.5", {VK_LIBPQ_FUNCTIONS(VK_CLIENT_SLOT)}); }

}  // namespace vkpg

std::unique_ptr<IConnectionDriver> CreatePostgreSQLDriver() {
  vkpg::OpenLibPq();
  return std::make_unique<vkpg::TPgConnectionDriver>("PostgreSQL");
}

std::unique_ptr<IConnectionDriver> CreateRedshiftDriver() {
  vkpg::OpenLibPq();
  return std::make_unique<vkpg::TPgConnectionDriver>("Redshift");
}
