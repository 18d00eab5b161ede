#pragma once
// Owners of MariaDB Connector/C handles: each frees its handle on every path.

#include <mysql.h>

#include <memory>

#include "database/dac/UClientLibrary.h"

namespace vkmy {

// The MariaDB Connector/C functions this provider calls, found in libmariadb.so.3 when the
// provider first connects (OpenLibMariaDb).
#define VK_LIBMARIADB_FUNCTIONS(X) \
  X(mysql_close) X(mysql_commit) X(mysql_errno) X(mysql_error) X(mysql_fetch_fields) \
  X(mysql_fetch_row) X(mysql_field_count) X(mysql_free_result) X(mysql_get_server_info) \
  X(mysql_init) X(mysql_next_result) X(mysql_num_fields) X(mysql_optionsv) \
  X(mysql_query) X(mysql_real_connect) X(mysql_real_query) X(mysql_rollback) \
  X(mysql_sqlstate) X(mysql_stmt_affected_rows) X(mysql_stmt_bind_param) \
  X(mysql_stmt_bind_result) X(mysql_stmt_close) X(mysql_stmt_errno) X(mysql_stmt_error) \
  X(mysql_stmt_execute) X(mysql_stmt_fetch) X(mysql_stmt_fetch_column) \
  X(mysql_stmt_field_count) X(mysql_stmt_free_result) X(mysql_stmt_init) \
  X(mysql_stmt_more_results) X(mysql_stmt_next_result) X(mysql_stmt_param_count) \
  X(mysql_stmt_prepare) X(mysql_stmt_result_metadata) X(mysql_stmt_send_long_data) \
  X(mysql_stmt_sqlstate) X(mysql_store_result) X(mysql_use_result) X(mariadb_get_infov) \
  X(mariadb_get_charset_by_nr) X(mysql_stmt_reset) X(mysql_thread_id)
VK_LIBMARIADB_FUNCTIONS(VK_CLIENT_POINTER)
void OpenLibMariaDb();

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
