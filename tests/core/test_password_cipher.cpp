/*
 * Checks DES password storage from the bottom up: the raw cipher against fixed vectors, then the
 * stored hex form, then the source of the key text. EncryptPassword and DecryptPassword take their
 * DES key from DerivePasswordKey, the first eight hex digits of the key text's MD5. The key text
 * comes from VENDRAKOLITH_KEY_TEXT or, when that is unset, from a keytext file below
 * XDG_CONFIG_HOME. The environment thus decides the results, so tests of the stored form set it
 * through ScopedEnv before the first call.
 */
#include <sys/stat.h>

#include "ScopedEnv.h"
#include "core/UException.h"
#include "core/UPasswordCipher.h"
#include "core/USysUtils.h"
#include "support/TestSupport.h"

// Two digits make one byte, so "4E6F" becomes "No". The loop bound leaves out an unpaired last
// digit.
static std::string Unhex(const std::string& hex) {
  std::string s;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) s += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return s;
}

TEST(PasswordCipher, DesKnownAnswerVectors) {
  struct Case { const char* key; const char* plain; const char* cipher; } cases[] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},  // "Now is t"
      {"0000000000000000", "0000000000000001", "166B40B44ABA4BD6"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"},
      {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},  // weak key, parity bits ignored
      {"0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},
  };
  for (const auto& c : cases) {
    std::string plain = Unhex(c.plain);
    // A text ending with NUL cannot be encrypted; decryption drops the trailing NULs.
    if (plain.back() != '\0') {
      EXPECT_EQ(DesEncryptToHex(plain, Unhex(c.key)), c.cipher) << c.key;
    }
    while (!plain.empty() && plain.back() == '\0') plain.pop_back();
    // Both sides have lost their trailing NULs by now, so the vector whose plain text is eight
    // NULs must decrypt to an empty string.
    EXPECT_EQ(DesDecryptFromHex(c.cipher, Unhex(c.key)), plain) << c.key;
  }
  // A short key is NUL-padded; a long one is cut at 8 characters.
  EXPECT_EQ(DesEncryptToHex(Unhex("0000000000000001"), ""), "166B40B44ABA4BD6");
  EXPECT_EQ(DesEncryptToHex("Now is t", Unhex("0123456789ABCDEF") + "ignored"), "3FA40E8A984D4815");
}

TEST(PasswordCipher, StoredFormRoundTripsAndLengths) {
  ScopedEnv key("VENDRAKOLITH_KEY_TEXT", "12345");
  EXPECT_EQ(DerivePasswordKey(), "827ccb0e");  // MD5("12345") = 827ccb0eea8a...
  EXPECT_EQ(EncryptPassword(""), "");
  EXPECT_EQ(DecryptPassword(""), "");
  // Eight characters fill one DES block, which is 16 hex digits. The ninth opens a second block,
  // filled up with NULs, so the result doubles to 32 digits.
  std::string eight = EncryptPassword("pa$$w0rd"), nine = EncryptPassword("pa$$w0rd!");
  EXPECT_EQ(eight, DesEncryptToHex("pa$$w0rd", "827ccb0e"));
  EXPECT_EQ(eight.size(), 16u);
  EXPECT_EQ(nine.size(), 32u);
  EXPECT_EQ(eight.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(DecryptPassword(eight), "pa$$w0rd");
  EXPECT_EQ(DecryptPassword(nine), "pa$$w0rd!");
  std::string lower = nine;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(DecryptPassword(lower), "pa$$w0rd!");
  EXPECT_EQ(DecryptPassword(eight + "7"), "pa$$w0rd");  // a last unpaired digit is ignored
  EXPECT_EQ(DecryptPassword(eight + nine.substr(0, 4)), "pa$$w0rd");  // so is a partial block
  std::string utf8 = "p\xC3\xA4sswort";
  EXPECT_EQ(DecryptPassword(EncryptPassword(utf8)), utf8);
  // A wrong key gives some other text, not an error.
  ScopedEnv other("VENDRAKOLITH_KEY_TEXT", "54321");
  // The key must be derived again on each call; one kept from the calls above would still return
  // the password here.
  EXPECT_NE(DecryptPassword(eight), "pa$$w0rd");
}

TEST(PasswordCipher, ErrorTexts) {
  ScopedEnv key("VENDRAKOLITH_KEY_TEXT", "12345");
  // Turns the outcome into text, so a call that wrongly succeeds shows up as "no error" in the
  // comparison.
  auto message = [](auto&& f) {
    try {
      f();
    } catch (const Exception& e) {
      return e.Message();
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([] { EncryptPassword(std::string("abc\0", 4)); }), "Error: the last char is NULL char.");
  EXPECT_EQ(message([] { DecryptPassword("0G12345678901234"); }), "Error: not a Hex String");
  // The pairs are "12" and " 4". Four digits are less than a block and would be ignored, yet a bad
  // digit among them is still refused.
  EXPECT_EQ(message([] { DecryptPassword("12 4"); }), "Error: not a Hex String");
  EXPECT_EQ(message([] { HexPairToByte("zz"); }), "Error: not a Hex String");
  EXPECT_EQ(HexPairToByte("aF"), 0xAF);
}

TEST(PasswordCipher, KeyTextFileIsMadeOncePrivately) {
  vktest::TempDir dir;
  ScopedEnv x("XDG_CONFIG_HOME", dir.str().c_str());
  ScopedEnv key("VENDRAKOLITH_KEY_TEXT", nullptr);
  SetApplicationName("VendrakolithCmd");
  auto file = dir / "Vendrakolith" / "keytext";
  // With the variable unset and no file present, this first encryption has to create the key text
  // file.
  std::string stored = EncryptPassword("secret");
  ASSERT_TRUE(std::filesystem::exists(file));
  std::string text = vktest::ReadFile(file);
  // Five digits and one more character: the first non-digit stands at index 5. GetKeyText returns
  // the digits without it.
  EXPECT_TRUE(text.size() == 6 && text.find_first_not_of("0123456789") == 5) << text;
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(GetKeyText(), text.substr(0, 5));
  EXPECT_EQ(DecryptPassword(stored), "secret");
  EXPECT_EQ(vktest::ReadFile(file), text);  // not replaced

  // The environment wins over the file; a deployment can share its key text that way.
  vktest::WriteFile(file, "24680\n");
  // The file is read again on each call, so the new text counts at once.
  EXPECT_EQ(GetKeyText(), "24680");
  ScopedEnv env("VENDRAKOLITH_KEY_TEXT", "13579");
  EXPECT_EQ(GetKeyText(), "13579");
  // The application name is global to the process, so it is cleared for the tests that follow.
  SetApplicationName("");
}
