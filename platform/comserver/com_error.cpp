// Installing error info and the narrow/wide text helpers of the error path.
#include "platform/comserver/com_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/com/ptr.h"

namespace zov {

HRESULT SetComErrorInfo(const char16_t* source, const char16_t* description, ULONG code) {
  const HRESULT result = ComErrorResult(code);
  ComPtr<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(create.Put())) || !create) return result;
  create->SetSource(const_cast<LPOLESTR>(source ? source : u""));
  create->SetDescription(const_cast<LPOLESTR>(description ? description : u""));
  ComPtr<IErrorInfo> info;
  if (SUCCEEDED(create.As(IID_IErrorInfo, &info))) SetErrorInfo(0, info.Get());
  return result;
}

HRESULT SetComErrorInfoText(const char16_t* source, std::string_view text, ULONG code) {
  std::u16string wide = Utf8ToUtf16(text);
  return SetComErrorInfo(source, wide.c_str(), code);
}

HRESULT SetComErrorInfoFormat(const char16_t* source, ULONG code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return SetComErrorInfoText(source, text, code);
}

HRESULT SetComErrorFromException(const std::exception& e, const char16_t* source) {
  return SetComErrorInfoText(source, CutForeignText(e.what()), kErrGeneral);
}

HRESULT ReportStationNotSetup(const char16_t* source) {
  SetComErrorInfoText(source, msg::kStationNotSetup, kErrGeneral);
  return E_POINTER;
}

HRESULT ReportHeaderNotSetup(const char16_t* source) {
  return SetComErrorInfoText(source, msg::kHeaderNotSetup, kErrGeneral);
}

std::string GetLastComErrorText() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Put()) != S_OK || !info) return {};
  Bstr description;
  info->GetDescription(description.Put());
  SetErrorInfo(0, info.Get());
  return description.Utf8();
}

std::string SystemErrorText(int error) {
  char buffer[256];
  // GNU strerror_r may return a static text instead of filling the buffer.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  std::string result = text ? text : "";
  if (result.rfind("Unknown error", 0) == 0) return {};
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  return result;
}

BSTR AnsiToBstr(const char* text) { return BstrFromUtf8(text ? text : ""); }

BSTR ShortAnsiToBstr(const char* text) {
  if (!text) return BstrFromUtf8("");
  return BstrFromUtf8(std::string_view(text, strnlen(text, 259)));
}

BSTR AnsiBufferToBstr(const char* text, size_t length) {
  return BstrFromUtf8(std::string_view(text ? text : "", text ? length : 0));
}

std::string WideToAnsi(const OLECHAR* text, size_t length) {
  if (!text) return {};
  return Utf16ToUtf8(std::u16string_view(text, length));
}

}  // namespace zov
