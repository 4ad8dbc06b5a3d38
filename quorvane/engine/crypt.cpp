// CryptSetup over OpenSSL: MD5 for the key, RC4 from the legacy provider.
#include "quorvane/engine/crypt.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>

namespace zov::quorvane {

namespace {

// The cipher's own library context with the default and legacy providers,
// and the two algorithms fetched from it; made once, kept for the process.
struct CipherLibrary {
  OSSL_LIB_CTX* context = nullptr;
  EVP_MD* md5 = nullptr;
  EVP_CIPHER* rc4 = nullptr;
  bool ok = false;
};

const CipherLibrary& Library() {
  static const CipherLibrary library = [] {
    CipherLibrary lib;
    lib.context = OSSL_LIB_CTX_new();
    if (!lib.context) return lib;
    if (!OSSL_PROVIDER_load(lib.context, "default") || !OSSL_PROVIDER_load(lib.context, "legacy")) return lib;
    lib.md5 = EVP_MD_fetch(lib.context, "MD5", nullptr);
    lib.rc4 = EVP_CIPHER_fetch(lib.context, "RC4", nullptr);
    lib.ok = lib.md5 && lib.rc4;
    return lib;
  }();
  return library;
}

}  // namespace

char CryptAlgorithm::HexDigit(int value) { return "0123456789ABCDEF"[value & 0xF]; }

int CryptAlgorithm::HexValue(char c) {
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

std::string CryptAlgorithm::ToHex(std::string_view bytes) const {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    text += HexDigit(b >> 4);
    text += HexDigit(b);
  }
  return text;
}

std::string CryptAlgorithm::FromHex(std::string_view text) const {
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    bytes += static_cast<char>(HexValue(text[i]) * 16 + HexValue(text[i + 1]));
  return bytes;
}

WinCryptAlgorithm::~WinCryptAlgorithm() { EndStream(); }

bool WinCryptAlgorithm::AcquireContext(unsigned providerType, bool keep) {
  context_ = providerType == kProvRsaFull && Library().ok;
  return context_;
}

bool WinCryptAlgorithm::DeriveKey(std::string_view passPhrase, unsigned hashAlgorithm, unsigned cipherAlgorithm) {
  EndStream();
  hasKey_ = false;
  key_.fill(0);
  if (!context_ || hashAlgorithm != kCalgMd5 || cipherAlgorithm != kCalgRc4) return false;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!EVP_Digest(passPhrase.data(), passPhrase.size(), digest, &length, Library().md5, nullptr) || length < 5)
    return false;
  // A 40-bit key: five bytes of the hash, then eleven zero bytes of salt.
  for (int i = 0; i < 5; ++i) key_[i] = digest[i];
  hasKey_ = true;
  return true;
}

void WinCryptAlgorithm::EndStream() {
  EVP_CIPHER_CTX_free(stream_);
  stream_ = nullptr;
}

std::string WinCryptAlgorithm::Run(std::string_view bytes, bool final) {
  if (!hasKey_) return {};
  if (!stream_) {
    stream_ = EVP_CIPHER_CTX_new();
    if (!stream_ || !EVP_CipherInit_ex2(stream_, Library().rc4, key_.data(), nullptr, 1, nullptr)) {
      EndStream();
      return {};
    }
  }
  std::string out(bytes.size(), '\0');
  int written = 0;
  bool ok = true;
  // EVP takes lengths as int: long input goes in parts of the same stream.
  for (size_t done = 0; ok && done < bytes.size();) {
    const int chunk = static_cast<int>(std::min<size_t>(bytes.size() - done, 1 << 30));
    ok = EVP_CipherUpdate(stream_, reinterpret_cast<unsigned char*>(out.data()) + done, &written,
                          reinterpret_cast<const unsigned char*>(bytes.data()) + done, chunk) == 1 &&
         written > 0;
    done += static_cast<size_t>(written);
  }
  if (final || !ok) EndStream();
  return ok ? out : std::string();
}

std::string WinCryptAlgorithm::Encrypt(std::string_view bytes, bool final) { return Run(bytes, final); }

std::string WinCryptAlgorithm::Decrypt(std::string_view bytes, bool final) {
  if (bytes.empty()) return {};
  return Run(bytes, final);
}

CryptSetup::CryptSetup(std::string_view passPhrase) {
  context_ = algorithm_.AcquireContext(kProvRsaFull, false);
  algorithm_.DeriveKey(passPhrase, kCalgMd5, kCalgRc4);
}

std::string CryptSetup::Decrypt(std::string_view hex) {
  if (!context_) return std::string(hex);
  return algorithm_.Decrypt(algorithm_.FromHex(hex), true);
}

std::string CryptSetup::Encrypt(std::string_view text) {
  if (!context_) return {};
  return algorithm_.ToHex(algorithm_.Encrypt(text, true));
}

}  // namespace zov::quorvane
