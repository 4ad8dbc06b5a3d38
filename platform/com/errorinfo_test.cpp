// Tests of the error info object and of the per-thread slot.
#include <thread>

#include <gtest/gtest.h>

#include "platform/com/ptr.h"

namespace {

using zov::Bstr;
using zov::ComPtr;

const GUID kSomeInterface = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

ComPtr<IErrorInfo> MakeError(const char16_t* source, const char16_t* description) {
  ComPtr<ICreateErrorInfo> create;
  EXPECT_EQ(CreateErrorInfo(create.Put()), S_OK);
  create->SetSource(const_cast<LPOLESTR>(source));
  create->SetDescription(const_cast<LPOLESTR>(description));
  ComPtr<IErrorInfo> info;
  EXPECT_EQ(create.As(IID_IErrorInfo, &info), S_OK);
  return info;
}

// The caller's reference plus the ones the test holds: AddRef then Release
// tells the count without changing it.
ULONG RefCount(IUnknown* unk) {
  unk->AddRef();
  return unk->Release();
}

TEST(ErrorInfo, HoldsWhatWasSet) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.Put()), S_OK);
  EXPECT_EQ(create->SetGUID(kSomeInterface), S_OK);
  EXPECT_EQ(create->SetSource(const_cast<LPOLESTR>(u"Ledgrin.Station")), S_OK);
  EXPECT_EQ(create->SetDescription(const_cast<LPOLESTR>(u"No current record.")), S_OK);
  EXPECT_EQ(create->SetHelpFile(const_cast<LPOLESTR>(u"ledgrin.hlp")), S_OK);
  EXPECT_EQ(create->SetHelpContext(3021), S_OK);

  ComPtr<IErrorInfo> info;
  ASSERT_EQ(create.As(IID_IErrorInfo, &info), S_OK);
  GUID guid;
  EXPECT_EQ(info->GetGUID(&guid), S_OK);
  EXPECT_TRUE(IsEqualGUID(guid, kSomeInterface));
  Bstr text;
  EXPECT_EQ(info->GetSource(text.Put()), S_OK);
  EXPECT_EQ(text.View(), u"Ledgrin.Station");
  EXPECT_EQ(info->GetDescription(text.Put()), S_OK);
  EXPECT_EQ(text.View(), u"No current record.");
  EXPECT_EQ(info->GetHelpFile(text.Put()), S_OK);
  EXPECT_EQ(text.View(), u"ledgrin.hlp");
  DWORD context = 0;
  EXPECT_EQ(info->GetHelpContext(&context), S_OK);
  EXPECT_EQ(context, 3021u);
}

TEST(ErrorInfo, UnsetTextsAreNull) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.Put()), S_OK);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(create.As(IID_IErrorInfo, &info), S_OK);
  Bstr text;
  EXPECT_EQ(info->GetDescription(text.Put()), S_OK);
  EXPECT_FALSE(text);
  GUID guid;
  EXPECT_EQ(info->GetGUID(&guid), S_OK);
  EXPECT_TRUE(IsEqualGUID(guid, GUID_NULL));
}

TEST(ErrorInfo, InterfacesShareOneIdentity) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.Put()), S_OK);
  ComPtr<IUnknown> a, b;
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(create.As(IID_IUnknown, &a), S_OK);
  ASSERT_EQ(create.As(IID_IErrorInfo, &info), S_OK);
  ASSERT_EQ(info.As(IID_IUnknown, &b), S_OK);
  EXPECT_EQ(a.Get(), b.Get());
  ComPtr<ICreateErrorInfo> back;
  ASSERT_EQ(info.As(IID_ICreateErrorInfo, &back), S_OK);
  EXPECT_EQ(back.Get(), create.Get());

  ComPtr<IDispatch> none;
  EXPECT_EQ(create.As(IID_IDispatch, &none), E_NOINTERFACE);
  EXPECT_FALSE(none);
}

TEST(ErrorInfo, GetHandsOverTheReferenceAndClearsTheSlot) {
  ComPtr<IErrorInfo> info = MakeError(u"Wirrow.Ftp", u"Connection refused");
  const ULONG before = RefCount(info.Get());
  ASSERT_EQ(SetErrorInfo(0, info.Get()), S_OK);
  EXPECT_EQ(RefCount(info.Get()), before + 1);

  ComPtr<IErrorInfo> got;
  EXPECT_EQ(GetErrorInfo(0, got.Put()), S_OK);
  EXPECT_EQ(got.Get(), info.Get());
  EXPECT_EQ(RefCount(info.Get()), before + 1);  // the slot's reference now belongs to `got`

  ComPtr<IErrorInfo> again;
  EXPECT_EQ(GetErrorInfo(0, again.Put()), S_FALSE);
  EXPECT_FALSE(again);
}

TEST(ErrorInfo, SetReplacesAndNullClears) {
  ComPtr<IErrorInfo> first = MakeError(u"A", u"first");
  ComPtr<IErrorInfo> second = MakeError(u"B", u"second");
  const ULONG first_refs = RefCount(first.Get());
  SetErrorInfo(0, first.Get());
  SetErrorInfo(0, second.Get());
  EXPECT_EQ(RefCount(first.Get()), first_refs);  // released when replaced
  ComPtr<IErrorInfo> got;
  ASSERT_EQ(GetErrorInfo(0, got.Put()), S_OK);
  EXPECT_EQ(got.Get(), second.Get());

  SetErrorInfo(0, first.Get());
  EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK);
  EXPECT_EQ(RefCount(first.Get()), first_refs);
  EXPECT_EQ(GetErrorInfo(0, got.Put()), S_FALSE);
}

TEST(ErrorInfo, EachThreadHasItsOwnSlot) {
  ComPtr<IErrorInfo> mine = MakeError(u"main", u"set on the main thread");
  SetErrorInfo(0, mine.Get());

  HRESULT other_sees = E_FAIL;
  ComPtr<IErrorInfo> theirs = MakeError(u"worker", u"set on the worker");
  const ULONG theirs_refs = RefCount(theirs.Get());
  std::thread worker([&] {
    IErrorInfo* seen = nullptr;
    other_sees = GetErrorInfo(0, &seen);
    if (seen) seen->Release();
    SetErrorInfo(0, theirs.Get());  // left set: the thread's end releases it
  });
  worker.join();
  EXPECT_EQ(other_sees, S_FALSE);
  EXPECT_EQ(RefCount(theirs.Get()), theirs_refs);

  ComPtr<IErrorInfo> got;
  ASSERT_EQ(GetErrorInfo(0, got.Put()), S_OK);
  EXPECT_EQ(got.Get(), mine.Get());
}

TEST(ErrorInfo, BadArguments) {
  EXPECT_EQ(CreateErrorInfo(nullptr), E_INVALIDARG);
  EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
  EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
}

}  // namespace
