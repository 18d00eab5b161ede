// fuzz-link: vk_core
// Stored passwords come from task files that anyone may hand over: decryption of any
// text must either succeed or raise the cipher's error, and encryption must round-trip.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/UException.h"
#include "core/UPasswordCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  const std::string key = "827ccb0e";
  try {
    (void)DesDecryptFromHex(input, key);
  } catch (const Exception& e) {
    if (e.Message() != "Error: not a Hex String") std::abort();
  }
  while (!input.empty() && input.back() == '\0') input.pop_back();
  std::string hex = DesEncryptToHex(input, key);
  if (hex.size() != (input.size() + 7) / 8 * 16) std::abort();
  if (DesDecryptFromHex(hex, key) != input) std::abort();
  return 0;
}
