#pragma once
// Makes the dialect of a database type name for the dialect and creator tests.

#include <memory>
#include <string>

#include "database/UDBHelper.h"

std::unique_ptr<TDBHelper> MakeTestDialect(const std::string& typeName);
