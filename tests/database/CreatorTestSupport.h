#pragma once
// Makes the table creator of a database type name for the creator tests.

#include <memory>
#include <string>

#include "database/UTableCreator.h"

std::unique_ptr<TTableCreator> MakeTestCreator(const std::string& typeName);
