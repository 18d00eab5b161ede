#pragma once
// The "Fake" provider, for the provider list; how tests use it is in UFakeDriver.h.

#include <memory>

class IConnectionDriver;

std::unique_ptr<IConnectionDriver> CreateFakeDriver();
