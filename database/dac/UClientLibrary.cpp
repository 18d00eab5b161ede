/*
 * Loads a client library under one lock in two passes, first resolving every function, then
 * setting the pointers, so a missing function leaves them all untouched.
 */
#include "database/dac/UClientLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "database/dac/UUniDAC.h"

void OpenClientLibrary(const char* fileName, std::initializer_list<TClientFunction> functions) {
  static std::mutex mutex;
  static std::set<std::string> opened;
  std::lock_guard<std::mutex> lock(mutex);
  // Only the file name is compared: a later call with other functions sets none of them, so the
  // first must list all.
  if (opened.count(fileName)) return;
  // RTLD_LOCAL: its names stay out of the program's global scope; only the pointers
  // reach them.
  void* library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    throw EDatabaseError(std::string("Cannot load the client library ") + fileName + (why ? ": " + std::string(why) : ""));
  }
  std::vector<void*> addresses;
  addresses.reserve(functions.size());
  for (const TClientFunction& f : functions) {
    void* address = dlsym(library, f.Name);
    if (!address) {
      dlclose(library);
      throw EDatabaseError(std::string("The client library ") + fileName + " has no function " + f.Name);
    }
    addresses.push_back(address);
  }
  size_t i = 0;
  for (const TClientFunction& f : functions) f.Set(addresses[i++]);
  // Recorded last, so that after a throw the next call tries the whole load again.
  opened.insert(fileName);
}
