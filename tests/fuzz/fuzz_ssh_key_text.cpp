// fuzz-link: vk_database
// The stored SSH server key's text on any input: no crash, no hang; a line splits into
// two blank-free parts, the decoding never grows the text, and a key's length in bits
// never exceeds its decoded blob.
#include <cctype>
#include <cstdlib>
#include <string>

#include "database/USSHKeyText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string type, body;
  if (SplitStoredKeyLine(text, type, body)) {
    for (const std::string* part : {&type, &body})
      for (unsigned char c : *part)
        if (std::isspace(c)) abort();
  }
  const std::string decoded = SshBase64Decode(text);
  if (decoded.size() > text.size() * 3 / 4) abort();
  // The input read as a decoded blob too, so the lengths in it are the fuzzer's own.
  for (const std::string* blob : {&decoded, &text})
    for (bool rsa : {false, true}) {
      const int bits = SshKeyBlobBits(*blob, rsa);
      if (bits < 0 || static_cast<size_t>(bits) > blob->size() * 8) abort();
    }
  return 0;
}
