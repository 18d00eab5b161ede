/*
 * Encrypts passwords to hexadecimal text and back with a key that depends on the installation.
 * GetKeyText supplies the key text from the environment or a file, DerivePasswordKey shortens its
 * digest to eight characters, and the Des functions pad, convert and run the cipher.
 * EncryptPassword and DecryptPassword chain these steps; only the encrypting side may create a key
 * text. Each step is part of the stored format, so encryption and decryption have to change
 * together or not at all.
 */
#include "core/UPasswordCipher.h"

#include <fcntl.h>
#include <nettle/des.h>
#include <nettle/md5.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "core/UAppDataFolder.h"
#include "core/UException.h"
#include "core/UStrUtils.h"
#include "core/USysUtils.h"

namespace {
std::string ReadWholeFile(const std::string& path, bool& exists) {
  exists = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return "";
    throw Exception("Cannot read key text file \"" + path + "\": " + std::strerror(errno));
  }
  exists = true;
  std::string s;
  char buf[256];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  // Saved before close, which may change errno.
  int err = errno;
  ::close(fd);
  if (n < 0) throw Exception("Cannot read key text file \"" + path + "\": " + std::strerror(err));
  return s;
}

std::string RandomDigits(int count) {
  std::random_device rd;  // getrandom() on Linux
  std::uniform_int_distribution<int> digit(0, 9);
  std::string s;
  for (int i = 0; i < count; ++i) s += static_cast<char>('0' + digit(rd));
  return s;
}

// Creates the file with the text unless it exists; never replaces an existing one, so
// two programs starting together agree on one key text.
void CreateKeyTextFile(const std::string& path, const std::string& text) {
  // Placed beside the target, because a hard link cannot cross file systems.
  std::string tmp = path + ".tmp-XXXXXX";
  int fd = ::mkstemp(tmp.data());  // mode 0600
  if (fd < 0) throw Exception("Cannot create key text file \"" + path + "\": " + std::strerror(errno));
  std::string line = text + "\n";
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
  int err = errno;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(tmp.c_str());
    throw Exception("Cannot create key text file \"" + path + "\": " + std::strerror(err));
  }
  // link fails with EEXIST where rename would replace the file, and the text is already complete
  // when the name appears, so another program does not read half of it.
  int rc = ::link(tmp.c_str(), path.c_str());
  err = errno;
  ::unlink(tmp.c_str());
  if (rc != 0 && err != EEXIST)
    throw Exception("Cannot create key text file \"" + path + "\": " + std::strerror(err));
}

struct TDesKey {
  des_ctx ctx;
  explicit TDesKey(const std::string& key) {
    // Zero-filled, so a key of 3 bytes is followed by five NULs; bytes after the eighth are not
    // used.
    uint8_t k[DES_KEY_SIZE] = {0};
    std::memcpy(k, key.data(), key.size() < DES_KEY_SIZE ? key.size() : DES_KEY_SIZE);
    // The result only flags weak keys; parity bits are ignored, as the format requires.
    (void)des_set_key(&ctx, k);
  }
};

const char kHex[] = "0123456789ABCDEF";
}  // namespace

std::string GetKeyText(bool createWhenMissing) {
  if (const char* env = std::getenv("VENDRAKOLITH_KEY_TEXT")) {
    std::string text = Trim(env);
    // A variable holding only blanks counts as unset, and the file is consulted.
    if (!text.empty()) return text;
  }
  std::string folder = GetAppDataFolder();
  std::string path = folder + "keytext";
  bool exists;
  std::string text = Trim(ReadWholeFile(path, exists));
  if (!exists && !createWhenMissing)
    throw EKeyTextMissing("the key text is missing: VENDRAKOLITH_KEY_TEXT is not set and there is no file \"" + path +
                          "\" (the password was saved with the key text of another account or installation)");
  if (!exists) {
    ForceDirectories(folder, 0700);
    CreateKeyTextFile(path, RandomDigits(5));
    // Read back instead of using the digits just made: another program may have linked its file
    // first, and both must work with the same text.
    text = Trim(ReadWholeFile(path, exists));
  }
  if (text.empty()) throw Exception("Key text file \"" + path + "\" is empty");
  return text;
}

std::string DerivePasswordKey(const std::string& keyText) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, keyText.size(), reinterpret_cast<const uint8_t*>(keyText.data()));
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
  static const char lower[] = "0123456789abcdef";
  std::string hex;
  // Each digest byte gives two characters, high half first: 0x5A becomes "5a". Four bytes thus
  // fill the 8 bytes of a DES key.
  for (int i = 0; i < 4; ++i) {  // 8 hex characters
    hex += lower[digest[i] >> 4];
    hex += lower[digest[i] & 15];
  }
  return hex;
}

std::string DerivePasswordKey() { return DerivePasswordKey(GetKeyText()); }

std::string DesEncrypt(const std::string& text, const std::string& key) {
  // DesDecrypt strips trailing NULs as padding, so a NUL that belongs to the text would be lost
  // there.
  if (!text.empty() && text.back() == '\0') throw Exception("Error: the last char is NULL char.");
  std::string data = text;
  // Rounds up to whole blocks: 5 gives 12 / 8 * 8 = 8, 8 stays 8, 9 becomes 16 and an empty text
  // stays empty.
  data.resize((data.size() + 7) / 8 * 8, '\0');
  TDesKey k(key);
  std::string out(data.size(), '\0');
  des_encrypt(&k.ctx, data.size(), reinterpret_cast<uint8_t*>(out.data()),
              reinterpret_cast<const uint8_t*>(data.data()));
  return out;
}

std::string DesDecrypt(const std::string& bytes, const std::string& key) {
  // Rounds down, so an incomplete last block is left out: 20 bytes give 16.
  size_t len = bytes.size() / 8 * 8;
  TDesKey k(key);
  std::string out(len, '\0');
  des_decrypt(&k.ctx, len, reinterpret_cast<uint8_t*>(out.data()), reinterpret_cast<const uint8_t*>(bytes.data()));
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

std::string DesEncryptToHex(const std::string& text, const std::string& key) {
  std::string bytes = DesEncrypt(text, key), hex;
  hex.reserve(bytes.size() * 2);
  // As unsigned char, c >> 4 lies in 0..15; a negative signed char would give a negative index.
  for (unsigned char c : bytes) {
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  return hex;
}

uint8_t HexPairToByte(const std::string& pair) {
  if (pair.empty()) throw Exception("Error: not a Hex String");
  unsigned v = 0;
  for (char c : pair) {
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else throw Exception("Error: not a Hex String");
    // The first digit moves to the high half: "4F" gives 4, then 4 * 16 + 15 = 79.
    v = (v << 4) | d;
  }
  return static_cast<uint8_t>(v);
}

std::string DesDecryptFromHex(const std::string& hex, const std::string& key) {
  std::string bytes;
  // Adding to i avoids size() - 1, which would wrap for an empty text.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(HexPairToByte(hex.substr(i, 2)));
  return DesDecrypt(bytes, key);
}

// An empty text needs no key, so an installation without saved passwords never makes one.
std::string EncryptPassword(const std::string& password) {
  if (password.empty()) return "";
  return DesEncryptToHex(password, DerivePasswordKey());
}

std::string DecryptPassword(const std::string& stored) {
  // Returns before the key text is looked up, so an empty stored password does not raise
  // EKeyTextMissing.
  if (stored.size() < 2) return "";
  return DesDecryptFromHex(stored, DerivePasswordKey(GetKeyText(false)));
}
