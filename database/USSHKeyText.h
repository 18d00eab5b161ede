#pragma once
// The text side of the SSH server keys the tunnel stores: a stored line split into its
// type and base64 body, the body decoded, and an RSA or DSA key's length read from the
// decoded wire form. Pure functions, so they can be tried on any input without libssh.
#include <string>

// Splits a stored key line ("type base64", any blanks around them); false when either
// part is missing.
bool SplitStoredKeyLine(const std::string& line, std::string& type, std::string& base64);

// Decodes base64, skipping every character outside the alphabet (padding, line ends).
std::string SshBase64Decode(const std::string& text);

// The length in bits of a key in SSH wire form (string type, then the key's mpints): the
// modulus n for RSA (the second mpint), the prime p for DSA (the first). 0 when the
// blob is too short or the number is zero.
int SshKeyBlobBits(const std::string& blob, bool rsa);
