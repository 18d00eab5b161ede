// Connections of the MySQL provider.
#include <cstdlib>

#include "database/dac/providers/mysql/UMySQLDriver.h"
#include "database/dac/providers/mysql/UMySQLProvider.h"

namespace vkmy {

// Handles the life of a MySQL session: logging on, plain commands, transactions and cancelling.
// Connect packs the connection's properties into a TLogon, and ConnectWith stores the new session
// in FSession and the logon in FLogon only after the server has accepted it. ExecDirect, Commit,
// Rollback and MaxValueSize first claim the session, so that rows still unread for a statement
// leave the wire before the next command. The InTransaction flag in the shared session is set by
// StartTransaction and cleared by Commit and Rollback.
void TMyConnectionDriver::Connect(TUniConnection& connection) {
  ConnectWith({connection.Server, connection.Database, connection.Username, connection.Password, connection.Port,
               connection.SpecificOptions});
}

void TMyConnectionDriver::ConnectWith(const TLogon& logon) {
  Disconnect();
  TMysql db(mysql_init(nullptr));
  if (!db) throw EDatabaseError("Out of memory while connecting", kProvider, 0, {}, false);
  // Options take effect only when set before mysql_real_connect.
  mysql_optionsv(db.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
  unsigned int noLocalFiles = 0;
  mysql_optionsv(db.get(), MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);
  const TNameValueList& o = logon.Options;
  // Without this option the connector's own timeout stays.
  if (!o.Value("ConnectionTimeout").empty()) {
    unsigned int seconds = static_cast<unsigned>(std::stoul(o.Value("ConnectionTimeout")));
    mysql_optionsv(db.get(), MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
  }
  const std::string protocol = LowerCase(o.Value("Protocol"));
  if (protocol == "mpssl") {
    auto file = [&](mysql_option option, const char* name) {
      if (!o.Value(name).empty()) mysql_optionsv(db.get(), option, o.Value(name).c_str());
    };
    file(MYSQL_OPT_SSL_CA, "SSLCACert");
    file(MYSQL_OPT_SSL_CERT, "SSLCert");
    file(MYSQL_OPT_SSL_KEY, "SSLKey");
    my_bool enforce = 1;
    mysql_optionsv(db.get(), MYSQL_OPT_SSL_ENFORCE, &enforce);
    // A CA certificate is given to be used: without this the connector encrypts but
    // takes any certificate, so anyone on the way could pose as the server.
    if (!o.Value("SSLCACert").empty() && !SameText(o.Value("SSLVerifyServerName"), "False")) {
      my_bool verify = 1;
      mysql_optionsv(db.get(), MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    }
  }
  // The connector reads a null host as the default one and a null database as none selected.
  auto orNull = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
  // CLIENT_FOUND_ROWS: rows affected are the rows an UPDATE matched, as on the other
  // engines; else a row given the value it already had would count as "no row updated".
  if (!mysql_real_connect(db.get(), orNull(logon.Server), logon.Username.c_str(), logon.Password.c_str(),
                          orNull(logon.Database), static_cast<unsigned>(logon.Port > 0 ? logon.Port : 0), nullptr,
                          CLIENT_MULTI_RESULTS | CLIENT_FOUND_ROWS)) {
    // Code, message and SQLSTATE are read while the handle is still open; the throw then closes it
    // through `db`.
    const unsigned code = mysql_errno(db.get());
    throw EDatabaseError(mysql_error(db.get()), kProvider, static_cast<int>(code), mysql_sqlstate(db.get()), false);
  }
  auto session = std::make_shared<TMySession>();
  // The thread id has to be read before the move, which leaves `db` empty.
  session->ThreadId = mysql_thread_id(db.get());
  session->Db = std::move(db);
  FSession = std::move(session);
  FLogon = logon;
}

// The session itself is busy with the running statement, so the order goes over a second
// connection; for ThreadId 42 it sends "KILL QUERY 42". That ends the statement but not the
// session.
void TMyConnectionDriver::Cancel() {
  if (!FSession || !FSession->IsOpen() || FSession->ThreadId == 0) return;
  try {
    TMyConnectionDriver killer;
    killer.ConnectWith(FLogon);
    killer.ExecDirect("KILL QUERY " + std::to_string(FSession->ThreadId));
  } catch (const EDatabaseError&) {
    // Not let in, or the statement ended meanwhile: it ends by itself then.
  }
}

std::string TMyConnectionDriver::ServerVersion() { return mysql_get_server_info(Session().Get()); }

void TMyConnectionDriver::ExecDirect(const std::string& sql) {
  TMySession& s = Session();
  s.Claim(nullptr);
  MYSQL* db = s.Get();
  // One statement per call: multi-statement texts are not enabled on the connection.
  if (mysql_real_query(db, sql.data(), sql.size())) RaiseConnectionError(db);
  // A CALL can bring several results, and the connection takes no new command until all are read.
  // mysql_next_result gives 0 for another result, -1 at the end and a positive number for an
  // error.
  for (;;) {
    if (mysql_field_count(db) > 0) {
      // `rows` is freed at the end of this block, which drains the result before the next one is
      // asked for.
      TMysqlResult rows(mysql_use_result(db));  // rows of a SELECT are read and dropped
      if (!rows) RaiseConnectionError(db);
    }
    const int more = mysql_next_result(db);
    if (more > 0) RaiseConnectionError(db);
    if (more < 0) break;
  }
}

void TMyConnectionDriver::StartTransaction() {
  ExecDirect("START TRANSACTION");
  // Set only once the server has accepted the command.
  Session().InTransaction = true;
}

void TMyConnectionDriver::Commit() {
  TMySession& s = Session();
  s.Claim(nullptr);
  // Cleared before the call, so it is false after a failed commit too; InTransaction then goes by
  // the server's status.
  s.InTransaction = false;
  if (mysql_commit(s.Get())) RaiseConnectionError(s.Get());
}

void TMyConnectionDriver::Rollback() {
  TMySession& s = Session();
  s.Claim(nullptr);
  s.InTransaction = false;
  if (mysql_rollback(s.Get())) RaiseConnectionError(s.Get());
}

int64_t TMyConnectionDriver::MaxValueSize(std::string& limitName) {
  TMySession& s = Session();
  s.Claim(nullptr);
  MYSQL* db = s.Get();
  limitName = "the server's max_allowed_packet";
  if (mysql_query(db, "SELECT @@max_allowed_packet")) RaiseConnectionError(db);
  TMysqlResult rows(mysql_store_result(db));
  if (!rows) RaiseConnectionError(db);
  MYSQL_ROW row = mysql_fetch_row(rows.get());
  // No row or a NULL gives 0.
  return row && row[0] ? std::atoll(row[0]) : 0;
}

void TMyConnectionDriver::RenewSavepoint(const std::string& name) { Savepoint(name); }

bool TMyConnectionDriver::UndoesRefusedInsert(const std::string& schema, const std::string& table) {
  TNameValueList restrictions;
  restrictions.SetValue("TABLE_SCHEMA", schema);
  restrictions.SetValue("TABLE_NAME", table);
  vkdrv::TConditions tables = SchemaAndTable(restrictions);
  TMetaRows rows;
  CatalogQuery("SELECT ENGINE, @@innodb_rollback_on_timeout FROM information_schema.TABLES" + tables.Where(),
               tables.Params, rows);
  // Anything but exactly one InnoDB table with the setting off answers false, also an unknown
  // table or a NULL engine.
  if (rows.size() != 1 || !rows[0][0] || !SameText(*rows[0][0], "InnoDB") || !rows[0][1] || *rows[0][1] != "0")
    return false;
  vkdrv::TConditions triggers(vkdrv::TConditions::Question, '`');
  std::string database = schema;
  if (database.empty()) triggers.Add("EVENT_OBJECT_SCHEMA = DATABASE()");
  triggers.Equal("EVENT_OBJECT_SCHEMA", database);
  triggers.Equal("EVENT_OBJECT_TABLE", table);
  rows.clear();
  CatalogQuery("SELECT 1 FROM information_schema.TRIGGERS" + triggers.Where(), triggers.Params, rows);
  return rows.empty();
}

bool TMyConnectionDriver::InTransaction() const {
  if (!FSession || !FSession->Db) return false;
  unsigned int status = 0;
  // The server's status also shows a transaction that was begun by SQL text and not by
  // StartTransaction.
  mariadb_get_infov(FSession->Db.get(), MARIADB_CONNECTION_SERVER_STATUS, &status);
  return FSession->InTransaction || (status & SERVER_STATUS_IN_TRANS);
}

void OpenLibMariaDb() { OpenClientLibrary("libmariadb.so.3", {VK_LIBMARIADB_FUNCTIONS(VK_CLIENT_SLOT)}); }

}  // namespace vkmy

std::unique_ptr<IConnectionDriver> CreateMySQLDriver() {
  // The mysql_ functions are pointers into this library, so it has to be open before a driver
  // makes its first call.
  vkmy::OpenLibMariaDb();
  return std::make_unique<vkmy::TMyConnectionDriver>();
}
