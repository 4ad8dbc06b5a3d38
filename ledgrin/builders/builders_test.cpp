// The hierarchy-builder framework: the protocol's rules on a small builder
// (driven directly, and through a builder object and the wrapper that readers
// use), the error rule at the COM boundary, value flags, mappers by name, and
// the string mapper over the real string-map object (libzovstringmap.so,
// registered in a registry of the test's own and created through COM).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ledgrin/builders/hierarchy_builder.h"
#include "ledgrin/builders/hierarchy_builder_com.h"
#include "ledgrin/base/message_exception.h"
#include "ledgrin/builders/string_mapper_com_wrapper.h"
#include "builders_idl.h"
#include "ledgrin/base/com_test_support.h"
#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "zovstringmap_idl.h"

namespace zov {
namespace {

using ::zov::testing::TestObject;

// ---------------------------------------------------------------------------
// A small builder: root "Shop" holds "Item" elements, an "Item" holds "Tax"
// elements. Each state logs its element and values when it is done, and
// throws on Done when given a value "Throw" (see ThrowAsked).

using Log = std::vector<std::string>;

void ThrowAsked(const std::string& kind) {
  if (kind == "msg8217") throw MessageException("Sequence number for date does not exist.", 8217);
  if (kind == "msg0") throw MessageException("Posting failed.", 0);
  if (kind == "empty") throw MessageException("", 0);
  if (kind == "std") throw std::runtime_error("a standard failure");
  if (kind == "nomem") throw std::bad_alloc();
  if (kind == "other") throw 42;  // no standard exception
}

class ShopState : public HierarchyDataBuilderStateStringMap {
 public:
  ShopState(std::string element, Log* log) : element_(std::move(element)), log_(log) {}

  std::unique_ptr<HierarchyDataBuilderState> CreateChild(const char* name) override {
    const char* child = element_ == "Shop" ? "Item" : element_ == "Item" ? "Tax" : nullptr;
    if (child && NameIs(name, child)) return std::make_unique<ShopState>(child, log_);
    return nullptr;
  }
  void Done() override {
    ThrowAsked(GetValue("Throw"));
    std::string line = element_ + "{";
    for (const auto& [name, value] : Values()) line += name + "=" + value + ";";
    log_->push_back(line + "}");
  }

 private:
  std::string element_;
  Log* log_;
};

class ShopBuilder : public HierarchyDataBuilder {
 public:
  explicit ShopBuilder(Log* log) : log_(log) {}
  bool Create(const char* name) override {
    if (Depth() > 0) return HierarchyDataBuilder::Create(name);
    if (!NameIs(name, "Shop")) return false;
    Push(std::make_unique<ShopState>("Shop", log_));
    return true;
  }

 private:
  Log* log_;
};

// Runs a sequence of calls written "C name", "V name=value", "D" (one per
// line) and returns the Create answers as T/F.
std::string Drive(HierarchyDataBuilder& b, const std::string& calls) {
  std::istringstream in(calls);
  std::string line, answers;
  while (std::getline(in, line)) {
    if (line.rfind("C ", 0) == 0) {
      answers += b.Create(line.substr(2).c_str()) ? 'T' : 'F';
    } else if (line.rfind("V ", 0) == 0) {
      size_t eq = line.find('=');
      b.AddValue(line.substr(2, eq - 2).c_str(), line.substr(eq + 1).c_str());
    } else if (line == "D") {
      b.Done();
    }
  }
  return answers;
}

struct ProtocolCase {
  const char* what;
  const char* calls;
  const char* answers;
  Log log;
  size_t depth;  // elements still open at the end
};

const ProtocolCase kProtocolCases[] = {
    {"nested elements are done innermost first",
     "C Shop\nV Name=North\nC Item\nV Qty=2\nC Tax\nV Rate=5\nD\nD\nD", "TTT",
     {"Tax{Rate=5;}", "Item{Qty=2;}", "Shop{Name=North;}"}, 0},
    {"element names in any case", "C SHOP\nC item\nC tAx\nD\nD\nD", "TTT", {"Tax{}", "Item{}", "Shop{}"}, 0},
    {"value names keep their case", "C Shop\nV Qty=1\nV qty=2\nD", "T", {"Shop{Qty=1;qty=2;}"}, 0},
    {"the first value of a name counts", "C Shop\nV Qty=1\nV Qty=2\nD", "T", {"Shop{Qty=1;}"}, 0},
    {"a refused child pushes nothing; its Done closes the parent", "C Shop\nC Item\nC Bogus\nD\nD", "TTF",
     {"Item{}", "Shop{}"}, 0},
    {"values after a refused Create go to the parent", "C Shop\nC Tax\nV Rate=7\nD", "TF", {"Shop{Rate=7;}"}, 0},
    {"Done with nothing open does nothing", "D\nD\nC Shop\nD\nD", "T", {"Shop{}"}, 0},
    {"values before any Create are dropped", "V Qty=1\nC Shop\nD", "T", {"Shop{}"}, 0},
    {"an unknown root is refused", "C Store\nV Qty=1\nD", "F", {}, 0},
    {"a child is not a root", "C Item\nC Shop\nD", "FT", {"Shop{}"}, 0},
    {"roots follow one another", "C Shop\nV N=1\nD\nC Shop\nV N=2\nD", "TT", {"Shop{N=1;}", "Shop{N=2;}"}, 0},
    {"an empty name is refused", "C Shop\nC \nD", "TF", {"Shop{}"}, 0},
    {"elements left open are not done", "C Shop\nC Item\nV Qty=3", "TT", {}, 2},
};

TEST(HierarchyDataBuilder, ProtocolRules) {
  for (const ProtocolCase& c : kProtocolCases) {
    SCOPED_TRACE(c.what);
    Log log;
    ShopBuilder builder(&log);
    EXPECT_EQ(Drive(builder, c.calls), c.answers);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(builder.Depth(), c.depth);
  }
}

TEST(HierarchyDataBuilder, NullTextsAreEmpty) {
  Log log;
  ShopBuilder builder(&log);
  EXPECT_FALSE(builder.Create(nullptr));
  ASSERT_TRUE(builder.Create("Shop"));
  EXPECT_FALSE(builder.Create(nullptr));
  builder.AddValue(nullptr, "x");
  builder.AddValue("Qty", nullptr);
  builder.AddValueString("Name", "string form");
  builder.Done();
  EXPECT_EQ(log, (Log{"Shop{=x;Name=string form;Qty=;}"}));
}

TEST(HierarchyDataBuilder, FailedDoneLeavesTheElementOpen) {
  Log log;
  ShopBuilder builder(&log);
  ASSERT_EQ(Drive(builder, "C Shop\nC Item\nV Throw=msg0"), "TT");
  EXPECT_THROW(builder.Done(), MessageException);
  EXPECT_EQ(builder.Depth(), 2u);
  EXPECT_TRUE(log.empty());
}

TEST(HierarchyDataBuilderStateStringMap, ValuesAndFlags) {
  HierarchyDataBuilderStateStringMap state;
  const std::pair<const char*, bool> flags[] = {
      {"TRUE", true}, {"true", true}, {"Yes", true}, {"yES", true}, {"1", true},   {"-1", true},
      {" 7 items", true}, {"+3", true}, {"0", false}, {"00", false}, {"T", false}, {"Y", false},
      {"no", false},  {"", false},  {"abc", false}, {"TRUE ", false}, {"x1", false},
  };
  for (const auto& [text, expected] : flags) {
    state.AddValue(std::string("v") + text, std::string(text));
    EXPECT_EQ(state.GetBoolValue(std::string("v") + text), expected) << '"' << text << '"';
  }
  EXPECT_FALSE(state.GetBoolValue("never given"));
  EXPECT_EQ(state.GetValue("never given"), "");

  state.AddValue("Qty", "1");
  state.AddValue("Qty", "2");
  EXPECT_EQ(state.GetValue("Qty"), "1");
  EXPECT_EQ(state.GetValue("qty"), "");
  state.RemoveValue("Qty");
  state.AddValue("Qty", "3");
  EXPECT_EQ(state.GetValue("Qty"), "3");
}

TEST(MessageException, TextAndCode) {
  MessageException e("Unable to post.", 8217);
  MessageException copy = e;
  EXPECT_STREQ(copy.what(), "Unable to post.");
  EXPECT_EQ(copy.code(), 8217);
  EXPECT_STREQ(MessageException("").what(), "No exception message specified.");
  EXPECT_EQ(MessageException("x").code(), 0);
}

// ---------------------------------------------------------------------------
// The COM boundary.

struct ErrorSeen {
  std::string source;
  std::string description;
};

ErrorSeen TakeErrorInfo() {
  ErrorSeen seen;
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Put()) != S_OK || !info) return {"<none>", "<none>"};
  Bstr source, description;
  info->GetSource(source.Put());
  info->GetDescription(description.Put());
  return {source.Utf8(), description.Utf8()};
}

struct BoundaryCase {
  const char* thrown;  // the Throw value given to the element
  HRESULT hr;
  const char* description;
};

const BoundaryCase kBoundaryCases[] = {
    {"msg8217", static_cast<HRESULT>(0x80042019), "Sequence number for date does not exist."},
    {"msg0", static_cast<HRESULT>(0x80042015), "Posting failed."},
    {"empty", static_cast<HRESULT>(0x80042015), "No exception message specified."},
    {"std", static_cast<HRESULT>(0x80042015), "a standard failure"},
    {"nomem", static_cast<HRESULT>(0x80042015), "std::bad_alloc"},
    {"other", static_cast<HRESULT>(0x80042015), "Unknown exception."},
};

TEST(CHierarchyDataBuilder, ExceptionsBecomeErrorInfo) {
  for (const BoundaryCase& c : kBoundaryCases) {
    SCOPED_TRACE(c.thrown);
    Log log;
    CHierarchyDataBuilder part(u"Ledgrin.TestBuilder");
    part.SetBuilder(std::make_unique<ShopBuilder>(&log));
    VARIANT_BOOL result = 7;
    ASSERT_EQ(part.Create(Bstr("Shop").Get(), &result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    ASSERT_EQ(part.AddValue(Bstr("Throw").Get(), Bstr(c.thrown).Get()), S_OK);
    EXPECT_EQ(part.Done(), c.hr);
    ErrorSeen seen = TakeErrorInfo();
    EXPECT_EQ(seen.source, "Ledgrin.TestBuilder");
    EXPECT_EQ(seen.description, c.description);
    EXPECT_EQ(part.GetBuilder()->Depth(), 1u);  // the failed element stays open
  }
}

TEST(CHierarchyDataBuilder, ArgumentsAndMissingBuilder) {
  Log log;
  CHierarchyDataBuilder part(u"Ledgrin.TestBuilder");
  VARIANT_BOOL result = 7;
  Bstr name("Shop"), value("1");
  // Null arguments are refused before anything else, without error info.
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(part.Create(nullptr, &result), E_POINTER);
  EXPECT_EQ(part.Create(name.Get(), nullptr), E_POINTER);
  EXPECT_EQ(part.AddValue(nullptr, value.Get()), E_POINTER);
  EXPECT_EQ(part.AddValue(name.Get(), nullptr), E_POINTER);
  EXPECT_EQ(TakeErrorInfo().source, "<none>");

  const HRESULT notAllocated = static_cast<HRESULT>(0x80042015);
  EXPECT_EQ(part.Create(name.Get(), &result), notAllocated);
  EXPECT_EQ(result, 7);
  EXPECT_EQ(TakeErrorInfo().description, "Builder object not allocated!");
  EXPECT_EQ(part.AddValue(name.Get(), value.Get()), notAllocated);
  EXPECT_EQ(part.Done(), notAllocated);
  EXPECT_EQ(TakeErrorInfo().description, "Builder object not allocated!");

  part.SetBuilder(std::make_unique<ShopBuilder>(&log));
  EXPECT_EQ(part.Done(), S_OK);  // nothing open
  EXPECT_EQ(part.Create(Bstr("Store").Get(), &result), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  EXPECT_EQ(part.Create(Bstr("shop").Get(), &result), S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);
  // An empty BSTR is a text, not a null argument.
  EXPECT_EQ(part.AddValue(Bstr("").Get(), Bstr("").Get()), S_OK);
  EXPECT_EQ(part.Done(), S_OK);
  EXPECT_EQ(log, (Log{"Shop{=;}"}));
}

// A builder object as the builder coclasses are made: IZovHierarchyDataBuilder
// answered by a CHierarchyDataBuilder part over the shop builder.
class ShopBuilderObject : public TestObject<IZovHierarchyDataBuilder> {
 public:
  explicit ShopBuilderObject(Log* log) : TestObject(IID_IZovHierarchyDataBuilder), part_(u"Ledgrin.ShopBuilder") {
    part_.SetBuilder(std::make_unique<ShopBuilder>(log));
  }
  HRESULT STDMETHODCALLTYPE Create(BSTR ObjectName, VARIANT_BOOL* Result) override {
    return part_.Create(ObjectName, Result);
  }
  HRESULT STDMETHODCALLTYPE AddValue(BSTR Parameter, BSTR Value) override { return part_.AddValue(Parameter, Value); }
  HRESULT STDMETHODCALLTYPE Done() override { return part_.Done(); }
  size_t Depth() const { return part_.GetBuilder()->Depth(); }

 private:
  CHierarchyDataBuilder part_;
};

TEST(HierarchyDataBuilderComWrapper, ProtocolRulesThroughABuilderObject) {
  for (const ProtocolCase& c : kProtocolCases) {
    SCOPED_TRACE(c.what);
    Log log;
    ShopBuilderObject object(&log);
    {
      HierarchyDataBuilderComWrapper wrapper(&object);
      EXPECT_EQ(object.refs, 2u);
      EXPECT_EQ(Drive(wrapper, c.calls), c.answers);
      EXPECT_EQ(wrapper.Depth(), 0u);  // the wrapper's own stack stays empty
    }
    EXPECT_EQ(object.refs, 1u);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(object.Depth(), c.depth);
  }
}

std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const MessageException& e) {
    return std::string(e.what()) + " (" + std::to_string(e.code()) + ")";
  }
  return "<no exception>";
}

TEST(HierarchyDataBuilderComWrapper, BadBuildersAndFailingCalls) {
  Log log;
  TestObject<IDispatch> notABuilder(IID_IDispatch);
  EXPECT_EQ(MessageOf([] { HierarchyDataBuilderComWrapper w(nullptr); }), "NULL Builder object found. (0)");
  EXPECT_EQ(MessageOf([&] { HierarchyDataBuilderComWrapper w(&notABuilder); }),
            "Unable to get IZovHierarchyDataBuilder interface. (0)");
  EXPECT_EQ(notABuilder.refs, 1u);

  // The outside builder's failure text passes with code 0; the string form
  // of AddValue is forwarded as well.
  ShopBuilderObject object(&log);
  HierarchyDataBuilderComWrapper wrapper(&object);
  ASSERT_TRUE(wrapper.Create("Shop"));
  wrapper.AddValueString("Throw", "msg8217");
  EXPECT_EQ(MessageOf([&] { wrapper.Done(); }), "Sequence number for date does not exist. (0)");
}

TEST(BuildWithComBuilder, ReaderBoundary) {
  Log log;
  ShopBuilderObject object(&log);
  TestObject<IDispatch> notABuilder(IID_IDispatch);
  auto walk = [](const char* calls) {
    return [calls](HierarchyDataBuilder& b) { Drive(b, calls); };
  };
  struct Case {
    const char* what;
    IUnknown* builder;
    const char* calls;
    HRESULT hr;
    const char* description;
  };
  const Case cases[] = {
      {"null builder", nullptr, "", E_POINTER, "<none>"},
      {"no builder interface", &notABuilder, "", static_cast<HRESULT>(0x80042015),
       "Unable to get IZovHierarchyDataBuilder interface."},
      {"a walk that ends normally", &object, "D\nC Shop\nV Name=ok\nD", S_OK, "<none>"},
      {"builder's own code becomes 8213", &object, "C Shop\nV Throw=msg8217\nD", static_cast<HRESULT>(0x80042015),
       "Sequence number for date does not exist."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(BuildWithComBuilder(u"Ledgrin.TestReader", c.builder, walk(c.calls)), c.hr);
    ErrorSeen seen = TakeErrorInfo();
    EXPECT_EQ(seen.description, c.description);
    if (FAILED(c.hr) && c.builder) {
      EXPECT_EQ(seen.source, "Ledgrin.TestReader");
    }
  }
  EXPECT_EQ(log, (Log{"Shop{Name=ok;}"}));
  EXPECT_EQ(object.refs, 1u);

  // A walk's own exception is reported the same way.
  EXPECT_EQ(BuildWithComBuilder(u"Ledgrin.TestReader", &object,
                                [](HierarchyDataBuilder&) { throw MessageException("Station object not set.", 0); }),
            static_cast<HRESULT>(0x80042015));
  EXPECT_EQ(TakeErrorInfo().description, "Station object not set.");
}

TEST(BuilderAddValue, SendsTwoTexts) {
  Log log;
  ShopBuilderObject object(&log);
  VARIANT_BOOL result = 0;
  ASSERT_EQ(object.Create(Bstr("Shop").Get(), &result), S_OK);
  EXPECT_EQ(BuilderAddValue(&object, "Name", "O'Neil \"N\""), S_OK);
  EXPECT_EQ(BuilderAddValue(&object, "Empty", ""), S_OK);
  EXPECT_EQ(BuilderAddValue(nullptr, "Name", "x"), E_POINTER);
  ASSERT_EQ(object.Done(), S_OK);
  EXPECT_EQ(log, (Log{"Shop{Empty=;Name=O'Neil \"N\";}"}));
}

// ---------------------------------------------------------------------------
// Mappers.

class CountingMapper final : public StringMapper {
 public:
  explicit CountingMapper(int* deleted) : deleted_(deleted) {}
  ~CountingMapper() override { ++*deleted_; }
  void AddPair(const std::string&, const std::string&) override {}
  bool Lookup(const std::string& source, std::string& destination) override {
    destination = "mapped " + source;
    return true;
  }
  HRESULT LookupAll(const std::string&, std::vector<std::string>&) override { return S_OK; }
  bool FindSource(const std::string&, std::string&) override { return false; }
  void Clear() override {}
  void GetPairs(std::vector<std::pair<std::string, std::string>>&) override {}
  size_t Count() override { return 0; }

 private:
  int* deleted_;
};

TEST(MultiMapperMixin, OwnsItsMappers) {
  int deleted = 0;
  {
    MultiMapperMixin mixin;
    auto* first = new CountingMapper(&deleted);
    mixin.SetMapper("FuelGradeID", std::unique_ptr<StringMapper>(first));
    EXPECT_EQ(mixin.GetMapper("FuelGradeID"), first);
    EXPECT_EQ(mixin.GetMapper("fuelgradeid"), nullptr);  // names are exact
    mixin.SetMapper("FuelGradeID", std::make_unique<CountingMapper>(&deleted));
    EXPECT_EQ(deleted, 1);  // the first is deleted when replaced
    mixin.SetMapper("TankID", std::make_unique<CountingMapper>(&deleted));
    mixin.SetMapper("TankID", nullptr);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(mixin.GetMapper("TankID"), nullptr);
  }
  EXPECT_EQ(deleted, 3);  // the second FuelGradeID mapper, at destruction
}

// The real string-map object, registered for each test.
class StringMapServer : public ::testing::Test {
 protected:
  void SetUp() override {
    void* lib = dlopen(ZOV_STRINGMAP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    live_ = reinterpret_cast<LONG (*)()>(dlsym(lib, "ZovStringMapLiveObjects"));
    ASSERT_NE(live_, nullptr);
  }
  void TearDown() override { EXPECT_EQ(live_(), 0) << "string-map objects left alive"; }

  static ComPtr<IUnknown> NewMap(std::initializer_list<std::pair<const char*, const char*>> pairs = {}) {
    ComPtr<IZovStringBuilder> map;
    EXPECT_EQ(
        CoCreateInstance(CLSID_ZovStringMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IZovStringBuilder, map.PutVoid()),
        S_OK);
    for (const auto& [s, d] : pairs) EXPECT_EQ(map->Add(Bstr(s).Get(), Bstr(d).Get()), S_OK);
    ComPtr<IUnknown> unknown;
    map.As(IID_IUnknown, &unknown);
    return unknown;
  }

  testing::ScopedRegistry registry_;
  LONG (*live_)() = nullptr;
};

const char kQuoted[] = "it's \"7\"";

TEST_F(StringMapServer, WrapperLookups) {
  ComPtr<IUnknown> object = NewMap({{"01", "Unleaded"}, {"02", "Plus"}, {"01", "Regular"}, {kQuoted, "quoted"}});
  StringMapperComWrapper mapper(object.Get());

  struct Case {
    const char* source;
    bool found;
    const char* destination;
  };
  const Case cases[] = {{"01", true, "Unleaded"}, {kQuoted, true, "quoted"}, {"03", false, ""},
                        {"", false, ""},          {"UNLEADED", false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::string destination = "held before";
    EXPECT_EQ(mapper.Lookup(c.source, destination), c.found);
    EXPECT_EQ(destination, c.destination);
  }

  std::vector<std::string> all = {"held before"};
  EXPECT_EQ(mapper.LookupAll("01", all), S_OK);
  EXPECT_EQ(all, (std::vector<std::string>{"Unleaded", "Regular"}));
  EXPECT_EQ(mapper.LookupAll("nothing", all), S_OK);
  EXPECT_TRUE(all.empty());
  EXPECT_EQ(mapper.Count(), 4u);

  std::string source = "kept";
  EXPECT_FALSE(mapper.FindSource("Plus", source));
  EXPECT_EQ(source, "kept");
  std::vector<std::pair<std::string, std::string>> pairs = {{"a", "b"}};
  mapper.GetPairs(pairs);
  EXPECT_EQ(pairs.size(), 1u);

  mapper.AddPair("04", "Diesel");
  mapper.AddPair("05", "Kerosene");
  EXPECT_EQ(mapper.Count(), 6u);
  mapper.Clear();
  EXPECT_EQ(mapper.Count(), 0u);
  std::string destination;
  EXPECT_FALSE(mapper.Lookup("04", destination));
}

TEST_F(StringMapServer, WrapperOverBadObjects) {
  Log log;
  ShopBuilderObject notAMap(&log);
  EXPECT_EQ(MessageOf([] { StringMapperComWrapper w(nullptr); }), "NULL StringMapper object found. (0)");
  EXPECT_EQ(MessageOf([&] { StringMapperComWrapper w(&notAMap); }), "Unable to get IZovStringBuilder interface. (0)");
  EXPECT_EQ(notAMap.refs, 1u);
}

TEST_F(StringMapServer, WrapperHoldsOneReference) {
  ComPtr<IUnknown> object = NewMap({{"a", "b"}});
  {
    auto mapper = std::make_unique<StringMapperComWrapper>(object.Get());
    object.Reset();
    EXPECT_EQ(live_(), 1);  // kept alive by the wrapper alone
    std::string d;
    EXPECT_TRUE(mapper->Lookup("a", d));
  }
  EXPECT_EQ(live_(), 0);
}

// A string-map object that fails every call with error info, or answers
// LookupAll with something other than an array.
class OddMap : public TestObject<IZovStringBuilder> {
 public:
  explicit OddMap(bool fail) : TestObject(IID_IZovStringBuilder), fail_(fail) {}
  HRESULT STDMETHODCALLTYPE Add(BSTR, BSTR) override { return Fail(); }
  HRESULT STDMETHODCALLTYPE Lookup(BSTR, BSTR* d) override {
    *d = nullptr;
    return Fail();
  }
  HRESULT STDMETHODCALLTYPE LookupAll(BSTR, VARIANT* v) override {
    VariantInit(v);
    if (fail_) return Fail();
    // Three values in an array of BSTRs with lower bound 1.
    SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 1, 3);
    const char* texts[] = {"x", "y", "z"};
    for (LONG i = 1; i <= 3; ++i) SafeArrayPutElement(a, &i, Bstr(texts[i - 1]).Get());
    v->vt = VT_ARRAY | VT_BSTR;
    v->parray = a;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clear() override { return Fail(); }
  HRESULT STDMETHODCALLTYPE GetAll(VARIANT* k, VARIANT* v) override {
    VariantInit(k);
    VariantInit(v);
    return Fail();  // when not failing: no arrays at all
  }

 private:
  HRESULT Fail() { return fail_ ? SetComErrorInfoText(u"Odd.Map", "map is broken", 0) : S_OK; }
  bool fail_;
};

TEST(StringMapperComWrapper, FailuresOfTheObject) {
  OddMap broken(true);
  StringMapperComWrapper mapper(&broken);
  std::string d;
  EXPECT_EQ(MessageOf([&] { mapper.Lookup("a", d); }), "map is broken (0)");
  EXPECT_EQ(MessageOf([&] { mapper.AddPair("a", "b"); }), "map is broken (0)");
  EXPECT_EQ(MessageOf([&] { mapper.Clear(); }), "map is broken (0)");
  EXPECT_EQ(MessageOf([&] { mapper.Count(); }), "map is broken (0)");
  std::vector<std::string> all = {"old"};
  EXPECT_EQ(mapper.LookupAll("a", all), static_cast<HRESULT>(0x80040000));  // no exception
  EXPECT_TRUE(all.empty());

  OddMap odd(false);
  StringMapperComWrapper oddMapper(&odd);
  EXPECT_EQ(oddMapper.LookupAll("a", all), S_OK);
  EXPECT_EQ(all, (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(oddMapper.Count(), 0u);  // no key array
}

// A state reads values through the builder's mappers.
class MappedState : public HierarchyDataBuilderStateStringMapMapper {
 public:
  using HierarchyDataBuilderStateStringMapMapper::HierarchyDataBuilderStateStringMapMapper;
};

TEST_F(StringMapServer, MappedValues) {
  MultiMapperMixin mixin;
  ComPtr<IUnknown> grades = NewMap({{"001", "1"}, {"002", "2"}});
  mixin.SetMapper("FuelGradeID", std::make_unique<StringMapperComWrapper>(grades.Get()));
  MappedState state(&mixin);
  state.AddValue("FuelGradeID", "002");
  state.AddValue("TankID", "T9");
  state.AddValue("ServiceLevelCode", "S");

  EXPECT_EQ(state.GetMappedValue("FuelGradeID"), "2");
  EXPECT_EQ(state.GetMappedValue("TankID"), "T9");  // no mapper: the raw value
  EXPECT_EQ(state.GetMappedValue("FuelGradeID", "001"), "1");
  EXPECT_EQ(state.GetMappedValue("FuelGradeID", "009"), "");  // mapper without a pair
  EXPECT_EQ(state.GetMappedValue("Missing"), "");

  MappedState withoutBuilder(nullptr);
  withoutBuilder.AddValue("FuelGradeID", "002");
  EXPECT_EQ(withoutBuilder.GetMapper("FuelGradeID"), nullptr);
  EXPECT_EQ(withoutBuilder.GetMappedValue("FuelGradeID"), "002");
}

}  // namespace
}  // namespace zov
