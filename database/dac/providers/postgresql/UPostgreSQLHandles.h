#pragma once
// Owners of libpq handles: each frees its handle on every path.

#include <libpq-fe.h>

#include <memory>

namespace vkpg {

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
