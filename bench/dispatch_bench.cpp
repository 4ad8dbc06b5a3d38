// Late binding against early binding: an indexed property read through
// IDispatch::Invoke (the index sent as text, coerced to long) and the same
// read through the vtable; and GetIDsOfNames of the first and the last member
// of a 70-member interface. Prints the ratios at the end; the aims are
// Invoke at most 50 times the direct call, and look-up time independent of
// the member's position.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/com/ptr.h"
#include "platform/com/typedesc.h"
#include "testserver_idl.h"
#include "wide_idl.h"

#include "bench/bench_summary.h"

namespace {

using zov::bench::SummaryReporter;

using zov::ComPtr;

// An IZovTestItem whose dispatch side is the type information, as every
// server object's is; only the indexed Item property does real work.
class BenchItem final : public IZovTestItem {
 public:
  BenchItem() { zov::TypeInfoFromDesc(ZovTestLib_Desc(), IID_IZovTestItem, info_.Put()); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IZovTestItem)) {
      *ppv = static_cast<IZovTestItem*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the stack of the benchmark.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ti) override {
    *ti = info_.Get();
    info_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return info_->GetIDsOfNames(names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excep, UINT* argErr) override {
    return info_->Invoke(static_cast<IZovTestItem*>(this), id, flags, params, result, excep, argErr);
  }

  HRESULT STDMETHODCALLTYPE get_Item(LONG Index, BSTR* Value) override {
    *Value = Index == 3 ? SysAllocString(u"three") : nullptr;
    return Index == 3 ? S_OK : E_INVALIDARG;
  }

  HRESULT STDMETHODCALLTYPE get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Count(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Count(LONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Amount(DOUBLE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Amount(DOUBLE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Flag(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Flag(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_When(DATE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_When(DATE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Data(VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Data(VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Item(LONG, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Child(IDispatch**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE putref_Child(IDispatch*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Add(LONG, LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Split(BSTR, BSTR*, BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Fail(LONG, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Join(BSTR, VARIANT, BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Shorten(SHORT, SHORT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Price(CY, CY*) override { return E_NOTIMPL; }

 private:
  ComPtr<ITypeInfo> info_;
};

void BM_ItemDirect(benchmark::State& state) {
  BenchItem item;
  IZovTestItem* p = &item;
  for (auto _ : state) {
    BSTR value = nullptr;
    benchmark::DoNotOptimize(p->get_Item(3, &value));
    SysFreeString(value);
  }
}
BENCHMARK(BM_ItemDirect);

void BM_ItemInvoke(benchmark::State& state) {
  BenchItem item;
  IDispatch* disp = &item;
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Item")};
  DISPID id = 0;
  disp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  zov::Variant index = zov::Variant::FromString(u"3");
  for (auto _ : state) {
    VARIANT arg = *index.Get();
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params,
                              &result, nullptr, nullptr);
    if (FAILED(hr)) state.SkipWithError("Invoke failed");
    VariantClear(&result);
  }
}
BENCHMARK(BM_ItemInvoke);

void LookUp(benchmark::State& state, const char16_t* name) {
  ComPtr<ITypeInfo> info;
  zov::TypeInfoFromDesc(ZovBenchLib_Desc(), IID_IZovWide, info.Put());
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  for (auto _ : state) {
    DISPID id;
    benchmark::DoNotOptimize(info->GetIDsOfNames(names, 1, &id));
    benchmark::DoNotOptimize(id);
  }
}
void BM_GetIDsOfNamesFirst(benchmark::State& state) { LookUp(state, u"field00"); }
void BM_GetIDsOfNamesLast(benchmark::State& state) { LookUp(state, u"ACTION69"); }
BENCHMARK(BM_GetIDsOfNamesFirst);
BENCHMARK(BM_GetIDsOfNamesLast);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  if (t.count("BM_ItemDirect") && t.count("BM_ItemInvoke") && t["BM_ItemDirect"] > 0)
    std::printf("Invoke / direct call: %.1fx (aim: at most 50x)\n", t["BM_ItemInvoke"] / t["BM_ItemDirect"]);
  if (t.count("BM_GetIDsOfNamesFirst") && t.count("BM_GetIDsOfNamesLast") && t["BM_GetIDsOfNamesFirst"] > 0)
    std::printf("GetIDsOfNames last / first member of 70: %.2fx (aim: about 1x)\n",
                t["BM_GetIDsOfNamesLast"] / t["BM_GetIDsOfNamesFirst"]);
  benchmark::Shutdown();
  return 0;
}
