#pragma once
// Owners of MariaDB Connector/C handles: each frees its handle on every path.

#include <mysql.h>

#include <memory>

namespace vkmy {

struct TMysqlClose {
  void operator()(MYSQL* db) const { mysql_close(db); }
};
using TMysql = std::unique_ptr<MYSQL, TMysqlClose>;

struct TStmtClose {
  void operator()(MYSQL_STMT* stmt) const { mysql_stmt_close(stmt); }
};
using TMysqlStmt = std::unique_ptr<MYSQL_STMT, TStmtClose>;

// Also reads and drops the rest of an unbuffered result (mysql_use_result).
struct TResultFree {
  void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
using TMysqlResult = std::unique_ptr<MYSQL_RES, TResultFree>;

}  // namespace vkmy
