#pragma once
// The interface each provider implements (database/dac/providers/<provider>/). Only the
// data-access layer itself includes this header.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/UStrUtils.h"
#include "database/dac/UDriverFeatures.h"
#include "database/dac/UUniDAC.h"

// A column of a result, as the driver reports it.
struct TColumnInfo {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  std::string NativeType;
};

// One prepared statement. The SQL text it gets has the `:name` parameters already
// replaced by the provider's placeholders (PlaceholderStyle).
//
// What every provider keeps to (the shared tests in tests/database check it):
// - Every failure raises EDatabaseError with the engine's own message text, the provider
//   name, the native code and SQLSTATE where there is one.
// - Values reach TField as the engine's text or bytes: numbers locale-independent ("12.5";
//   FormatFloatText for doubles), Booleans "1"/"0" (or "t"/"f", "true"/"false"), date-times
//   in FormatDateTimeText form, large values byte for byte; NULL is SetNull, never "".
// - Parameters: Text and Bytes are bound from the TParam's own buffer where the engine
//   allows it (no copy), large values sent in bounded pieces; IsTextLobType kinds as text.
//   A DateTime parameter is bound as a timestamp or as FormatDateTimeText text.
// - The TParam objects stay alive and unchanged only during Execute: keep no pointer into
//   them once Execute returns unless the engine copied the value.
class IStatementDriver {
public:
  virtual ~IStatementDriver() = default;
  // `paramCount` placeholders are in the text; raise when the engine counts otherwise.
  virtual void Prepare(const std::string& nativeSql, size_t paramCount) = 0;
  // Binds the parameters (one per placeholder, in text order) and executes; may run many
  // times on one Prepare. Returns true when the statement produced a result set (then
  // Columns() describes it, also when it has no rows).
  virtual bool Execute(const std::vector<const TParam*>& params) = 0;
  virtual std::vector<TColumnInfo> Columns() = 0;
  // Fills `row` (one TField per column, already named and typed) with the next row;
  // false at the end of the result. Forward only: one row at a time is held.
  virtual bool Fetch(std::vector<TField>& row) = 0;
  virtual int64_t RowsAffected() = 0;
  // Ends the current result; the statement stays prepared.
  virtual void CloseResult() = 0;

  // Runs a statement without result set once per parameter set, in order, and puts the
  // rows each run touched in `rowsAffected`. At the first set the database refuses it
  // sets `failedAt` to that set's index and raises; what the sets before it did is then
  // not known, so the caller rolls back to a savepoint it set before the batch. The
  // default runs the sets one by one.
  virtual void ExecuteBatch(const std::vector<std::vector<const TParam*>>& sets,
                            std::vector<int64_t>& rowsAffected, size_t& failedAt);
  // True when ExecuteBatch sends the sets together rather than waiting for each.
  virtual bool BatchSavesRoundTrips() const { return false; }
  // True when Execute takes TParam streams.
  virtual bool TakesStreams() const { return false; }
};

class IConnectionDriver {
public:
  enum class Placeholder { Question, DollarNumber };  // "?" or "$1", "$2", ...

  virtual ~IConnectionDriver() = default;
  virtual void Connect(TUniConnection& connection) = 0;
  virtual void Disconnect() = 0;
  virtual bool Connected() const = 0;
  virtual std::string ServerVersion() = 0;
  virtual Placeholder PlaceholderStyle() const { return Placeholder::Question; }
  // How the engine reads SQL text: its quotes, comments and a script's statement ends.
  virtual TScriptDialect Dialect() const { return TScriptDialect::Generic; }
  virtual TDriverFeatures Features() const { return {}; }
  virtual std::unique_ptr<IStatementDriver> CreateStatement() = 0;

  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;
  virtual void Savepoint(const std::string& name);            // default: SAVEPOINT name
  virtual void ReleaseSavepoint(const std::string& name);     // default: RELEASE SAVEPOINT name
  virtual void RollbackToSavepoint(const std::string& name);  // default: ROLLBACK TO SAVEPOINT name
  virtual void RenewSavepoint(const std::string& name);       // default: release, then set again
  virtual void ExecDirect(const std::string& sql) = 0;
  // The largest value one parameter can carry, in bytes, with the name of that limit;
  // 0 when none is known.
  virtual int64_t MaxValueSize(std::string& limitName) {
    limitName.clear();
    return 0;
  }
  // Reads `count` bytes from `offset` of a large value of one table row straight into
  // `out`, in pieces, so that the value is never held twice on the way (and a range of it
  // costs only that range); the row is the table's `rowid`. False when the engine cannot,
  // or when the value is no longer `wholeSize` bytes long: the caller then reads it by query.
  virtual bool ReadRowValue(const std::string& /*schema*/, const std::string& /*table*/,
                            const std::string& /*column*/, int64_t /*rowid*/, int64_t /*wholeSize*/,
                            char* /*out*/, int64_t /*count*/, int64_t /*offset*/ = 0) {
    return false;
  }

  // See TUniConnection::EndValueReads.
  virtual void EndValueReads() {}

  // See TUniConnection::StartWriteBack.
  virtual void StartWriteBack() {}

  // See TUniConnection::Cancel: called from another thread than the one running the
  // statement, so it touches only what stays fixed while the connection is open.
  virtual void Cancel() {}

  // See TUniConnection::UndoesRefusedInsert.
  virtual bool UndoesRefusedInsert(const std::string& /*schema*/, const std::string& /*table*/) { return false; }

  // See TUniConnection::CanStreamValue; the statements of a driver that says yes take
  // TParam streams.
  virtual bool CanStreamValue(const std::string& /*schema*/, const std::string& /*table*/,
                              const std::string& /*column*/, bool /*insert*/) {
    return false;
  }

  // Rows of a metadata kind (see TUniMetaData); each row has one entry per column
  // name in `columns`, nullopt for NULL.
  virtual void MetaData(const std::string& kind, const TNameValueList& restrictions,
                        std::vector<std::string>& columns,
                        std::vector<std::vector<std::optional<std::string>>>& rows) = 0;
};

using TMetaRows = std::vector<std::vector<std::optional<std::string>>>;

// A provider that reads each metadata kind from its database's catalog, one function per
// kind. MetaData finds the kind's function (without regard to case), gives the kind's
// columns and lets the function add the rows; a kind of no function raises
// EDatabaseError "Unknown metadata kind: <kind>".
class TCatalogDriver : public IConnectionDriver {
public:
  explicit TCatalogDriver(std::string provider) : FProvider(std::move(provider)) {}
  void MetaData(const std::string& kind, const TNameValueList& restrictions,
                std::vector<std::string>& columns, TMetaRows& rows) final;

protected:
  virtual void MetaTables(const TNameValueList& restrictions, TMetaRows& rows) = 0;
  virtual void MetaColumns(const TNameValueList& restrictions, TMetaRows& rows) = 0;
  virtual void MetaIndexes(const TNameValueList& restrictions, TMetaRows& rows) = 0;
  virtual void MetaIndexColumns(const TNameValueList& restrictions, TMetaRows& rows) = 0;
  virtual void MetaSpecialColumns(const TNameValueList& restrictions, TMetaRows& rows) = 0;
  // The provider's name, as its errors give it.
  const std::string& Provider() const { return FProvider; }

private:
  std::string FProvider;
};

using TDriverFactory = std::function<std::unique_ptr<IConnectionDriver>()>;

// Receives the built-in providers when the provider list is first used.
class IDriverList {
public:
  virtual ~IDriverList() = default;
  virtual void Add(const std::string& providerName, TDriverFactory factory) = 0;
};

// The built-in providers of the program: every provider, when it links vk_dac_providers
// (database/dac/providers/UProviders.cpp); a program that links the library of one
// provider only (its test) defines this itself, or leaves it out and registers what it
// needs. Weak, so that the data-access layer links without any provider.
extern "C" void VkAddBuiltInProviders(IDriverList& list) __attribute__((weak));

// Tests may register more providers.
// Returns the factory the name had before (empty when none); an empty factory removes the name.
TDriverFactory RegisterAccessDriver(const std::string& providerName, TDriverFactory factory);
// Raises EDatabaseError "Unknown provider: <name>" for a name nobody registered.
std::unique_ptr<IConnectionDriver> CreateAccessDriver(const std::string& providerName);

// Rewrites `:name` parameters to the provider's placeholders, skipping quoted text,
// quoted names and comments as the dialect reads them, and `::` casts.
// Returns the native SQL; `names` gets one entry per placeholder in text order (a name
// used twice appears twice).
std::string RewriteParameters(const std::string& sql, IConnectionDriver::Placeholder style,
                              std::vector<std::string>& names, TScriptDialect dialect = TScriptDialect::Generic);
// `nativeSql` (DollarNumber placeholders) with the placeholder $<number> replaced by `text`,
// quoted text, quoted names and comments left as they are.
std::string ReplaceNumberedPlaceholder(const std::string& nativeSql, size_t number, const std::string& text);

// ---- helpers shared by the providers

// "YYYY-MM-DD HH:MM:SS", with ".zzz" only when the milliseconds are not 0.
std::string FormatDateTimeText(TDateTime value);
// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff...]]" (also with "T"), or "HH:MM[:SS[.fff]]";
// a trailing time-zone suffix is ignored. False when the text is none of these.
bool ParseDateTimeText(const std::string& text, TDateTime& value);
// Shortest text that reads back as the same double, never locale-dependent ("12.5", "1e+300").
std::string FormatFloatText(double value);
// Raises EDatabaseError unless `name` is a plain identifier (letters, digits, "_", not
// starting with a digit): savepoint names go into SQL text.
void CheckPlainIdentifier(const std::string& name, const char* what);
// True for the large-object types whose bytes are text (ftMemo, ftFmtMemo, ftWideMemo,
// ftOraClob): providers bind those as UTF-8 text, the other LOB types as binary.
bool IsTextLobType(TFieldType type);
// The result columns of each metadata kind, in order (listed at TUniMetaData).
extern const std::vector<std::string> kTablesMetaColumns;
extern const std::vector<std::string> kColumnsMetaColumns;
extern const std::vector<std::string> kIndexesMetaColumns;
extern const std::vector<std::string> kIndexColumnsMetaColumns;
extern const std::vector<std::string> kSpecialColumnsMetaColumns;
// Prepares `sql` on `statement`, binds `params` as text (one per placeholder), executes and
// appends every row to `rows`: each value's bytes, NULL as nullopt. For catalog queries.
void FetchTextRows(IStatementDriver& statement, const std::string& sql, const std::vector<std::string>& params,
                   std::vector<std::vector<std::optional<std::string>>>& rows);
