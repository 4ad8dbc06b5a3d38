// The content-transfer coders of the mail classes: base64 (CBase64, over the
// group engine AltBase64::CBase64) and quoted-printable (CQuotedPrintable).
//
//   std::string text = zov::CBase64().Encode(bytes, n);          // no line breaks
//   std::string bytes = zov::CBase64::DecodeText(text);           // blanks and line ends skipped
//   std::string plain = zov::CQuotedPrintable::DecodeText("a=3Db=\r\n");  // "a=b"
//
// Decoding never fails: characters outside the alphabet enter the group
// arithmetic with the table value 254, as the received mail of old did; an
// unpadded tail of 2 or 3 characters decodes as if it were padded, a lone
// last character gives no byte. The quoted-printable encoder is not used and
// returns "".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zov {

namespace AltBase64 {

// The base64 group engine: a plain and an encoded buffer that grow in
// 4096-byte steps and are reused for the engine's lifetime.
class CBase64 {
 public:
  // base64 of n bytes into the encoded buffer (no line breaks).
  void EncodeBytes(const void* bytes, size_t n);
  void EncodeText(const char* text);
  // The bytes of n base64 characters into the plain buffer; the ignorable
  // bytes (7 to 13 and space) are skipped.
  void DecodeBytes(const char* text, size_t n);
  void DecodeText(const char* text);

  const std::string& PlainData() const { return plain_; }
  const std::string& EncodedText() const { return encoded_; }

  // True for BEL, BS, TAB, LF, VT, FF, CR and space.
  static bool IsIgnorable(unsigned char c) { return (c >= 7 && c <= 13) || c == ' '; }

 private:
  // Empties the buffer and makes room for n bytes, in 4096-byte steps.
  static void Reserve(std::string& buffer, size_t n);

  std::string plain_;
  std::string encoded_;
};

}  // namespace AltBase64

// Decodes base64 text that arrives in pieces, with the rules of
// CBase64::DecodeText (the pieces may split groups anywhere).
class Base64Decoder {
 public:
  // Decodes n more characters into `out`, which has room for n / 4 * 3 + 3
  // bytes; the count written.
  size_t Update(const char* text, size_t n, char* out);
  // The group left open at the end, decoded as if padded (at most 2 bytes).
  size_t Finish(char* out);

 private:
  uint8_t group_[4] = {};
  int have_ = 0;
};

// The abstract coder.
class CMIMECode {
 public:
  virtual ~CMIMECode() = default;
  // Decodes the NUL-terminated `source` into `destination`, which holds at
  // least strlen(source) bytes; the count written (no NUL is added).
  virtual size_t Decode(const char* source, unsigned char* destination) = 0;
  virtual std::string Encode(const unsigned char* bytes, size_t n) = 0;
};

class CBase64 final : public CMIMECode {
 public:
  size_t Decode(const char* source, unsigned char* destination) override;
  std::string Encode(const unsigned char* bytes, size_t n) override;

  // The bytes of a base64 text of any length (NUL bytes included).
  static std::string DecodeText(std::string_view text);
  // Appends the base64 of n bytes to `out` in lines of 76 characters (57
  // bytes each), each followed by CR LF, as attached files are written.
  static void EncodeLines(const void* bytes, size_t n, std::string& out);
  // The base64 of n bytes, without line breaks.
  static std::string EncodeText(const void* bytes, size_t n);
};

class CQuotedPrintable final : public CMIMECode {
 public:
  size_t Decode(const char* source, unsigned char* destination) override;
  // Always "": the mail classes never encode quoted-printable.
  std::string Encode(const unsigned char* bytes, size_t n) override { return {}; }

  // The bytes of a quoted-printable text of any length.
  static std::string DecodeText(std::string_view text);
};

}  // namespace zov
