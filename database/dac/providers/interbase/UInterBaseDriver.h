#pragma once
// Firebird over the Firebird 3 object API: the classes behind Factory.h.
//
// Parameters are sent in a message built for the values at hand (text as VARCHAR in
// UTF8, integers as BIGINT, ...) and the server converts them to the column's type; a
// value for a BLOB column is written into a new blob in segments (a stream is read one
// segment at a time). Result rows are read one at a time from the cursor; a blob value is
// read in segments straight into its field.

#include <memory>
#include <string>
#include <vector>

#include "database/dac/USessionDriver.h"
#include "database/dac/providers/interbase/UInterBaseHandles.h"

namespace vkfb {

extern const char* const kProvider;  // "InterBase"

// Raises EDatabaseError with the engine's message, SQLSTATE and error code.
[[noreturn]] void RaiseStatus(const IStatus* status);
[[noreturn]] void RaiseMessage(const std::string& message);

// Runs `body`; an FbException it throws becomes an EDatabaseError.
template <class F>
auto Guard(F body) -> decltype(body()) {
  try {
    return body();
  } catch (const FbException& e) {
    RaiseStatus(e.getStatus());
  }
}

// The attachment shared by the connection driver and its statements.
struct TFbSession {
  TFbRef<IProvider> Provider;
  TFbAttachment Attachment;
  TFbTransaction Transaction;   // the one started by StartTransaction, else empty
  unsigned TransactionSerial = 0;  // changes whenever that transaction ends

  bool IsOpen() const { return Attachment != nullptr; }
  void Close();  // an open transaction is rolled back
  IAttachment* Get();  // raises "Not connected" after Disconnect
  // A new read-committed transaction.
  TFbTransaction Start();
};

// One output column's place in the message buffer.
struct TOutColumn {
  unsigned Type = 0;  // SQL_* without the nullable bit
  int SubType = 0;
  int Scale = 0;
  unsigned CharSet = 0;
  unsigned Length = 0;
  unsigned Offset = 0;
  unsigned NullOffset = 0;
};

// Type mapping and values (LargeValues.cpp).
TFieldType FieldTypeOf(const TOutColumn& column, int& size);
std::string NativeTypeName(const TOutColumn& column);
// Reads one column of `message` into `field`; blobs are read through `transaction`.
void ReadColumn(IAttachment* attachment, ITransaction* transaction, const TOutColumn& column,
                const unsigned char* message, TField& field);
// Writes `data` into a new blob and returns its id.
ISC_QUAD WriteBlob(IAttachment* attachment, ITransaction* transaction, const std::string& data);
// The same for a value in pieces: one segment is held at a time.
ISC_QUAD WriteBlob(IAttachment* attachment, ITransaction* transaction, const TParam::TStream& stream);

class TFbStatement : public IStatementDriver {
public:
  explicit TFbStatement(std::shared_ptr<TFbSession> session) : FSession(std::move(session)) {}
  ~TFbStatement() override;

  void Prepare(const std::string& nativeSql, size_t paramCount) override;
  bool Execute(const std::vector<const TParam*>& params) override;
  std::vector<TColumnInfo> Columns() override { return FColumns; }
  bool Fetch(std::vector<TField>& row) override;
  int64_t RowsAffected() override { return FRowsAffected; }
  void CloseResult() override;
  bool TakesStreams() const override { return true; }

  unsigned StatementType() const { return FType; }

private:
  bool ExecuteOnce(const std::vector<const TParam*>& params);  // may throw FbException
  void EndResult(bool commit);
  // Builds the input message for `params`; blobs are written through `transaction`.
  TFbRef<IMessageMetadata> BuildInput(const std::vector<const TParam*>& params, ITransaction* transaction,
                                      std::vector<unsigned char>& buffer);
  std::shared_ptr<TFbSession> FSession;
  TFbStatementRef FStatement;
  unsigned FType = 0;
  TFbRef<IMessageMetadata> FInput;
  TFbRef<IMessageMetadata> FOutput;
  std::vector<TOutColumn> FOutColumns;
  std::vector<TColumnInfo> FColumns;
  std::vector<unsigned char> FOutBuffer;
  // The open result: a cursor, or the single row of EXECUTE PROCEDURE.
  TFbCursor FCursor;
  bool FSingleRow = false;
  TFbTransaction FOwnTransaction;         // autocommit: ends with the result
  ITransaction* FResultTransaction = nullptr;
  unsigned FResultSerial = 0;
  int64_t FRowsAffected = 0;
};

class TFbConnectionDriver : public TSessionDriver<TFbSession, TFbStatement> {
public:
  TFbConnectionDriver() : TSessionDriver(kProvider) {}
  TScriptDialect Dialect() const override { return TScriptDialect::InterBase; }
  TDriverFeatures Features() const override {
    TDriverFeatures f;
    // Firebird 3 and later; an older server refuses the clause and the rows are read in order.
    f.Paging = TDriverFeatures::TRowPaging::OffsetFetch;
    f.InsertedKey = TDriverFeatures::TInsertedKey::Returning;
    f.ResultsBesideOpenRead = true;
    // A blob's OCTET_LENGTH comes from its header, not its pages; the client otherwise
    // reads every segment of the value to fetch the row.
    f.SizeOverLimit = "CASE WHEN OCTET_LENGTH({0}) > {1} THEN OCTET_LENGTH({0}) END";
    f.ValueUpToLimit = "CASE WHEN OCTET_LENGTH({0}) > {1} THEN NULL ELSE {0} END";
    return f;
  }

  void Connect(TUniConnection& connection) override;
  std::string ServerVersion() override;

  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override;
  void ExecDirect(const std::string& sql) override;
  // A blob is written whole before the statement that stores it runs, and a value for
  // any other column is taken whole: every column takes a stream.
  bool CanStreamValue(const std::string&, const std::string&, const std::string&, bool) override { return true; }
  // The engine's own cancel of the attachment's running request, meant for another thread.
  void Cancel() override;

protected:
  void MetaTables(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaColumns(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaIndexes(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaIndexColumns(const TNameValueList& restrictions, TMetaRows& rows) override;
  void MetaSpecialColumns(const TNameValueList& restrictions, TMetaRows& rows) override;

private:
  std::string CatalogName(const std::string& name, const char* existsSql);
  // The TABLE_NAME and INDEX_NAME restrictions as the catalog names them.
  std::string CatalogTable(const TNameValueList& restrictions);
  std::string CatalogIndex(const TNameValueList& restrictions);
};

}  // namespace vkfb
