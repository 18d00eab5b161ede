// Client libraries opened at run time: a missing library or function is an error that
// names it and leaves every pointer as it was.
#include <zlib.h>

#include <gtest/gtest.h>

#include "database/dac/UClientLibrary.h"
#include "database/dac/UUniDAC.h"

// As a provider does: the pointers shadow the library's functions in this namespace.
namespace vkz {
#define VK_TEST_ZLIB_FUNCTIONS(X) X(zlibVersion) X(compressBound)
VK_TEST_ZLIB_FUNCTIONS(VK_CLIENT_POINTER)

namespace {

std::string OpenError(const char* fileName, std::initializer_list<TClientFunction> functions) {
  try {
    OpenClientLibrary(fileName, functions);
  } catch (const EDatabaseError& e) {
    return e.what();
  }
  return "";
}

TEST(ClientLibrary, AMissingLibraryOrFunctionIsNamedAndNothingIsFilled) {
  EXPECT_NE(OpenError("libvk-no-such-client.so.1", {VK_TEST_ZLIB_FUNCTIONS(VK_CLIENT_SLOT)})
                .find("Cannot load the client library libvk-no-such-client.so.1"),
            std::string::npos);
  EXPECT_EQ(OpenError("libz.so.1", {VK_CLIENT_SLOT(zlibVersion) {"vk_no_such_function", nullptr}}),
            "The client library libz.so.1 has no function vk_no_such_function");
  EXPECT_EQ(zlibVersion, nullptr);  // found before the missing one, yet not filled

  // Found once, the functions are the library's own.
  EXPECT_EQ(OpenError("libz.so.1", {VK_TEST_ZLIB_FUNCTIONS(VK_CLIENT_SLOT)}), "");
  ASSERT_NE(zlibVersion, nullptr);
  EXPECT_EQ(std::string(zlibVersion()).substr(0, 2), "1.");
  EXPECT_GT(compressBound(1000), 1000u);
}

}  // namespace
}  // namespace vkz
