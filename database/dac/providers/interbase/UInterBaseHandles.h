#pragma once
// Owners of Firebird interfaces: each ends its object on every path. Closing calls
// (close, free, detach, rollback) release the interface when they succeed; when one
// fails, the owner releases it anyway.

#include <firebird/Interface.h>

#include <memory>

#include "database/dac/UClientLibrary.h"

// The client declares this one C function inside its namespace; the list below names the
// functions from the global one.
using Firebird::fb_get_master_interface;

namespace vkfb {

// The Firebird client functions this provider calls, found in libfbclient.so.2 when the
// provider first connects (OpenFbClient).
#define VK_FBCLIENT_FUNCTIONS(X) \
  X(fb_get_master_interface) X(fb_interpret) X(fb_sqlstate) X(isc_portable_integer) \
  X(isc_vax_integer)
VK_FBCLIENT_FUNCTIONS(VK_CLIENT_POINTER)
void OpenFbClient();

using namespace Firebird;

// A status object for one call sequence; errors throw FbException.
class TStatus {
public:
  TStatus() : FWrapper(fb_get_master_interface()->getStatus()) {}
  ~TStatus() { FWrapper.dispose(); }
  TStatus(const TStatus&) = delete;
  TStatus& operator=(const TStatus&) = delete;
  ThrowStatusWrapper* Ptr() { return &FWrapper; }

private:
  ThrowStatusWrapper FWrapper;
};

// Runs a closing call with errors ignored; releases the object when the call failed.
template <class T, class Close>
void CloseOrRelease(T* object, Close close) {
  if (!object) return;
  CheckStatusWrapper status(fb_get_master_interface()->getStatus());
  close(object, &status);
  if (status.getState() & IStatus::STATE_ERRORS) object->release();
  status.dispose();
}

template <class T>
struct TRelease {
  void operator()(T* object) const { object->release(); }
};
template <class T>
using TFbRef = std::unique_ptr<T, TRelease<T>>;

struct TDetach {
  void operator()(IAttachment* a) const { CloseOrRelease(a, [](IAttachment* x, CheckStatusWrapper* s) { x->detach(s); }); }
};
using TFbAttachment = std::unique_ptr<IAttachment, TDetach>;

// A transaction that was neither committed nor rolled back is rolled back.
struct TRollback {
  void operator()(ITransaction* t) const { CloseOrRelease(t, [](ITransaction* x, CheckStatusWrapper* s) { x->rollback(s); }); }
};
using TFbTransaction = std::unique_ptr<ITransaction, TRollback>;

struct TFree {
  void operator()(IStatement* st) const { CloseOrRelease(st, [](IStatement* x, CheckStatusWrapper* s) { x->free(s); }); }
};
using TFbStatementRef = std::unique_ptr<IStatement, TFree>;

struct TCloseCursor {
  void operator()(IResultSet* r) const { CloseOrRelease(r, [](IResultSet* x, CheckStatusWrapper* s) { x->close(s); }); }
};
using TFbCursor = std::unique_ptr<IResultSet, TCloseCursor>;

// A blob that was not closed is cancelled (a new blob is then discarded).
struct TCancelBlob {
  void operator()(IBlob* b) const { CloseOrRelease(b, [](IBlob* x, CheckStatusWrapper* s) { x->cancel(s); }); }
};
using TFbBlob = std::unique_ptr<IBlob, TCancelBlob>;

struct TDispose {
  void operator()(IXpbBuilder* b) const { b->dispose(); }
};
using TFbXpb = std::unique_ptr<IXpbBuilder, TDispose>;

}  // namespace vkfb
