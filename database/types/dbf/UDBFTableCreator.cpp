/*
 * Creates DBF tables to suit the dBase or FoxPro format of the connection. SetSqlExecutor must run
 * first, since it reads the format on which the name length and type mapping depend.
 * BeforeExecuteSQL and AfterExecuteSQL then enclose the script, moving a connection on "dfAuto" to
 * a fixed format and back. The flag switched_ links the two.
 */
#include "database/types/dbf/UDBFTableCreator.h"

#include "database/UNameText.h"
#include "database/UUniSqlExecutor.h"
#include "database/types/dbf/UDBFDBHelper.h"

namespace {
const char* const kFormatOption = "DBFFormat";
}

std::unique_ptr<TDBHelper> TDBFTableCreator::CreateDBHelper() const {
  return std::make_unique<TDBFDBHelper>();
}

void TDBFTableCreator::GetFieldTypes() {
  FieldTypes = {"Varchar(254)", "Memo",     "Blob", "Numeric",  "Integer", "Double",
                "Float",        "DateTime", "Date", "Currency", "Logical", "General"};
  DefaultFieldType = "Varchar(254)";
}

void TDBFTableCreator::GetLobTypes() { LobTypes = {"General", "Memo"}; }

TUniConnection* TDBFTableCreator::Connection() const {
  // A null executor also ends in the exception, because dynamic_cast of null gives null.
  auto* executor = dynamic_cast<TUniSqlExecutor*>(SqlExecutor);
  if (!executor) throw Exception("Invalid type cast");
  return executor->GetConnection();
}

void TDBFTableCreator::SetSqlExecutor(TSqlExecutor* executor) {
  TTableCreator::SetSqlExecutor(executor);
  TUniConnection* connection = Connection();
  format_ = connection ? connection->SpecificOptions.Value(kFormatOption) : std::string();
  // The connection itself is left alone here. "dfAuto" is stored as dBase VII because that is the
  // format BeforeExecuteSQL will switch to.
  if (format_ == "dfAuto" || format_.empty()) format_ = "dfdBaseVII";
  // Visual FoxPro keeps the "Varchar(254)" set by GetFieldTypes.
  if (format_ != "dfVisualFoxPro") DefaultFieldType = "char(254)";
}

int TDBFTableCreator::GetMaxNameLength() const {
  if (format_ == "dfdBaseVII" || format_ == "dfAuto" || format_.empty()) return 32;
  return 10;
}

std::string TDBFTableCreator::MapFieldType(const std::string& fieldType) const {
  // The length is capped before the type word is changed: on dBase VII "varchar(255)" becomes
  // "varchar(254)" and then "char(254)", on Visual FoxPro it stays "varchar(254)".
  std::string type = fieldType == "varchar(255)" ? "varchar(254)" : fieldType;
  if (format_ != "dfVisualFoxPro") {
    size_t pos = type.find("varchar");
    if (pos != std::string::npos) type.replace(pos, 7, "char");
  }
  return type;
}

std::string TDBFTableCreator::GetQualifiedTableName() const { return TableInfo->TableName; }

void TDBFTableCreator::Reconnect(const std::string& format) {
  TUniConnection* connection = Connection();
  // The option is changed between Disconnect and Connect so that the new session opens with it.
  connection->Disconnect();
  connection->SpecificOptions.SetValue(kFormatOption, format);
  connection->Connect();
}

void TDBFTableCreator::BeforeExecuteSQL() {
  TUniConnection* connection = Connection();
  if (connection && connection->SpecificOptions.Value(kFormatOption) == "dfAuto") {
    switched_ = true;  // set first: a failed reconnect is undone too
    Reconnect("dfdBaseVII");
  }
}

void TDBFTableCreator::AfterExecuteSQL() {
  // Only a switch made for this script is undone, so a format chosen later elsewhere
  // is never overwritten.
  if (!switched_) return;
  // Cleared before the reconnect, so if that fails a second call does not try again.
  switched_ = false;
  Reconnect("dfAuto");
}
