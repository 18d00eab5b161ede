// Connections of the InterBase provider: a Firebird server or the embedded engine.
#include <ibase.h>
#include <signal.h>

#include "database/dac/providers/interbase/UInterBaseDriver.h"
#include "database/dac/providers/interbase/UInterBaseProvider.h"

namespace vkfb {

namespace {

bool IsTrue(const std::string& text) {
  return SameText(text, "true") || text == "1" || SameText(text, "yes");
}

// The client library installs its own SIGINT and SIGTERM handlers when it attaches, and
// those only shut its connections down: the program would no longer end on Ctrl+C or a
// plain kill. The program's own dispositions are put back once the attach is done.
class TKeepSignals {
public:
  // With a null new action, sigaction only reads the current one.
  TKeepSignals() {
    sigaction(SIGINT, nullptr, &FInt);
    sigaction(SIGTERM, nullptr, &FTerm);
  }
  ~TKeepSignals() {
    sigaction(SIGINT, &FInt, nullptr);
    sigaction(SIGTERM, &FTerm, nullptr);
  }
  TKeepSignals(const TKeepSignals&) = delete;
  TKeepSignals& operator=(const TKeepSignals&) = delete;

private:
  struct sigaction FInt {};
  struct sigaction FTerm {};
};

}  // namespace

void TFbConnectionDriver::Connect(TUniConnection& connection) {
  Disconnect();
  // Must stand before the attach. Its destructor restores the handlers on every way out,
  // exceptions included.
  const TKeepSignals keepSignals;
  IMaster* master = fb_get_master_interface();
  auto session = std::make_shared<TFbSession>();
  std::string target = connection.Database;
  // Server "db1", port 3051 and database "/data/a.fdb" give "db1/3051:/data/a.fdb"; port 0 leaves
  // out "/3051". Without a server the database name is used alone.
  if (!connection.Server.empty())
    target = connection.Server + (connection.Port > 0 ? "/" + std::to_string(connection.Port) : "") + ":" +
             connection.Database;
  const TNameValueList& o = connection.SpecificOptions;
  Guard([&] {
    TStatus st;
    session->Provider.reset(master->getDispatcher());
    TFbXpb dpb(master->getUtilInterface()->getXpbBuilder(st.Ptr(), IXpbBuilder::DPB, nullptr, 0));
    if (!connection.Username.empty()) dpb->insertString(st.Ptr(), isc_dpb_user_name, connection.Username.c_str());
    if (!connection.Password.empty()) dpb->insertString(st.Ptr(), isc_dpb_password, connection.Password.c_str());
    dpb->insertString(st.Ptr(), isc_dpb_lc_ctype, "UTF8");
    dpb->insertInt(st.Ptr(), isc_dpb_sql_dialect, SQL_DIALECT_V6);
    if (!o.Value("Role").empty()) dpb->insertString(st.Ptr(), isc_dpb_sql_role_name, o.Value("Role").c_str());
    if (!o.Value("ConnectionTimeout").empty())
      dpb->insertInt(st.Ptr(), isc_dpb_connect_timeout, std::stoi(o.Value("ConnectionTimeout")));

    // Unlike a throwing status, this wrapper only records the error, so the code can look at it
    // before deciding. It is not freed by itself: each path has to dispose of it, which is why the
    // raise below sits in a try block.
    CheckStatusWrapper attachStatus(master->getStatus());
    IAttachment* att = session->Provider->attachDatabase(&attachStatus, target.c_str(), dpb->getBufferLength(st.Ptr()),
                                                         dpb->getBuffer(st.Ptr()));
    if (!att) {
      const ISC_STATUS* errors = attachStatus.getErrors();
      // The first status entry says that an engine error code follows, the second is that code.
      // Other errors, such as a refused login, are raised even when ForceCreateDatabase is set.
      const bool missing = errors[0] == isc_arg_gds && errors[1] == isc_io_error;
      if (!missing || !IsTrue(o.Value("ForceCreateDatabase"))) {
        try {
          RaiseStatus(&attachStatus);
        } catch (...) {
          attachStatus.dispose();
          throw;
        }
      }
      // Added only now, as it describes a database being created; the rest of the block is reused
      // from the attach.
      dpb->insertString(st.Ptr(), isc_dpb_set_db_charset, "UTF8");
      att = session->Provider->createDatabase(st.Ptr(), target.c_str(), dpb->getBufferLength(st.Ptr()),
                                              dpb->getBuffer(st.Ptr()));
    }
    attachStatus.dispose();
    session->Attachment.reset(att);
  });
  // Stored only once attached, so a failed attempt never leaves a half-built session here.
  FSession = std::move(session);
}

void TFbSession::Close() {
  // The transaction belongs to the attachment and must go first. The new serial tells statements
  // that results opened in it are over.
  Transaction.reset();
  ++TransactionSerial;
  Attachment.reset();
}

void TFbConnectionDriver::Cancel() {
  if (!FSession || !FSession->Attachment) return;
  // Errors are recorded here and dropped, not thrown.
  CheckStatusWrapper status(fb_get_master_interface()->getStatus());
  // An error here means nothing was running to stop.
  FSession->Attachment->cancelOperation(&status, fb_cancel_raise);
  status.dispose();
}

std::string TFbConnectionDriver::ServerVersion() {
  std::vector<std::vector<std::optional<std::string>>> rows;
  CatalogQuery("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') FROM rdb$database", {}, rows);
  // No row or a NULL yields an empty string.
  return rows.empty() || !rows[0][0] ? std::string() : *rows[0][0];
}

void TFbConnectionDriver::ExecDirect(const std::string& sql) {
  TFbSession& s = Session();
  TFbStatement statement(FSession);
  // Preparing lets the engine classify the statement, so case and comments in the script do not
  // matter.
  statement.Prepare(sql, 0);
  // COMMIT and ROLLBACK in a script end the transaction of the connection; without one
  // every statement has already been committed.
  if (statement.StatementType() == isc_info_sql_stmt_commit) {
    // Goes through Commit() rather than executing the statement, so that the session's transaction
    // handle and serial stay in step with the server.
    if (s.Transaction) Commit();
    return;
  }
  if (statement.StatementType() == isc_info_sql_stmt_rollback) {
    if (s.Transaction) Rollback();
    return;
  }
  statement.Execute({});
  // Ends the result at once, as no caller will fetch from it; in autocommit its transaction ends
  // with it.
  statement.CloseResult();
}

void TFbConnectionDriver::StartTransaction() {
  TFbSession& s = Session();
  if (s.Transaction) RaiseMessage("A transaction is already active");
  Guard([&] { s.Transaction = s.Start(); });
}

void TFbConnectionDriver::Commit() {
  TFbSession& s = Session();
  if (!s.Transaction) RaiseMessage("No transaction is active");
  // Raised before the attempt, so results of this transaction count as ended even if the commit
  // fails.
  ++s.TransactionSerial;
  Guard([&] {
    TStatus st;
    // A successful commit frees the interface itself, so the handle is released without a second
    // free. If it throws, the release is skipped and the transaction stays active, open to a
    // rollback.
    s.Transaction->commit(st.Ptr());
    (void)s.Transaction.release();
  });
}

void TFbConnectionDriver::Rollback() {
  TFbSession& s = Session();
  if (!s.Transaction) RaiseMessage("No transaction is active");
  ++s.TransactionSerial;
  Guard([&] {
    TStatus st;
    // Same ownership rule as in Commit(): the handle lets go only after success.
    s.Transaction->rollback(st.Ptr());
    (void)s.Transaction.release();
  });
}

bool TFbConnectionDriver::InTransaction() const { return FSession && FSession->Transaction; }

void OpenFbClient() { OpenClientLibrary("libfbclient.so.2", {VK_FBCLIENT_FUNCTIONS(VK_CLIENT_SLOT)}); }

}  // namespace vkfb

std::unique_ptr<IConnectionDriver> CreateInterBaseDriver() {
  // Comes before the driver is made, since Connect() starts with a function of this library.
  vkfb::OpenFbClient();
  return std::make_unique<vkfb::TFbConnectionDriver>();
}
