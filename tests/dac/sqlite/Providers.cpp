// This program links the SQLite provider alone.
#include "database/dac/UAccessDriver.h"
#include "database/dac/providers/sqlite/USQLiteProvider.h"

extern "C" void VkAddBuiltInProviders(IDriverList& list) { list.Add("SQLite", CreateSQLiteDriver); }
