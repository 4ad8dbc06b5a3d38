// GUIDs: the standard interface identifiers and the braced text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in both directions. The parser is
// strict (exactly 38 characters, braces and dashes in place, hex digits of
// either case) because registry keys are spelled this way and a loosely read
// CLSID would name a different key.
#include <array>
#include <cstring>

#include "platform/com/com.h"

const IID IID_NULL = {0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};
const GUID GUID_NULL = {0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ITypeLib = {0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IEnumVARIANT = {0x00020404, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IProvideClassInfo = {0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_ISupportErrorInfo = {0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
const IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
const IID IID_ICreateErrorInfo = {0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

namespace {

constexpr size_t kGuidTextLength = 38;

// Positions of the hex digit pairs (one byte each) in the braced text, in the
// order the bytes of Data1, Data2, Data3 and Data4 are written.
constexpr std::array<int, 16> kBytePositions = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};

int HexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

// Reads the braced form from any character sequence of exactly 38 units.
template <class CharAt>
bool ParseBraced(CharAt at, GUID* out) {
  if (at(0) != '{' || at(37) != '}') return false;
  for (int dash : {9, 14, 19, 24})
    if (at(dash) != '-') return false;
  std::array<uint8_t, 16> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) {
    int hi = HexValue(at(kBytePositions[i]));
    int lo = HexValue(at(kBytePositions[i] + 1));
    if (hi < 0 || lo < 0) return false;
    bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  GUID g;
  g.Data1 = uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
  g.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  g.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(g.Data4, &bytes[8], 8);
  *out = g;
  return true;
}

// Writes the 38 characters of the braced form (no terminator).
template <class Char>
void FormatBraced(REFGUID g, Char* out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<uint8_t, 16> bytes = {
      static_cast<uint8_t>(g.Data1 >> 24), static_cast<uint8_t>(g.Data1 >> 16),
      static_cast<uint8_t>(g.Data1 >> 8),  static_cast<uint8_t>(g.Data1),
      static_cast<uint8_t>(g.Data2 >> 8),  static_cast<uint8_t>(g.Data2),
      static_cast<uint8_t>(g.Data3 >> 8),  static_cast<uint8_t>(g.Data3),
  };
  std::memcpy(&bytes[8], g.Data4, 8);
  out[0] = '{';
  for (int dash : {9, 14, 19, 24}) out[dash] = '-';
  out[37] = '}';
  for (size_t i = 0; i < bytes.size(); ++i) {
    out[kBytePositions[i]] = static_cast<Char>(kDigits[bytes[i] >> 4]);
    out[kBytePositions[i] + 1] = static_cast<Char>(kDigits[bytes[i] & 0xF]);
  }
}

HRESULT GuidFromOleString(LPCOLESTR text, GUID* out) {
  if (!out) return E_INVALIDARG;
  // A null string names no class: COM answers it with the null GUID.
  if (!text) {
    *out = GUID_NULL;
    return S_OK;
  }
  size_t length = 0;
  while (length <= kGuidTextLength && text[length] != 0) ++length;
  if (length != kGuidTextLength) return CO_E_CLASSSTRING;
  return ParseBraced([text](int i) { return char32_t{text[i]}; }, out) ? S_OK : CO_E_CLASSSTRING;
}

}  // namespace

extern "C" int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  if (!lpsz || cchMax < static_cast<int>(kGuidTextLength) + 1) return 0;
  FormatBraced(rguid, lpsz);
  lpsz[kGuidTextLength] = 0;
  return static_cast<int>(kGuidTextLength) + 1;
}

extern "C" HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) { return GuidFromOleString(lpsz, pclsid); }

extern "C" HRESULT IIDFromString(LPCOLESTR lpsz, IID* lpiid) { return GuidFromOleString(lpsz, lpiid); }

namespace zov {

std::string GuidToString(REFGUID guid) {
  std::string text(kGuidTextLength, '\0');
  FormatBraced(guid, text.data());
  return text;
}

bool GuidFromString(std::string_view text, GUID* out) {
  if (!out || text.size() != kGuidTextLength) return false;
  return ParseBraced([text](int i) { return char32_t{static_cast<unsigned char>(text[i])}; }, out);
}

}  // namespace zov
