#pragma once
// The ODBC family (unixODBC), for the provider list: one driver per provider name of the
// family; its options are in UOdbcDriver.h.

#include <memory>
#include <string>
#include <vector>

class IConnectionDriver;

std::unique_ptr<IConnectionDriver> CreateOdbcDriver(const std::string& providerName);
// The provider names of the family: "ODBC", "SQL Server", "Azure SQL", "Access", "Oracle", "DB2".
const std::vector<std::string>& OdbcProviderNames();
