/*
 * Connects to databases through unixODBC and runs the connection-level work: login, transactions,
 * savepoints, direct statements and error reports. Connection settings become an attribute string,
 * with each value checked and braced where needed, and that string goes to SQLDriverConnect. SQL
 * Server through FreeTDS with a CA file takes a second path, where a temporary freetds.conf
 * carries the server settings during the connect. Environment and connection handles move into the
 * object only after a successful login, and later calls reach the connection through a check that
 * it is connected. Failed ODBC calls that are reported end in one routine that turns the handle's
 * diagnostic records into an EDatabaseError.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fmt/format.h>

#include "database/dac/providers/odbc/UOdbcDriver.h"
#include "database/dac/providers/odbc/UOdbcProvider.h"

const std::vector<std::string>& OdbcProviderNames() {
  static const std::vector<std::string> names = {"ODBC", "SQL Server", "Azure SQL", "Access", "Oracle", "DB2"};
  return names;
}

void vkodbc::OpenLibOdbc() {
  OpenClientLibrary("libodbc.so.2", {VK_LIBODBC_FUNCTIONS(VK_CLIENT_SLOT)});
}

// The library is opened before the driver object is made, because every vkodbc function used by
// the object is looked up there.
std::unique_ptr<IConnectionDriver> CreateOdbcDriver(const std::string& providerName) {
  vkodbc::OpenLibOdbc();
  return std::make_unique<TOdbcConnection>(providerName);
}

// ------------------------------------------------------------------ handles and errors

TOdbcHandle::TOdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : FType(type) {
  // A handle that could not be allocated has no diagnostics of its own, so they are read from the
  // parent: the environment for a connection, the connection for a statement. An environment has
  // no parent, hence the fixed message.
  if (!OdbcOk(vkodbc::SQLAllocHandle(type, parent, &FHandle))) {
    FHandle = SQL_NULL_HANDLE;
    if (parent != SQL_NULL_HANDLE)
      RaiseOdbcError(type == SQL_HANDLE_DBC ? SQL_HANDLE_ENV : SQL_HANDLE_DBC, parent, "ODBC",
                     "Cannot allocate an ODBC handle");
    throw EDatabaseError("Cannot allocate an ODBC environment (is unixODBC installed?)", "ODBC");
  }
}

// Clearing the handle after freeing it makes a second call harmless, so the destructor may run
// after an explicit Reset.
void TOdbcHandle::Reset() {
  if (FHandle != SQL_NULL_HANDLE) vkodbc::SQLFreeHandle(FType, FHandle);
  FHandle = SQL_NULL_HANDLE;
}

// Joins up to 20 diagnostic records into one message, one per line. The native code and SQLSTATE
// come from the first record alone. When no record yields text, the fallback is used. It must run
// before another call on the same handle, since that call would replace the records.
void RaiseOdbcError(SQLSMALLINT type, SQLHANDLE handle, const std::string& provider, const std::string& fallback) {
  std::string message, firstState;
  SQLINTEGER firstNative = 0;
  for (SQLSMALLINT i = 1; i <= 20; ++i) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    std::string text(1024, '\0');
    SQLRETURN rc = vkodbc::SQLGetDiagRec(type, handle, i, state, &native, reinterpret_cast<SQLCHAR*>(text.data()),
                                 static_cast<SQLSMALLINT>(text.size()), &length);
    // The reported length excludes the terminating zero, so a 1024-byte buffer holds 1023
    // characters. A message of 1500 is cut on the first read, and the same record is then read
    // again into 1501 bytes.
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
      text.assign(static_cast<size_t>(length) + 1, '\0');
      rc = vkodbc::SQLGetDiagRec(type, handle, i, state, &native, reinterpret_cast<SQLCHAR*>(text.data()),
                         static_cast<SQLSMALLINT>(text.size()), &length);
    }
    if (!OdbcOk(rc)) break;
    text.resize(std::min<size_t>(static_cast<size_t>(length), text.size()));
    if (i == 1) {
      firstState = reinterpret_cast<const char*>(state);
      firstNative = native;
    }
    if (!message.empty()) message += "\n";
    message += text;
  }
  if (message.empty()) message = fallback;
  // The match is at position 0 only: 08S01 marks the connection unusable, while 42000, or no state
  // at all, leaves it usable.
  bool usable = firstState.rfind("08", 0) != 0;  // class 08: the connection is gone
  throw EDatabaseError(message, provider, static_cast<int>(firstNative), firstState, usable);
}

void TOdbcRunning::Cancel() {
  const std::lock_guard<std::mutex> guard(Lock);
  // A failure means the call ended meanwhile: nothing left to stop.
  if (Stmt != SQL_NULL_HANDLE) vkodbc::SQLCancel(Stmt);
}

// ------------------------------------------------------------------ connection string

namespace {

// What the user calls the value of an attribute, for the refusal below.
std::string AttributeMeaning(const std::string& name) {
  // Attributes outside the table, such as PROTOCOL, fall through to the generic wording "value of
  // PROTOCOL".
  static const std::pair<const char*, const char*> meanings[] = {
      {"UID", "user name"},  {"PWD", "password"},     {"DATABASE", "database"},
      {"DBQ", "database"},   {"SERVER", "server"},    {"HOSTNAME", "server"},
      {"PORT", "port"},      {"DSN", "data source"},  {"DRIVER", "ODBC driver name"}};
  for (const auto& [key, meaning] : meanings)
    if (name == key) return meaning;
  return "value of " + name;
}

// A value with "}" cannot be passed safely: FreeTDS (and other drivers) end a braced
// value at the first "}" and ignore the doubled "}}" that ODBC prescribes, so the rest
// would be read as attributes of its own (another server, a DumpFile anywhere).
void RequireNoClosingBrace(const std::string& name, const std::string& value) {
  if (value.find('}') == std::string::npos) return;
  throw EDatabaseError("The " + AttributeMeaning(name) +
                           " can not contain the character \"}\" on an ODBC connection: the "
                           "driver would end the value there and read the rest as settings.",
                       "ODBC", 0, {}, false);
}

std::string Attribute(const std::string& name, const std::string& value) {
  RequireNoClosingBrace(name, value);
  // A semicolon would end the value, and outer spaces could be trimmed off. A password a;b becomes
  // PWD={a;b}; while abc stays PWD=abc; with no braces. Closing braces were refused just before,
  // so wrapping needs no escaping.
  bool brace = value.find_first_of(";{=") != std::string::npos || (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!brace) return name + "=" + value + ";";
  return name + "={" + value + "};";
}

// A freetds.conf value is the rest of its line: no line end, and no comment character
// that could cut it short.
void RequireConfValue(const char* what, const std::string& value) {
  // The unsigned type matters: with a signed char, the UTF-8 bytes from 0x80 up would be negative,
  // compare below 0x20 and be refused as control characters.
  for (unsigned char ch : value)
    if (ch < 0x20 || ch == 0x7F || ch == ';' || ch == '#')
      throw EDatabaseError(std::string("The ") + what +
                               " of an encrypted SQL Server connection can not contain a line end, "
                               "a control character, \";\" or \"#\".",
                           "ODBC", 0, {}, false);
}

// Guards the FREETDSCONF variable while a connection reads it.
std::mutex gFreeTdsConfLock;

}  // namespace

const char* const kFreeTdsSection = "vendrakolith";

// Walks the string attribute by attribute, comparing the trimmed key and then jumping over the
// value. In PWD={a;UID=b}; the scan goes from the opening brace to the closing one, so UID inside
// the password is not taken for a name.
bool OdbcNamesAttribute(const std::string& connectionString, const char* name) {
  const std::string& s = connectionString;
  size_t at = 0;
  while (at < s.size()) {
    size_t eq = s.find_first_of("=;", at);
    if (eq == std::string::npos) break;
    // A semicolon before any equals sign is an empty piece or one without a value, as in ;;UID=x,
    // and is stepped over.
    if (s[eq] == ';') {
      at = eq + 1;
      continue;
    }
    std::string key = s.substr(at, eq - at);
    key.erase(0, key.find_first_not_of(' '));
    key.erase(key.find_last_not_of(' ') + 1);
    if (SameText(key, name)) return true;
    size_t value = eq + 1;
    while (value < s.size() && s[value] == ' ') ++value;
    if (value < s.size() && s[value] == '{') {
      // A doubled closing brace belongs to the value, so the search resumes behind the pair until
      // a single one is found. If there is none, the rest of the string is all value and the name
      // counts as absent.
      size_t close = s.find('}', value + 1);
      while (close != std::string::npos && close + 1 < s.size() && s[close + 1] == '}')
        close = s.find('}', close + 2);
      if (close == std::string::npos) break;
      value = close + 1;
    }
    size_t semi = s.find(';', value);
    if (semi == std::string::npos) break;
    at = semi + 1;
  }
  return false;
}

// Both the string builder and Connect ask this, and they must get the same answer: a Servername
// without the private file, or the file without Servername, would leave the server settings
// unread. A full ConnectionString rules it out, and an empty driver name counts as FreeTDS,
// matching the builder's default.
bool UsesFreeTdsCaFile(const std::string& provider, const TUniConnection& c) {
  const std::string p = UpperCase(provider);
  std::string driver = c.SpecificOptions.Value("ODBCDriver");
  if (driver.empty()) driver = "FreeTDS";
  return (p == "SQL SERVER" || p == "AZURE SQL") && c.SpecificOptions.Value("ConnectionString").empty() &&
         UpperCase(driver).find("TDS") != std::string::npos && !c.SpecificOptions.Value("SSLCACert").empty();
}

// The server and file name are checked first, because each is written as the rest of a line. Port
// is left out when it is not positive.
std::string FreeTdsCaFileSection(const TUniConnection& c) {
  RequireConfValue("server", c.Server);
  RequireConfValue("CA certificate file", c.SpecificOptions.Value("SSLCACert"));
  std::string text = std::string("[") + kFreeTdsSection + "]\n";
  text += "\thost = " + c.Server + "\n";
  if (c.Port > 0) text += "\tport = " + std::to_string(c.Port) + "\n";
  text += "\ttds version = 7.4\n";
  text += "\tencryption = require\n";
  text += "\tca file = " + c.SpecificOptions.Value("SSLCACert") + "\n";
  text += "\tcheck certificate hostname = yes\n";
  return text;
}

std::string BuildOdbcConnectionString(const std::string& provider, const TUniConnection& c) {
  const TNameValueList& options = c.SpecificOptions;
  const std::string p = UpperCase(provider);
  std::string port = c.Port > 0 ? std::to_string(c.Port) : std::string();
  std::string s;
  // Empty settings are left out entirely, so the driver sees a missing attribute and not an empty
  // one.
  auto add = [&](const char* name, const std::string& value) {
    if (!value.empty()) s += Attribute(name, value);
  };
  std::string given = options.Value("ConnectionString");
  if (!given.empty()) {
    // The semicolon is added first so that appended attributes cannot run into the last given one.
    // User name and password are tested separately: a string that names only UID still gets PWD.
    s = given;
    if (!s.empty() && s.back() != ';') s += ';';
    if (!OdbcNamesAttribute(s, "UID")) add("UID", c.Username);
    if (!OdbcNamesAttribute(s, "PWD")) add("PWD", c.Password);
  } else {
    std::string driver = options.Value("ODBCDriver");
    if (driver.empty() && (p == "SQL SERVER" || p == "AZURE SQL")) driver = "FreeTDS";
    if (driver.empty() && p == "ACCESS") driver = "MDBTools";
    // Reached without a driver only by providers that have no default, such as Oracle, DB2 and
    // plain ODBC. The DSN then supplies the rest, apart from the credentials added below.
    if (driver.empty()) {
      add("DSN", c.Database.empty() ? c.Server : c.Database);
    } else {
      RequireNoClosingBrace("DRIVER", driver);
      // The driver name is always braced, unlike other values, so it is checked here directly
      // instead of passing through Attribute.
      s += "DRIVER={" + driver + "};";
      if ((p == "SQL SERVER" || p == "AZURE SQL") && UsesFreeTdsCaFile(provider, c)) {
        // Server, port and CA file come from the section of a private freetds.conf.
        s += std::string("Servername=") + kFreeTdsSection + ";";
        add("DATABASE", c.Database);
        add("ClientCharset", "UTF-8");
      } else if (p == "SQL SERVER" || p == "AZURE SQL") {
        add("SERVER", c.Server);
        add("PORT", port);
        add("DATABASE", c.Database);
        // Matched by name so that a differently registered FreeTDS driver also gets it, while
        // other SQL Server drivers are not sent an attribute meant for FreeTDS.
        if (UpperCase(driver).find("TDS") != std::string::npos) add("ClientCharset", "UTF-8");
      } else if (p == "ACCESS") {
        add("DBQ", c.Database);
      } else if (p == "ORACLE") {
        // DBQ is made of both: each is checked under its own name.
        RequireNoClosingBrace("SERVER", c.Server);
        RequireNoClosingBrace("DATABASE", c.Database);
        // Server db1, port 1521 and database ORCL give //db1:1521/ORCL. Without a port the server
        // alone is used, and without a server the database alone.
        if (!c.Server.empty() && !port.empty())
          add("DBQ", "//" + c.Server + ":" + port + "/" + c.Database);
        else
          add("DBQ", c.Server.empty() ? c.Database : c.Server);
      } else if (p == "DB2") {
        add("DATABASE", c.Database);
        add("HOSTNAME", c.Server);
        add("PORT", port);
        if (!c.Server.empty()) add("PROTOCOL", "TCPIP");
      } else {
        add("DATABASE", c.Database);
        add("SERVER", c.Server);
        add("PORT", port);
      }
    }
    add("UID", c.Username);
    add("PWD", c.Password);
  }
  // Added last and unchecked, for given and built strings alike, so the caller is responsible for
  // the bracing in it.
  std::string extra = options.Value("ODBCAttributes");
  if (!extra.empty()) s += extra + (extra.back() == ';' ? "" : ";");
  return s;
}

// ------------------------------------------------------------------ connection

SQLHDBC TOdbcConnection::Dbc() {
  // Callers go through here, so a closed connection raises an error before a null handle reaches
  // ODBC.
  if (!FConnected) throw EDatabaseError("Connection is not connected", Provider());
  return FDbc.Get();
}

bool TOdbcConnection::IsSqlServer() const {
  std::string p = UpperCase(Provider());
  return p == "SQL SERVER" || p == "AZURE SQL";
}

// Works on local handles and moves them into the members only after the login succeeds. When
// something raises earlier, the locals are freed in reverse order, connection before environment,
// as ODBC requires, and the object's own state is untouched.
void TOdbcConnection::Connect(TUniConnection& connection) {
  TOdbcHandle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
  // The version must be set before a connection handle is allocated from this environment; the
  // driver manager refuses the allocation otherwise.
  vkodbc::SQLSetEnvAttr(env.Get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  TOdbcHandle dbc(SQL_HANDLE_DBC, env.Get());
  // The login timeout has to be set before connecting to have effect. Text that is not a number
  // reads as 0, which in ODBC means no timeout.
  std::string timeout = connection.SpecificOptions.Value("ConnectionTimeout");
  if (!timeout.empty())
    vkodbc::SQLSetConnectAttr(dbc.Get(), SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(std::atol(timeout.c_str()))), 0);
  std::string cs = BuildOdbcConnectionString(Provider(), connection);
  SQLCHAR out[1024];
  SQLSMALLINT outLength = 0;
  SQLRETURN rc;
  if (UsesFreeTdsCaFile(Provider(), connection)) {
    // FreeTDS takes a CA file from freetds.conf only, never from the connection string:
    // a private file (mode 0600 in a 0700 folder) names it for this one connect, found
    // through FREETDSCONF, which is set for the connect and then put back.
    const std::string section = FreeTdsCaFileSection(connection);
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X characters in place, so the string holds the real folder name
    // afterwards.
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/vk-tds-XXXXXX";
    if (!::mkdtemp(folder.data()))
      throw EDatabaseError(std::string("Cannot make a private folder for freetds.conf: ") + std::strerror(errno),
                           Provider(), 0, {}, false);
    const std::string conf = folder + "/freetds.conf";
    // O_EXCL and O_NOFOLLOW make the open fail if something already exists under that name,
    // including a link.
    int fd = ::open(conf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written = fd >= 0 && ::write(fd, section.data(), section.size()) == static_cast<ssize_t>(section.size());
    // close stands on the left of the condition so that it runs even after a failed write, and an
    // error it reports counts as a failed write too.
    if (fd >= 0) written = ::close(fd) == 0 && written;
    if (!written) {
      ::unlink(conf.c_str());
      ::rmdir(folder.c_str());
      throw EDatabaseError("Cannot write a private freetds.conf", Provider(), 0, {}, false);
    }
    {
      // The environment belongs to the whole process. Without the lock, two such connects at once
      // could read each other's file or restore the wrong value.
      std::lock_guard<std::mutex> lock(gFreeTdsConfLock);
      const char* old = std::getenv("FREETDSCONF");
      // The text is copied because setenv may invalidate the pointer from getenv. The pointer
      // itself is later tested only for null, which keeps a variable set to empty distinct from
      // one that was not set.
      const std::string kept = old ? old : "";
      ::setenv("FREETDSCONF", conf.c_str(), 1);
      rc = vkodbc::SQLDriverConnect(dbc.Get(), nullptr, reinterpret_cast<SQLCHAR*>(cs.data()),
                            static_cast<SQLSMALLINT>(cs.size()), out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
      if (old) ::setenv("FREETDSCONF", kept.c_str(), 1);
      else ::unsetenv("FREETDSCONF");
    }
    ::unlink(conf.c_str());
    ::rmdir(folder.c_str());
  } else {
    rc = vkodbc::SQLDriverConnect(dbc.Get(), nullptr, reinterpret_cast<SQLCHAR*>(cs.data()),
                          static_cast<SQLSMALLINT>(cs.size()), out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
  }
  // Checked only after the variable is restored and the private file removed, so a failed login
  // leaves neither behind.
  if (!OdbcOk(rc)) RaiseOdbcError(SQL_HANDLE_DBC, dbc.Get(), Provider(), "Cannot connect through ODBC");
  FEnv = std::move(env);
  FDbc = std::move(dbc);
  FConnected = true;
  FInTransaction = false;
}

// An open transaction is rolled back first, since ODBC refuses to disconnect while one is active.
// The connection handle is then freed before its environment. Repeated calls do nothing more,
// which lets the destructor call it unconditionally.
void TOdbcConnection::Disconnect() {
  if (FConnected) {
    if (FInTransaction) vkodbc::SQLEndTran(SQL_HANDLE_DBC, FDbc.Get(), SQL_ROLLBACK);
    vkodbc::SQLDisconnect(FDbc.Get());
  }
  FConnected = false;
  FInTransaction = false;
  FDbc.Reset();
  FEnv.Reset();
}

std::string TOdbcConnection::ServerVersion() {
  char text[256] = {0};
  SQLSMALLINT length = 0;
  SQLRETURN rc = vkodbc::SQLGetInfo(Dbc(), SQL_DBMS_VER, text, sizeof text, &length);
  if (!OdbcOk(rc)) RaiseOdbcError(SQL_HANDLE_DBC, FDbc.Get(), Provider(), "Cannot read the server version");
  return text;
}

// The statement borrows the connection handle without owning it, and shares the running record
// through which Cancel finds the active call.
std::unique_ptr<IStatementDriver> TOdbcConnection::CreateStatement() {
  return std::make_unique<TOdbcStatement>(Dbc(), Provider(), FRunning);
}

// ODBC has no begin call: with autocommit off, the next statement opens the transaction. The flag
// is set only once the switch has succeeded.
void TOdbcConnection::StartTransaction() {
  if (!OdbcOk(vkodbc::SQLSetConnectAttr(Dbc(), SQL_ATTR_AUTOCOMMIT,
                                        reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
    RaiseOdbcError(SQL_HANDLE_DBC, FDbc.Get(), Provider(), "Cannot start a transaction");
  FInTransaction = true;
}

// Serves both commit and rollback. If ending fails, the flag stays set and autocommit stays off,
// so the transaction still counts as open and Disconnect will try to roll it back.
void TOdbcConnection::EndTransaction(SQLSMALLINT how) {
  SQLHDBC dbc = Dbc();
  SQLRETURN rc = vkodbc::SQLEndTran(SQL_HANDLE_DBC, dbc, how);
  if (!OdbcOk(rc)) RaiseOdbcError(SQL_HANDLE_DBC, dbc, Provider(), "Cannot end the transaction");
  FInTransaction = false;
  vkodbc::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

void TOdbcConnection::Savepoint(const std::string& name) {
  // The name is joined into the SQL text and cannot be a bound parameter, so it is checked first
  // here and in the two methods below.
  CheckPlainIdentifier(name, "savepoint");
  ExecDirect((IsSqlServer() ? "SAVE TRANSACTION " : "SAVEPOINT ") + name);
}

void TOdbcConnection::ReleaseSavepoint(const std::string& name) {
  CheckPlainIdentifier(name, "savepoint");
  std::string p = UpperCase(Provider());
  if (IsSqlServer() || p == "ORACLE") return;  // neither has RELEASE; the savepoint ends with the transaction
  ExecDirect("RELEASE SAVEPOINT " + name);
}

void TOdbcConnection::RollbackToSavepoint(const std::string& name) {
  CheckPlainIdentifier(name, "savepoint");
  ExecDirect((IsSqlServer() ? "ROLLBACK TRANSACTION " : "ROLLBACK TO SAVEPOINT ") + name);
}

// Runs a statement without parameters or rows for the caller. The handle is declared before the
// run scope, so the scope ends first and Cancel can no longer reach the handle when it is freed.
void TOdbcConnection::ExecDirect(const std::string& sql) {
  TOdbcHandle stmt(SQL_HANDLE_STMT, Dbc());
  const TOdbcRunScope running(*FRunning, stmt.Get());
  SQLRETURN rc = vkodbc::SQLExecDirect(stmt.Get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                               static_cast<SQLINTEGER>(sql.size()));
  // SQL_NO_DATA is no failure here: ODBC 3 returns it for an update or delete that touched no
  // rows.
  if (!OdbcOk(rc) && rc != SQL_NO_DATA) RaiseOdbcError(SQL_HANDLE_STMT, stmt.Get(), Provider(), "The statement failed");
  // Drain further results so errors of later parts of a batch are not lost.
  while (OdbcOk(rc = vkodbc::SQLMoreResults(stmt.Get()))) {
  }
  // The loop normally ends with SQL_NO_DATA, meaning no results are left. SQL_ERROR means a later
  // statement of the batch failed.
  if (rc == SQL_ERROR) RaiseOdbcError(SQL_HANDLE_STMT, stmt.Get(), Provider(), "The statement failed");
}
