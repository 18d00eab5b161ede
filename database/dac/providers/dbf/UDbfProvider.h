#pragma once
// The "DBF" provider (table files offered through SQLite), for the provider list; its
// options are in UDbfDriver.h.

#include <memory>

class IConnectionDriver;

std::unique_ptr<IConnectionDriver> CreateDbfDriver();
