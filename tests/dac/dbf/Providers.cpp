// This program links the DBF provider alone (with the SQLite one it is built on).
#include "database/dac/UAccessDriver.h"
#include "database/dac/providers/dbf/UDbfProvider.h"

extern "C" void VkAddBuiltInProviders(IDriverList& list) { list.Add("DBF", CreateDbfDriver); }
