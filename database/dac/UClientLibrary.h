#pragma once
// A database client library opened when its provider makes its first connection, not when
// the program starts: a run that never uses a provider pays nothing for its client library
// nor for what that library loads in turn (TLS, Kerberos, LDAP, ...), which was most of the
// console program's start-up time.
//
// A provider lists the functions it calls in an X-macro and declares, inside its own
// namespace, one pointer per function under the function's own name
// (VK_CLIENT_POINTER). Unqualified calls in that namespace find the pointer before the
// client header's declaration, so they read as the client's documentation writes them; the
// program keeps no link-time reference to the library. The provider's driver maker calls
// its Open function (VK_CLIENT_SLOT lists the pointers to fill) before any client call.

#include <initializer_list>
#include <type_traits>

struct TClientFunction {
  const char* Name;
  void (*Set)(void* address);
};

template <auto& Pointer>
void SetClientFunction(void* address) {
  Pointer = reinterpret_cast<std::remove_reference_t<decltype(Pointer)>>(address);
}

// Opens the library by its file name (a soname) and fills every listed pointer. Raises
// EDatabaseError naming the library, or the function it lacks, when either is missing;
// nothing is filled then. Opened libraries stay loaded until the process ends; opening one
// again costs a look-up of its name.
void OpenClientLibrary(const char* fileName, std::initializer_list<TClientFunction> functions);

#define VK_CLIENT_POINTER(f) inline decltype(&::f) f = nullptr;
#define VK_CLIENT_SLOT(f) TClientFunction{#f, &SetClientFunction<f>},
