// The storage behind a COM property whose get gives back what its put
// stored, and which the object's own code reads (and may change): the
// property pairs of the export readers, the payroll check and the site
// transfer are one-line forwards to these.
//
//   HRESULT get_UseCommission(LONG* pVal) override { return useCommission_.Get(pVal); }
//   HRESULT put_UseCommission(LONG newVal) override { return useCommission_.Put(newVal); }
//   if (useCommission_ != 0) ...           // the object reads the value as a LONG
//
// Every get refuses a null out pointer with E_POINTER and writes nothing
// else then; a put never checks the value beyond what the kind says.
#pragma once

#include <string>

#include "platform/com/ptr.h"

namespace zov {

// A value kept as given: DATE, DOUBLE, LONG, SHORT, VARIANT_BOOL (a
// VARIANT_BOOL of 1 stays 1). Reads as the value; ++ and = for the object's
// own counts.
template <class T>
class StoredProperty {
 public:
  constexpr StoredProperty() = default;
  constexpr explicit StoredProperty(T initial) : value_(initial) {}

  HRESULT Get(T* out) const {
    if (!out) return E_POINTER;
    *out = value_;
    return S_OK;
  }
  HRESULT Put(T value) {
    value_ = value;
    return S_OK;
  }

  operator T() const { return value_; }
  StoredProperty& operator=(T value) {
    value_ = value;
    return *this;
  }
  StoredProperty& operator++() {
    ++value_;
    return *this;
  }

 private:
  T value_{};
};

// A yes/no property: put as a BOOL (any value but 0 is yes), given back as
// -1 or 0, through a VARIANT_BOOL or a BOOL out.
class StoredFlag {
 public:
  constexpr explicit StoredFlag(bool initial = false) : value_(initial) {}

  HRESULT Get(VARIANT_BOOL* out) const;
  HRESULT Get(BOOL* out) const;
  HRESULT Put(BOOL value) {
    value_ = value != 0;
    return S_OK;
  }

  operator bool() const { return value_; }

 private:
  bool value_;
};

// A text property: empty at start; get gives back exactly the BSTR put
// (E_OUTOFMEMORY when no copy can be made); put with a null BSTR is
// E_POINTER and keeps the text. Text() is the same as UTF-8, for the
// object's own use.
class StoredText {
 public:
  HRESULT Get(BSTR* out) const;
  HRESULT Put(BSTR value);

  const std::string& Text() const { return text_; }
  // Replaces the text from the object's side.
  void SetText(std::string text);

 private:
  Bstr value_;  // null stands for the empty text
  std::string text_;
};

}  // namespace zov
