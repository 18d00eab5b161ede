#pragma once
// The "SQLite" provider (libsqlite3), for the provider list; its options are in USQLiteDriver.h.

#include <memory>

class IConnectionDriver;

std::unique_ptr<IConnectionDriver> CreateSQLiteDriver();
