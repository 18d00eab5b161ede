/*
 * Reads a stored server key line in steps that build on each other: the line is split, its base64
 * body decoded to bytes, and the key length counted from the length-prefixed fields in those
 * bytes. No state is kept between calls, and malformed lengths yield 0 instead of an error.
 */
#include "database/USSHKeyText.h"

#include <cstdint>
#include <sstream>

namespace {

uint32_t ReadUint32(const std::string& blob, size_t pos) {
  return (uint32_t(uint8_t(blob[pos])) << 24) | (uint32_t(uint8_t(blob[pos + 1])) << 16) |
         (uint32_t(uint8_t(blob[pos + 2])) << 8) | uint32_t(uint8_t(blob[pos + 3]));
}

// Bits of the SSH wire-format mpint at `pos` in `blob`; advances `pos`.
int MpintBits(const std::string& blob, size_t& pos) {
  // Testing pos first keeps the unsigned subtraction from wrapping when a declared length pointed
  // past the end.
  if (pos > blob.size() || blob.size() - pos < 4) return 0;
  uint32_t len = ReadUint32(blob, pos);
  pos += 4;
  if (len > blob.size() - pos) return 0;
  size_t i = pos;
  size_t end = pos + len;
  pos = end;
  while (i < end && blob[i] == 0) ++i;
  if (i == end) return 0;
  // Leading zero bytes do not count: 00 01 00 01 leaves three bytes, so 2 * 8 plus 1 bit for the
  // top byte gives 17.
  int bits = static_cast<int>(end - i - 1) * 8;
  for (unsigned b = uint8_t(blob[i]); b; b >>= 1) ++bits;
  return bits;
}

}  // namespace

bool SplitStoredKeyLine(const std::string& line, std::string& type, std::string& base64) {
  std::istringstream in(line);
  type.clear();
  base64.clear();
  in >> type >> base64;
  return !type.empty() && !base64.empty();
}

std::string SshBase64Decode(const std::string& text) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    auto pos = alphabet.find(c);
    if (pos == std::string::npos) continue;
    value = (value << 6) | static_cast<unsigned>(pos);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((value >> bits) & 0xFF));
    }
  }
  return out;
}

int SshKeyBlobBits(const std::string& blob, bool rsa) {
  if (blob.size() < 4) return 0;
  size_t pos = 4 + size_t(ReadUint32(blob, 0));
  if (rsa) MpintBits(blob, pos);  // the exponent e comes first
  return MpintBits(blob, pos);
}
