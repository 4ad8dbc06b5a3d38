// The Marlix builder and reader and the lien-sale builder when the part they
// own cannot be allocated: the object is not made, and its maker hears
// E_OUTOFMEMORY. This program's operator new, which the registered
// libledgrin.so allocates through as well, refuses the one allocation of the
// owned part's size.
#include <dlfcn.h>

#include <cstddef>
#include <new>

#include "ledgrin/interchange/interchange_test_support.h"
#include "ledgrin/interchange/lien_builder.h"
#include "ledgrin/interchange/marlix_builder_object.h"
#include "ledgrin/interchange/marlix_reader_object.h"

namespace {
// An allocation of this size fails on this thread; 0 for none.
thread_local std::size_t t_refusedSize = 0;
}  // namespace

// Every other allocation goes to the operator new this one stands in front
// of (the sanitizer's or the C++ library's), which its delete frees.
void* operator new(std::size_t size) {
  if (size != 0 && size == t_refusedSize) throw std::bad_alloc();
  using New = void* (*)(std::size_t);
  static const New next = reinterpret_cast<New>(dlsym(RTLD_NEXT, "_Znwm"));
  return next(size);
}

namespace zov::testing {
namespace {

using OutOfMemoryTest = ServersTest;

TEST_F(OutOfMemoryTest, AnObjectWhosePartCannotBeMadeIsNotMade) {
  const struct {
    const char16_t* progId;
    std::size_t partSize;
  } cases[] = {
      {u"Ledgrin.MarlixBuilder", sizeof(MarlixBuilder)},
      {u"Ledgrin.MarlixReader", sizeof(MarlixReader)},
      {u"Ledgrin.ezLienBuilder", sizeof(ezLienBuilder)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.progId));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(c.progId, &clsid), S_OK);
    // The first object loads what every later one finds made.
    ComPtr<IUnknown> made;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, made.PutVoid()), S_OK);
    made.Reset();

    ComPtr<IUnknown> refused;
    t_refusedSize = c.partSize;
    const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, refused.PutVoid());
    t_refusedSize = 0;
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_FALSE(refused);
  }
}

}  // namespace
}  // namespace zov::testing
