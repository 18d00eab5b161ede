// The provider list of a program that links vk_dac_providers: every provider below.
#include "database/dac/UAccessDriver.h"
#include "database/dac/providers/dbf/UDbfProvider.h"
#include "database/dac/providers/fake/UFakeProvider.h"
#include "database/dac/providers/interbase/UInterBaseProvider.h"
#include "database/dac/providers/mysql/UMySQLProvider.h"
#include "database/dac/providers/odbc/UOdbcProvider.h"
#include "database/dac/providers/postgresql/UPostgreSQLProvider.h"
#include "database/dac/providers/sqlite/USQLiteProvider.h"

// Registers a factory under each provider name; this code creates no driver itself. The ODBC names
// share one creator, which has to be told which of them it serves, so each lambda keeps its own
// copy of the name, still valid when the factory runs after the loop has ended.
extern "C" void VkAddBuiltInProviders(IDriverList& list) {
  list.Add("SQLite", CreateSQLiteDriver);
  list.Add("Fake", CreateFakeDriver);
  list.Add("DBF", CreateDbfDriver);
  for (const std::string& name : OdbcProviderNames()) list.Add(name, [name] { return CreateOdbcDriver(name); });
  list.Add("PostgreSQL", CreatePostgreSQLDriver);
  list.Add("Redshift", CreateRedshiftDriver);
  list.Add("MySQL", CreateMySQLDriver);
  list.Add("InterBase", CreateInterBaseDriver);
}
