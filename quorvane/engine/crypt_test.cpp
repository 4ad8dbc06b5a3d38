// The stored-password cipher: its known answer and the text forms' edges.
#include "quorvane/engine/crypt.h"

#include <gtest/gtest.h>

namespace zov::quorvane {
namespace {

TEST(StoredPasswordCipher, KnownAnswersAndEdges) {
  CryptSetup crypt("Tq8wYz4bRn");
  ASSERT_TRUE(crypt.HasContext());
  struct Case {
    const char* stored;
    std::string plain;
  };
  const Case cases[] = {
      {"37F9D09B5868", "secret"}, {"", ""}, {"37F9D09B58685", "secret"},  // an odd last digit is ignored
  };
  for (const Case& c : cases) EXPECT_EQ(crypt.Decrypt(c.stored), c.plain) << c.stored;
  EXPECT_EQ(crypt.Encrypt("secret"), "37F9D09B5868");
  EXPECT_EQ(crypt.Encrypt("secret"), "37F9D09B5868");  // every value starts a fresh key stream
  EXPECT_EQ(crypt.Encrypt(""), "");
  // Lower-case letters read as 0: the password comes back wrong.
  EXPECT_NE(crypt.Decrypt("37f9d09b5868"), "secret");
  EXPECT_EQ(crypt.Decrypt("37f9d09b5868"), crypt.Decrypt("370900905868"));
  // Another pass phrase gives another text.
  EXPECT_NE(CryptSetup("other").Encrypt("secret"), "37F9D09B5868");
}

TEST(StoredPasswordCipher, ZeroBytesAndLongTextsTravel) {
  CryptSetup crypt("Tq8wYz4bRn");
  // The first key-stream byte enciphers to 00.
  WinCryptAlgorithm rc4;
  ASSERT_TRUE(rc4.AcquireContext(kProvRsaFull, false));
  ASSERT_TRUE(rc4.DeriveKey("Tq8wYz4bRn", kCalgMd5, kCalgRc4));
  const std::string key = rc4.Encrypt(std::string(1, '\0'), true);
  ASSERT_EQ(key.size(), 1u);
  EXPECT_EQ(crypt.Encrypt(key).substr(0, 2), "00");
  EXPECT_EQ(crypt.Decrypt(crypt.Encrypt(key + "z")), key + "z");

  const std::string text(5000, 'p');
  EXPECT_EQ(crypt.Decrypt(crypt.Encrypt(text)), text);
  // Without `final` the key stream runs on.
  std::string parts = rc4.Encrypt("sec", false);
  parts += rc4.Encrypt("ret", true);
  EXPECT_EQ(parts, rc4.Encrypt("secret", true));
  EXPECT_FALSE(rc4.DeriveKey("x", kCalgMd5, 0x6602));  // only RC4
  EXPECT_EQ(rc4.Encrypt("secret", true), "");
}

TEST(StoredPasswordCipher, HexDigits) {
  WinCryptAlgorithm algorithm;
  EXPECT_EQ(algorithm.ToHex(std::string("\x00\x0F\xA5\xFF", 4)), "000FA5FF");
  EXPECT_EQ(algorithm.FromHex("000FA5FF"), std::string("\x00\x0F\xA5\xFF", 4));
  for (const auto& [c, value] : std::initializer_list<std::pair<char, int>>{
           {'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 0}, {'G', 0}, {' ', 0}})
    EXPECT_EQ(CryptAlgorithm::HexValue(c), value) << c;
}

}  // namespace
}  // namespace zov::quorvane
