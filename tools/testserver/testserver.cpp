// A test-only server on the same frame as Ledgrin and Wirrow: a class table of
// its own, one class with every kind of member the dispatch machinery and
// zovscript must handle, and a class whose interface derives from another.
#include <map>
#include <string>

#include "platform/comserver/com_error.h"
#include "platform/comserver/com_frame.h"
#include "platform/com/ptr.h"
#include "testserver_idl.h"

namespace zov {
extern const ServerModule g_testModule;

namespace {

class CTestItem final : public GenericDispatchObject<IZovTestItem>, public IZovTestCustom {
 public:
  explicit CTestItem(IUnknown* outer) : GenericDispatchObject(outer, g_testModule, u"ZovTest.Item", IID_IZovTestItem) {}
  ~CTestItem() override = default;

  // IUnknown of the custom interface part, which also delegates.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return GenericDispatchObject::QueryInterface(riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return GenericDispatchObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return GenericDispatchObject::Release(); }

  HRESULT NondelegatingQueryInterface(REFIID riid, void** ppv) override {
    if (ppv && IsEqualIID(riid, IID_IZovTestCustom)) return FinishQI(static_cast<IZovTestCustom*>(this), ppv);
    return GenericDispatchObject::NondelegatingQueryInterface(riid, ppv);
  }

  HRESULT STDMETHODCALLTYPE get_Name(BSTR* Value) override { return Out(Value, name_.Copy()); }
  HRESULT STDMETHODCALLTYPE put_Name(BSTR Value) override {
    name_ = Bstr(BstrView(Value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Count(LONG* Value) override { return Out(Value, count_); }
  HRESULT STDMETHODCALLTYPE put_Count(LONG Value) override {
    count_ = Value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Amount(DOUBLE* Value) override { return Out(Value, amount_); }
  HRESULT STDMETHODCALLTYPE put_Amount(DOUBLE Value) override {
    amount_ = Value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Flag(VARIANT_BOOL* Value) override { return Out(Value, flag_); }
  HRESULT STDMETHODCALLTYPE put_Flag(VARIANT_BOOL Value) override {
    flag_ = Value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_When(DATE* Value) override { return Out(Value, when_); }
  HRESULT STDMETHODCALLTYPE put_When(DATE Value) override {
    when_ = Value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Data(VARIANT* Value) override {
    if (!Value) return E_POINTER;
    VariantInit(Value);
    return VariantCopy(Value, data_.Get());
  }
  HRESULT STDMETHODCALLTYPE put_Data(VARIANT Value) override {
    data_ = Variant(Value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Item(LONG Index, BSTR* Value) override {
    if (!Value) return E_POINTER;
    auto it = items_.find(Index);
    if (it == items_.end()) {
      *Value = nullptr;
      return SetComErrorInfoFormat(u"ZovTest.Item", kErrNotFound, "No item %d.", Index);
    }
    return Out(Value, it->second.Copy());
  }
  HRESULT STDMETHODCALLTYPE put_Item(LONG Index, BSTR Value) override {
    items_[Index] = Bstr(BstrView(Value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Child(IDispatch** Value) override {
    if (!Value) return E_POINTER;
    *Value = child_.Get();
    if (*Value) (*Value)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE putref_Child(IDispatch* Value) override {
    child_ = ComPtr<IDispatch>(Value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Add(LONG A, LONG B, LONG* Sum) override {
    return Out(Sum, static_cast<LONG>(static_cast<int64_t>(A) + B));
  }
  HRESULT STDMETHODCALLTYPE Split(BSTR Text, BSTR* Left, BSTR* Right) override {
    if (!Left || !Right) return E_POINTER;
    std::u16string_view text = BstrView(Text);
    size_t comma = text.find(u',');
    std::u16string_view left = text.substr(0, comma);
    std::u16string_view right = comma == std::u16string_view::npos ? std::u16string_view() : text.substr(comma + 1);
    *Left = SysAllocStringLen(left.data(), static_cast<UINT>(left.size()));
    *Right = SysAllocStringLen(right.data(), static_cast<UINT>(right.size()));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Fail(LONG Code, BSTR Message) override {
    return SetComErrorInfo(u"ZovTest.Item", Message ? Message : u"", static_cast<ULONG>(Code));
  }
  HRESULT STDMETHODCALLTYPE Join(BSTR A, VARIANT B, BSTR Sep, BSTR* Value) override {
    if (!Value) return E_POINTER;
    std::u16string out(BstrView(A));
    // An omitted optional argument arrives as VT_ERROR DISP_E_PARAMNOTFOUND.
    if (!(B.vt == VT_ERROR && B.scode == DISP_E_PARAMNOTFOUND)) {
      Variant text;
      HRESULT hr = VariantChangeType(text.Get(), &B, 0, VT_BSTR);
      if (FAILED(hr)) return hr;
      out += BstrView(Sep);
      out += BstrView(text.Get()->bstrVal);
    }
    *Value = SysAllocStringLen(out.data(), static_cast<UINT>(out.size()));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Shorten(SHORT Value, SHORT* Result) override {
    return Out(Result, static_cast<SHORT>(Value / 2));
  }
  HRESULT STDMETHODCALLTYPE Price(CY Value, CY* Result) override {
    if (!Result) return E_POINTER;
    if (__builtin_mul_overflow(Value.int64, 2, &Result->int64)) return DISP_E_OVERFLOW;
    return S_OK;
  }

  // IZovTestCustom
  HRESULT STDMETHODCALLTYPE Ping(LONG Value, LONG* Echo) override { return Out(Echo, Value); }

 protected:
  bool IsOwnInterface(REFIID riid) const override {
    return GenericDispatchObject::IsOwnInterface(riid) || IsEqualIID(riid, IID_IZovTestCustom);
  }

 private:
  template <class T>
  static HRESULT Out(T* where, T value) {
    if (!where) return E_POINTER;
    *where = value;
    return S_OK;
  }

  Bstr name_;
  LONG count_ = 0;
  DOUBLE amount_ = 0;
  VARIANT_BOOL flag_ = VARIANT_FALSE;
  DATE when_ = 0;
  Variant data_;
  std::map<LONG, Bstr> items_;
  ComPtr<IDispatch> child_;
};

class CTestDerived final : public GenericDispatchObject<IZovTestDerived> {
 public:
  explicit CTestDerived(IUnknown* outer)
      : GenericDispatchObject(outer, g_testModule, u"ZovTest.Derived", IID_IZovTestDerived) {}

  HRESULT STDMETHODCALLTYPE get_Version(LONG* Value) override {
    if (!Value) return E_POINTER;
    *Value = version_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Version(LONG Value) override {
    version_ = Value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    touches_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Label(BSTR* Value) override {
    if (!Value) return E_POINTER;
    *Value = BstrFromUtf8("derived " + std::to_string(version_));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Touch(LONG* Count) override {
    if (!Count) return E_POINTER;
    *Count = ++touches_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** Value) override {
    if (!Value) return E_POINTER;
    *Value = nullptr;
    Bstr label;
    get_Label(label.Put());
    Variant items[3] = {Variant::FromLong(version_), Variant(), Variant::FromDispatch(static_cast<IZovTestDerived*>(this))};
    items[1].Get()->vt = VT_BSTR;
    items[1].Get()->bstrVal = label.Detach();
    VARIANT raw[3] = {*items[0].Get(), *items[1].Get(), *items[2].Get()};
    IEnumVARIANT* e = nullptr;
    const HRESULT hr = CreateVariantEnumerator(raw, 3, &e);
    *Value = e;
    return hr;
  }

 protected:
  bool IsOwnInterface(REFIID riid) const override {
    return GenericDispatchObject::IsOwnInterface(riid) || IsEqualIID(riid, IID_IZovTestBase);
  }

 private:
  LONG version_ = 0x0601;
  LONG touches_ = 0;
};

const CoclassTableEntry kRows[] = {
    {&CLSID_ZovTestItem, CreateObject<CTestItem>, "ZOV Test Item", "ZovTest.Item", "ZovTest.Item.1",
     &LIBID_ZovTestLib, nullptr, nullptr, "Apartment"},
    {&CLSID_ZovTestDerived, CreateObject<CTestDerived>, "ZOV Test Derived", "ZovTest.Derived", "ZovTest.Derived.1",
     &LIBID_ZovTestLib, nullptr, nullptr, "Apartment"},
};
const ULONG kRowCount = sizeof kRows / sizeof kRows[0];

}  // namespace

const ServerModule g_testModule = {kRows, &kRowCount, &LIBID_ZovTestLib, 1, 0, "libzovtestserver.so"};

}  // namespace zov

ZOV_SERVER_EXPORTS(::zov::g_testModule)

ZOV_EXPORT const ZovTypeLibDesc* ZovGetTypeLibDesc() { return ZovTestLib_Desc(); }

// Lets tests read the module's live-object and lock counts.
ZOV_EXPORT LONG ZovTestLiveObjects() { return ::zov::LiveObjectCount(); }
