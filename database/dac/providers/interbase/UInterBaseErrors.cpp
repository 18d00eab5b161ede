// Error mapping of the InterBase provider: the engine's message lines, its SQLSTATE and
// the first error code; network and shutdown errors mark the connection unusable.
#include <ibase.h>

#include "database/dac/providers/interbase/UInterBaseDriver.h"

namespace vkfb {

const char* const kProvider = "InterBase";

// Never returns normally. A code outside the list below leaves the connection marked usable.
void RaiseStatus(const IStatus* status) {
  const ISC_STATUS* vector = status->getErrors();
  std::string message;
  {
    const ISC_STATUS* cursor = vector;
    char line[1024];
    // Each call takes one message and moves the cursor on, returning 0 at the end. The cursor is a
    // copy, so the vector still points at the start for the SQLSTATE and the code.
    while (fb_interpret(line, sizeof line, &cursor) > 0) {
      if (!message.empty()) message += "\n";
      message += line;
    }
  }
  if (message.empty()) message = "Unknown Firebird error";
  char state[6] = {};
  fb_sqlstate(state, vector);
  // The second element is an error code only behind an isc_arg_gds tag; otherwise the code is 0.
  const int code = vector[0] == isc_arg_gds ? static_cast<int>(vector[1]) : 0;
  const bool usable = code != isc_network_error && code != isc_net_read_err && code != isc_net_write_err &&
                      code != isc_shutdown && code != isc_att_shutdown && code != isc_lost_db_connection;
  throw EDatabaseError(message, kProvider, code, state, usable);
}

void RaiseMessage(const std::string& message) { throw EDatabaseError(message, kProvider); }

IAttachment* TFbSession::Get() {
  if (!Attachment) throw EDatabaseError("Not connected", kProvider, 0, {}, false);
  return Attachment.get();
}

TFbTransaction TFbSession::Start() {
  // Readers see the latest committed version of a record; a conflicting write waits for the other
  // transaction.
  static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                      isc_tpb_rec_version, isc_tpb_wait};
  TStatus st;
  return TFbTransaction(Get()->startTransaction(st.Ptr(), sizeof tpb, tpb));
}

}  // namespace vkfb
