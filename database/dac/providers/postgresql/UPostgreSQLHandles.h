#pragma once
// Owners of libpq handles: each frees its handle on every path.

#include <libpq-fe.h>

#include <memory>

#include "database/dac/UClientLibrary.h"

namespace vkpg {

// The libpq functions this provider calls, found in libpq.so.5 when the provider first
// connects (OpenLibPq).
#define VK_LIBPQ_FUNCTIONS(X) \
  X(PQcancel) X(PQclear) X(PQcmdStatus) X(PQcmdTuples) X(PQconnectdbParams) \
  X(PQdescribePrepared) X(PQenterPipelineMode) X(PQerrorMessage) X(PQexec) \
  X(PQexecParams) X(PQexecPrepared) X(PQexitPipelineMode) X(PQfinish) X(PQfmod) \
  X(PQfname) X(PQfreeCancel) X(PQftype) X(PQgetCancel) X(PQgetResult) X(PQgetisnull) \
  X(PQgetlength) X(PQgetvalue) X(PQnfields) X(PQnparams) X(PQntuples) \
  X(PQparameterStatus) X(PQparamtype) X(PQpipelineSync) X(PQprepare) X(PQputCopyData) \
  X(PQputCopyEnd) X(PQresultErrorField) X(PQresultErrorMessage) X(PQresultStatus) \
  X(PQsendQueryParams) X(PQsendQueryPrepared) X(PQsetSingleRowMode) X(PQstatus) \
  X(PQtransactionStatus)
VK_LIBPQ_FUNCTIONS(VK_CLIENT_POINTER)
void OpenLibPq();

struct TResultFree {
  void operator()(PGresult* result) const { PQclear(result); }
};
using TPgResult = std::unique_ptr<PGresult, TResultFree>;

struct TConnFinish {
  void operator()(PGconn* conn) const { PQfinish(conn); }
};
using TPgConn = std::unique_ptr<PGconn, TConnFinish>;

struct TCancelFree {
  void operator()(PGcancel* cancel) const { PQfreeCancel(cancel); }
};
using TPgCancel = std::unique_ptr<PGcancel, TCancelFree>;

}  // namespace vkpg
