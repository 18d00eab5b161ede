// This program links the ODBC family alone.
#include "database/dac/UAccessDriver.h"
#include "database/dac/providers/odbc/UOdbcProvider.h"

extern "C" void VkAddBuiltInProviders(IDriverList& list) {
  for (const std::string& name : OdbcProviderNames()) list.Add(name, [name] { return CreateOdbcDriver(name); });
}
