/*
 * The constructor saves the variable's previous state and the destructor puts it back, so nested
 * scopes unwind in reverse order.
 */
#pragma once
// Sets or unsets an environment variable for one scope.

#include <cstdlib>
#include <string>

class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : FName(name) {
    // FHad tells a variable that was empty from one that was unset.
    if (const char* old = std::getenv(name)) FOld = old, FHad = true;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (FHad) setenv(FName.c_str(), FOld.c_str(), 1);
    else unsetenv(FName.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string FName, FOld;
  bool FHad = false;
};
