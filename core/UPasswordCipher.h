#pragma once
// The cipher of stored passwords: DES in ECB mode over NUL-padded text, the key the
// first 8 characters of the lower-case MD5 hex digest of the key text, the result as
// upper-case hexadecimal. The format must not change: stored logons and task files of
// every installation with the same key text are read with it.

#include <cstdint>
#include <string>

#include "core/UException.h"

// There is no key text to decrypt a stored password with: a task or stored logon copied
// from another account or installation. The message says so and where the key text is
// looked for.
class EKeyTextMissing : public Exception {
public:
  using Exception::Exception;
};

// The installation's key text: $VENDRAKOLITH_KEY_TEXT when set, else the content of
// the file "keytext" in the application data folder, which is created (mode 0600, five
// random digits) on first need when createWhenMissing is set; otherwise a missing key
// text raises EKeyTextMissing. Raises when the file cannot be read or created.
std::string GetKeyText(bool createWhenMissing = true);

// Makes the key text when there is none yet.
std::string EncryptPassword(const std::string& password);
// Never makes a key text: one made now could not decrypt what another key text
// encrypted. Raises EKeyTextMissing when there is none.
std::string DecryptPassword(const std::string& stored);

// First 8 characters of the lower-case MD5 hex digest of the key text.
std::string DerivePasswordKey();
std::string DerivePasswordKey(const std::string& keyText);

// Bytes in, bytes out; the key's first 8 bytes are used, NUL-padded when shorter.
// DesEncrypt raises "Error: the last char is NULL char." for text ending with NUL.
std::string DesEncrypt(const std::string& text, const std::string& key);
// Whole 8-byte blocks only; trailing NULs of the result are removed.
std::string DesDecrypt(const std::string& bytes, const std::string& key);
std::string DesEncryptToHex(const std::string& text, const std::string& key);
// Pairs of hex digits (either case); a last unpaired digit is ignored; any other
// character raises "Error: not a Hex String".
std::string DesDecryptFromHex(const std::string& hex, const std::string& key);
uint8_t HexPairToByte(const std::string& pair);
