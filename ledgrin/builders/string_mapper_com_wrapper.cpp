// The string mapper over the outside string-map object.
#include "ledgrin/builders/string_mapper_com_wrapper.h"

#include "platform/comserver/com_error.h"
#include "ledgrin/base/message_exception.h"
#include "zovstringmap_idl.h"

namespace zov {
namespace {

[[noreturn]] void ThrowObjectFailure() { throw MessageException(GetLastComErrorText(), 0); }

// The text of one element; Null and Empty read as the empty text.
std::string ElementText(const VARIANT& v) {
  if (v.vt == VT_BSTR) return Utf8FromBstr(v.bstrVal);
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return std::string();
  Variant text;
  if (FAILED(VariantChangeType(text.Get(), &v, 0, VT_BSTR))) return std::string();
  return Utf8FromBstr(text.Get()->bstrVal);
}

// The texts of a one-dimensional array of VARIANTs or BSTRs, in index order;
// anything else gives none.
std::vector<std::string> ArrayTexts(const VARIANT& v) {
  std::vector<std::string> out;
  if (!(v.vt & VT_ARRAY) || (v.vt & VT_BYREF) || !v.parray) return out;
  SAFEARRAY* array = v.parray;
  const VARTYPE type = v.vt & VT_TYPEMASK;
  LONG lower = 0, upper = -1;
  if (SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
      FAILED(SafeArrayGetUBound(array, 1, &upper)))
    return out;
  for (LONG i = lower; i <= upper; ++i) {
    if (type == VT_VARIANT) {
      Variant item;
      if (SUCCEEDED(SafeArrayGetElement(array, &i, item.Put()))) out.push_back(ElementText(*item.Get()));
    } else if (type == VT_BSTR) {
      BSTR item = nullptr;
      if (SUCCEEDED(SafeArrayGetElement(array, &i, &item))) out.push_back(Utf8FromBstr(Bstr::Attach(item).Get()));
    }
  }
  return out;
}

size_t ArrayLength(const VARIANT& v) {
  if (!(v.vt & VT_ARRAY) || (v.vt & VT_BYREF) || !v.parray || SafeArrayGetDim(v.parray) != 1) return 0;
  LONG lower = 0, upper = -1;
  if (FAILED(SafeArrayGetLBound(v.parray, 1, &lower)) || FAILED(SafeArrayGetUBound(v.parray, 1, &upper))) return 0;
  return upper < lower ? 0 : static_cast<size_t>(static_cast<int64_t>(upper) - lower + 1);
}

}  // namespace

StringMapperComWrapper::StringMapperComWrapper(IUnknown* object) {
  if (!object) throw MessageException("NULL StringMapper object found.", 0);
  if (FAILED(object->QueryInterface(IID_IZovStringBuilder, map_.PutVoid())) || !map_)
    throw MessageException("Unable to get IZovStringBuilder interface.", 0);
}

StringMapperComWrapper::~StringMapperComWrapper() = default;

void StringMapperComWrapper::AddPair(const std::string& source, const std::string& destination) {
  if (FAILED(map_->Add(Bstr(source).Get(), Bstr(destination).Get()))) ThrowObjectFailure();
}

bool StringMapperComWrapper::Lookup(const std::string& source, std::string& destination) {
  destination.clear();
  Bstr found;
  HRESULT hr = map_->Lookup(Bstr(source).Get(), found.Put());
  if (FAILED(hr)) ThrowObjectFailure();
  if (hr == S_FALSE) return false;
  destination = found.Utf8();
  return true;
}

HRESULT StringMapperComWrapper::LookupAll(const std::string& source, std::vector<std::string>& destinations) {
  destinations.clear();
  Variant all;
  HRESULT hr = map_->LookupAll(Bstr(source).Get(), all.Put());
  if (FAILED(hr)) return hr;
  destinations = ArrayTexts(*all.Get());
  return S_OK;
}

bool StringMapperComWrapper::FindSource(const std::string&, std::string&) { return false; }

void StringMapperComWrapper::Clear() {
  if (FAILED(map_->Clear())) ThrowObjectFailure();
}

void StringMapperComWrapper::GetPairs(std::vector<std::pair<std::string, std::string>>&) {}

size_t StringMapperComWrapper::Count() {
  Variant keys, values;
  if (FAILED(map_->GetAll(keys.Put(), values.Put()))) ThrowObjectFailure();
  return ArrayLength(*keys.Get());
}

}  // namespace zov
