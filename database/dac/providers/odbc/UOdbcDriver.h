#pragma once
// The ODBC family: "ODBC", "SQL Server", "Azure SQL", "Access", "Oracle" and "DB2", one
// driver class over unixODBC. Internal to the data-access layer.
//
// The connection string, from the connection's properties and specific options:
//   ConnectionString  used as given (UID and PWD added from Username and Password when it
//                     names neither);
//   ODBCDriver        the ODBC driver name as registered in odbcinst.ini ("SQLite3",
//                     "FreeTDS", ...); the defaults are "FreeTDS" for "SQL Server" and
//                     "Azure SQL" and "MDBTools" for "Access". With a driver the attributes
//                     follow the provider:
//                       SQL Server, Azure SQL: SERVER, PORT, DATABASE, UID, PWD (FreeTDS also
//                                              ClientCharset=UTF-8, since text is UTF-8 here)
//                       Access:                DBQ=Database
//                       Oracle:                DBQ=//Server:Port/Database, or Server, or Database
//                       DB2:                   DATABASE, HOSTNAME, PORT, PROTOCOL=TCPIP, UID, PWD
//                       ODBC:                  DATABASE, SERVER, PORT, UID, PWD
//                     Without a driver, Database (else Server) names a DSN: DSN, UID, PWD.
//   ODBCAttributes    "name=value;..." appended as written.
//   SSLCACert         SQL Server and Azure SQL through FreeTDS: the CA certificate file the
//                     server's certificate (and its name) is verified against. FreeTDS
//                     reads that only from freetds.conf, so the connect uses a private
//                     file with one section (host, port, encryption required, ca file)
//                     and "Servername=" that section in place of SERVER and PORT.
//   ConnectionTimeout seconds for the login.
// Values are braced ({...}) whenever they hold characters that would end or change the
// attribute, so a password or path can never add attributes of its own. A value with "}"
// is refused (EDatabaseError naming the value: "The password can not contain ..."),
// because FreeTDS ends a braced value at the first "}" and ignores the doubled "}}".

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <mutex>
#include <string>

#include "database/dac/UAccessDriver.h"
#include "database/dac/UClientLibrary.h"

// The unixODBC functions this provider calls, found in libodbc.so.2 when the provider
// first connects (vkodbc::OpenLibOdbc); called as vkodbc::SQL...
namespace vkodbc {
#define VK_LIBODBC_FUNCTIONS(X) \
  X(SQLAllocHandle) X(SQLBindParameter) X(SQLCancel) X(SQLColAttribute) X(SQLColumns) \
  X(SQLDescribeCol) X(SQLDescribeParam) X(SQLDisconnect) X(SQLDriverConnect) \
  X(SQLEndTran) X(SQLExecDirect) X(SQLExecute) X(SQLFetch) X(SQLFreeHandle) \
  X(SQLFreeStmt) X(SQLGetData) X(SQLGetDiagRec) X(SQLGetInfo) X(SQLMoreResults) \
  X(SQLNumParams) X(SQLNumResultCols) X(SQLParamData) X(SQLPrepare) X(SQLPrimaryKeys) \
  X(SQLPutData) X(SQLRowCount) X(SQLSetConnectAttr) X(SQLSetEnvAttr) X(SQLStatistics) \
  X(SQLTables)
VK_LIBODBC_FUNCTIONS(VK_CLIENT_POINTER)
void OpenLibOdbc();
}  // namespace vkodbc

// Owns one ODBC handle of any kind.
class TOdbcHandle {
public:
  TOdbcHandle() = default;
  TOdbcHandle(SQLSMALLINT type, SQLHANDLE parent);  // raises when the allocation fails
  ~TOdbcHandle() { Reset(); }
  TOdbcHandle(const TOdbcHandle&) = delete;
  TOdbcHandle& operator=(const TOdbcHandle&) = delete;
  TOdbcHandle(TOdbcHandle&& other) noexcept : FType(other.FType), FHandle(other.FHandle) { other.FHandle = SQL_NULL_HANDLE; }
  TOdbcHandle& operator=(TOdbcHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      FType = other.FType;
      FHandle = other.FHandle;
      other.FHandle = SQL_NULL_HANDLE;
    }
    return *this;
  }
  void Reset();
  SQLHANDLE Get() const { return FHandle; }
  SQLSMALLINT Type() const { return FType; }
  explicit operator bool() const { return FHandle != SQL_NULL_HANDLE; }

private:
  SQLSMALLINT FType = 0;
  SQLHANDLE FHandle = SQL_NULL_HANDLE;
};

inline bool OdbcOk(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }
// Raises EDatabaseError with the diagnostic records of the handle (the driver's messages).
[[noreturn]] void RaiseOdbcError(SQLSMALLINT type, SQLHANDLE handle, const std::string& provider,
                                 const std::string& fallback);

// The field type of a result column from its ODBC SQL type (table in UOdbcStatement.cpp).
TFieldType OdbcFieldType(SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT decimalDigits);

// Whether a connection string names the attribute: names are compared without regard to
// case, and text inside a braced value ({...}, "}}" inside it) is a value, never a name.
bool OdbcNamesAttribute(const std::string& connectionString, const char* name);

// Builds the connection string as described above.
std::string BuildOdbcConnectionString(const std::string& provider, const TUniConnection& connection);

// Whether the connection verifies a SQL Server through FreeTDS with a CA file, and the
// freetds.conf section it then uses (raises when the server or file name holds a line end,
// a control character, ";" or "#", which could add settings of their own).
extern const char* const kFreeTdsSection;
bool UsesFreeTdsCaFile(const std::string& provider, const TUniConnection& connection);
std::string FreeTdsCaFileSection(const TUniConnection& connection);

// The statement handle of a connection that is inside a call which may wait long on the
// database (execute, fetch, reading a value), for Cancel from another thread. Only such a
// call is cancelled: some drivers take SQLCancel on an idle statement for a close of its
// cursor. The handle is set and cleared under the lock, so it is never freed while Cancel
// uses it.
struct TOdbcRunning {
  std::mutex Lock;
  SQLHSTMT Stmt = SQL_NULL_HANDLE;
  void Cancel();
};

// Marks a statement as running for its scope.
class TOdbcRunScope {
public:
  TOdbcRunScope(TOdbcRunning& running, SQLHSTMT stmt) : FRunning(running) {
    const std::lock_guard<std::mutex> guard(FRunning.Lock);
    FRunning.Stmt = stmt;
  }
  ~TOdbcRunScope() {
    const std::lock_guard<std::mutex> guard(FRunning.Lock);
    FRunning.Stmt = SQL_NULL_HANDLE;
  }
  TOdbcRunScope(const TOdbcRunScope&) = delete;
  TOdbcRunScope& operator=(const TOdbcRunScope&) = delete;

private:
  TOdbcRunning& FRunning;
};

class TOdbcStatement : public IStatementDriver {
public:
  TOdbcStatement(SQLHDBC dbc, std::string provider, std::shared_ptr<TOdbcRunning> running)
      : FDbc(dbc), FProvider(std::move(provider)), FRunning(std::move(running)) {}
  void Prepare(const std::string& nativeSql, size_t paramCount) override;
  bool Execute(const std::vector<const TParam*>& params) override;
  std::vector<TColumnInfo> Columns() override;
  bool Fetch(std::vector<TField>& row) override;
  int64_t RowsAffected() override { return FRowsAffected; }
  void CloseResult() override;

private:
  enum class Read { Char, Wide, Binary };
  [[noreturn]] void Raise(const std::string& fallback);
  void ReadColumn(SQLUSMALLINT column, Read how, TField& field);
  SQLHDBC FDbc;
  std::string FProvider;
  std::shared_ptr<TOdbcRunning> FRunning;  // shared with the connection, which may go first
  TOdbcHandle FStmt;
  std::vector<Read> FReads;
  int64_t FRowsAffected = 0;
  bool FOpen = false;
};

class TOdbcConnection : public TCatalogDriver {
public:
  explicit TOdbcConnection(std::string provider) : TCatalogDriver(std::move(provider)) {}
  ~TOdbcConnection() override { Disconnect(); }
  void Connect(TUniConnection& connection) override;
  void Disconnect() override;
  bool Connected() const override { return FConnected; }
  TScriptDialect Dialect() const override {
    if (SameText(Provider(), "SQL Server") || SameText(Provider(), "Azure SQL")) return TScriptDialect::SqlServer;
    if (SameText(Provider(), "Oracle")) return TScriptDialect::Oracle;
    return TScriptDialect::Generic;
  }
  // The driver the logon names decides; the provider name says which kind it is.
  TDriverFeatures Features() const override {
    TDriverFeatures f;
    if (SameText(Provider(), "SQL Server") || SameText(Provider(), "Azure SQL")) {
      f.NameOpen = '[';
      f.NameClose = ']';
      f.InsertedKey = TDriverFeatures::TInsertedKey::OutputInserted;
    } else if (SameText(Provider(), "Access")) {
      f.NameOpen = '[';
      f.NameClose = ']';
      f.ReadOnly = true;  // the mdbtools driver reads only
      f.NamesWithoutBrackets = true;
    } else if (SameText(Provider(), "ODBC")) {
      f.LastInsertIdQueries = {"select last_insert_rowid()", "select last_insert_id()", "select @@identity"};
      f.WritesWaitForReads = true;
      f.UnknownEngine = true;
    }
    return f;
  }
  std::string ServerVersion() override;
  std::unique_ptr<IStatementDriver> CreateStatement() override;
  void StartTransaction() override;
  void Commit() override { EndTransaction(SQL_COMMIT); }
  void Rollback() override { EndTransaction(SQL_ROLLBACK); }
  bool InTransaction() const override { return FInTransaction; }
  void Savepoint(const std::string& name) override;
  void ReleaseSavepoint(const std::string& name) override;
  void RollbackToSavepoint(const std::string& name) override;
  void ExecDirect(const std::string& sql) override;
  // SQLCancel of the statement inside a call, meant for another thread.
  void Cancel() override { FRunning->Cancel(); }
protected:
  void MetaTables(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaColumns(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaIndexes(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaIndexColumns(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaSpecialColumns(const TNameValueList& restrictions, TMetaRows& rows) override;

private:
  SQLHDBC Dbc();
  void EndTransaction(SQLSMALLINT how);
  bool IsSqlServer() const;
  TOdbcHandle FEnv, FDbc;
  std::shared_ptr<TOdbcRunning> FRunning = std::make_shared<TOdbcRunning>();
  bool FConnected = false;
  bool FInTransaction = false;
};
