// The file finder, lock file and Soundex objects created by ProgID from the
// registered library, early-bound and late-bound by their DISPIDs.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/com/dispatch_driver.h"
#include "wirrow/wirrow_test_support.h"
#include "wirrow_idl.h"

namespace zov {
namespace {

using testing::TempDir;

class UtilObjects : public testing::RegisteredWirrow {};

TEST_F(UtilObjects, FindFilesGivesAnArrayAndHasNoErrorInfoSupport) {
  TempDir dir;
  for (const char* name : {"b.LOG", "a.log"}) std::ofstream(dir.File(name)) << "x";
  auto finder = Create<IZovFindFiles>(u"Wirrow.FindFiles", IID_IZovFindFiles);
  ASSERT_TRUE(finder);
  ComPtr<ISupportErrorInfo> support;
  EXPECT_EQ(finder->QueryInterface(IID_ISupportErrorInfo, support.PutVoid()), E_NOINTERFACE);

  Variant list;
  ASSERT_EQ(finder->Find(Bstr(dir.path() + "/*.log").Get(), list.Get()), S_OK);
  ASSERT_EQ(list.Type(), VT_ARRAY | VT_VARIANT);
  LONG upper = -1;
  SafeArrayGetUBound(list.Get()->parray, 1, &upper);
  ASSERT_EQ(upper, 1);
  LONG i = 0;
  Variant first;
  SafeArrayGetElement(list.Get()->parray, &i, first.Get());
  EXPECT_EQ(Utf8FromBstr(first.Get()->bstrVal), dir.path() + "/a.log");

  Variant none;
  ASSERT_EQ(finder->Find(Bstr(dir.path() + "/missing/*").Get(), none.Get()), S_OK);
  ASSERT_EQ(none.Type(), VT_ARRAY | VT_VARIANT);
  SafeArrayGetUBound(none.Get()->parray, 1, &upper);
  EXPECT_EQ(upper, -1);
  EXPECT_EQ(finder->Find(nullptr, nullptr), E_POINTER);

  DispatchDriver d;
  d.CreateDispatch("Wirrow.FindFiles");
  EXPECT_EQ(d.GetIDOfName("Find"), 0x60020000);
}

TEST_F(UtilObjects, TwoLockFileObjectsOnOneName) {
  TempDir dir;
  const std::string path = dir.File("job.lck");
  auto a = Create<IZovLockFile>(u"Wirrow.LockFile", IID_IZovLockFile);
  auto b = Create<IZovLockFile>(u"Wirrow.LockFile", IID_IZovLockFile);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->put_Filename(Bstr(path).Get()), S_OK);
  ASSERT_EQ(b->put_Filename(Bstr(path).Get()), S_OK);
  VARIANT_BOOL r = 0;
  EXPECT_EQ(a->Unlock(&r), S_OK);
  EXPECT_EQ(r, VARIANT_FALSE);
  EXPECT_EQ(a->Lock(&r), S_OK);
  EXPECT_EQ(r, VARIANT_TRUE);
  EXPECT_EQ(b->Lock(&r), S_OK);
  EXPECT_EQ(r, VARIANT_FALSE);
  EXPECT_EQ(a->Unlock(&r), S_OK);
  EXPECT_EQ(r, VARIANT_TRUE);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  EXPECT_EQ(b->Lock(&r), S_OK);
  EXPECT_EQ(r, VARIANT_TRUE);
  // A new name releases the lock held under the old one, deleting its file.
  ASSERT_EQ(b->put_Filename(Bstr(dir.File("other.lck")).Get()), S_OK);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  Bstr name;
  EXPECT_EQ(b->get_Filename(name.Put()), S_OK);
  EXPECT_EQ(name.Utf8(), dir.File("other.lck"));
  EXPECT_EQ(b->put_Filename(nullptr), S_OK);
  EXPECT_EQ(b->get_Filename(name.Put()), S_OK);
  EXPECT_EQ(name.Utf8(), "");
  EXPECT_EQ(b->Lock(&r), S_OK);
  EXPECT_EQ(r, VARIANT_FALSE);
  ASSERT_EQ(a->put_Filename(Bstr(dir.File("missing/x.lck")).Get()), S_OK);
  EXPECT_EQ(a->Lock(&r), S_OK);
  EXPECT_EQ(r, VARIANT_FALSE);
  EXPECT_EQ(a->Lock(nullptr), E_POINTER);
  // Destroying a holder releases its lock.
  ASSERT_EQ(a->put_Filename(Bstr(path).Get()), S_OK);
  EXPECT_EQ(a->Lock(&r), S_OK);
  a.Reset();
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(UtilObjects, SoundexLateBound) {
  DispatchDriver d;
  d.CreateDispatch("Wirrow.Soundex");
  EXPECT_EQ(d.GetIDOfName("SoundexPercentage"), 0x60020001);
  EXPECT_EQ(Utf8FromBstr(d.Call("Soundex", {Variant::FromString("Tractor")}).Get()->bstrVal), "T623 ");
  Variant score = d.Call("SoundexPercentage", {Variant::FromString("apple red"), Variant::FromString("red apple")});
  ASSERT_EQ(score.Type(), VT_R8);
  EXPECT_DOUBLE_EQ(score.Get()->dblVal, 1.0);
  auto s = Create<IZovSoundex>(u"Wirrow.Soundex", IID_IZovSoundex);
  Bstr code;
  EXPECT_EQ(s->Soundex(nullptr, code.Put()), S_OK);
  EXPECT_EQ(code.Utf8(), "");
  EXPECT_EQ(s->Soundex(nullptr, nullptr), E_POINTER);
  double value = 0;
  EXPECT_EQ(s->SoundexPercentage(nullptr, nullptr, &value), S_OK);
  EXPECT_DOUBLE_EQ(value, 1.5);
}

}  // namespace
}  // namespace zov
