// The stored-password cipher. The two passwords of a settings file are
// enciphered with RC4 under a key derived from the cipher pass phrase and
// stored as upper-case hexadecimal.
//
//   CryptSetup crypt("Tq8wYz4bRn");
//   crypt.Encrypt("secret");          // "37F9D09B5868"
//   crypt.Decrypt("37F9D09B5868");    // "secret"
//
// The key is derived as the files' first writer derived it: the MD5 of the
// pass phrase, of which the first five bytes are a 40-bit key, followed by
// eleven zero bytes of salt, so RC4 runs over 16 key bytes. Every value is
// one complete RC4 message from the start of the key stream, so the same
// password always gives the same text. MD5 and RC4 come from OpenSSL; RC4
// lives in its legacy provider, which is loaded into a library context of
// the cipher's own (made once per process), so the rest of the process keeps
// OpenSSL's defaults.
//
// Failures are not reported: without a context Encrypt gives "" (no password
// is written in the clear) and Decrypt gives the text unchanged; a failed
// derivation or cipher call gives "".
#pragma once

#include <array>
#include <string>
#include <string_view>

struct evp_cipher_ctx_st;

namespace zov::quorvane {

inline constexpr unsigned kProvRsaFull = 1;
inline constexpr unsigned kCalgMd5 = 0x8003;
inline constexpr unsigned kCalgRc4 = 0x6801;

// A value cipher with the hexadecimal text form of its bytes.
class CryptAlgorithm {
 public:
  virtual std::string Encrypt(std::string_view bytes, bool final) = 0;
  virtual std::string Decrypt(std::string_view bytes, bool final) = 0;
  // Two upper-case digits per byte, high nibble first.
  virtual std::string ToHex(std::string_view bytes) const;
  // Pairs of digits read as bytes; a trailing odd digit is ignored, and any
  // character but "1".."9" and "A".."F" counts as 0 (lower-case letters too).
  virtual std::string FromHex(std::string_view text) const;
  virtual ~CryptAlgorithm() = default;

  static char HexDigit(int value);
  static int HexValue(char c);
};

// RC4 under a derived key. Without `final` a call continues the key stream
// of the previous one; with it the next call starts a fresh stream.
class WinCryptAlgorithm : public CryptAlgorithm {
 public:
  WinCryptAlgorithm() = default;
  WinCryptAlgorithm(const WinCryptAlgorithm&) = delete;
  WinCryptAlgorithm& operator=(const WinCryptAlgorithm&) = delete;
  ~WinCryptAlgorithm() override;

  // The cipher library for a provider type (only kProvRsaFull is known).
  bool AcquireContext(unsigned providerType, bool keep);
  // Replaces the key with one derived from the pass phrase (kCalgMd5, kCalgRc4).
  bool DeriveKey(std::string_view passPhrase, unsigned hashAlgorithm, unsigned cipherAlgorithm);
  std::string Encrypt(std::string_view bytes, bool final) override;
  std::string Decrypt(std::string_view bytes, bool final) override;

 private:
  std::string Run(std::string_view bytes, bool final);
  void EndStream();

  bool context_ = false;
  bool hasKey_ = false;
  std::array<unsigned char, 16> key_{};
  evp_cipher_ctx_st* stream_ = nullptr;
};

// A context and a key for one pass phrase; every value is enciphered and
// deciphered as a message of its own.
class CryptSetup {
 public:
  explicit CryptSetup(std::string_view passPhrase);
  virtual ~CryptSetup() = default;
  // Hexadecimal text to the plain text.
  virtual std::string Decrypt(std::string_view hex);
  // Plain text to hexadecimal text.
  virtual std::string Encrypt(std::string_view text);
  bool HasContext() const { return context_; }

 private:
  WinCryptAlgorithm algorithm_;
  bool context_ = false;
};

}  // namespace zov::quorvane
