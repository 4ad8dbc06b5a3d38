// The ZOVDATA document layer against libxml2 used directly, in one run: a
// document of N sale-line records written through XMLFieldTable and the
// document helpers over the registered DOM class, turned into text, loaded
// again and read back record by record; and the same document built,
// serialised, parsed and read with libxml2's own calls. Aim: the layer at
// most 3x libxml2 at 100,000 records, and memory per record the same at
// 10,000 and 100,000 records (linear). Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "ledgrin/xmldata/xml_column_maps.h"
#include "ledgrin/xmldata/xml_document.h"

namespace {

using namespace zov;

// A registry of the run's own holding the DOM class.
class DomRegistry {
 public:
  DomRegistry() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zovbench-XXXXXX").string();
    if (mkdtemp(pattern.data())) folder_ = pattern;
    setenv("ZOV_REGISTRY", (folder_ + "/registry.db").c_str(), 1);
    void* library = dlopen(ZOV_XML_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto reg = library ? reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer")) : nullptr;
    ok_ = reg && reg() == S_OK;
  }
  ~DomRegistry() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  bool ok() const { return ok_; }

 private:
  std::string folder_;
  bool ok_ = false;
};

// Bytes of the heap in use. mallinfo2 walks (and consolidates) the heap, so
// inside the timed loop it is called with the clock stopped.
size_t HeapInUse(benchmark::State& state, bool timed) {
  if (timed) state.PauseTiming();
  const size_t bytes = mallinfo2().uordblks;
  if (timed) state.ResumeTiming();
  return bytes;
}

std::string Text(const char* format, long i) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, i);
  return buf;
}

// The values of record i, in the order of the sale-line map.
struct Record {
  std::string type, code, id, description, employee;
  SHORT packSize, department, subdepartment;
  double qty, cost, list, discount;
  LONG line;
};

Record MakeRecord(long i) {
  return {"I",
          Text("C%06ld", i),
          Text("ITEM%06ld", i),
          Text("Item number %ld", i),
          "E12",
          1,
          static_cast<SHORT>(i % 20),
          static_cast<SHORT>(i % 5),
          static_cast<double>(i % 7) + 1.5,
          2.25,
          3.75,
          0.0,
          static_cast<LONG>(i)};
}

// ---- Through the layer ------------------------------------------------------------

ComPtr<IXMLDOMDocument> WriteWithLayer(long records) {
  ComPtr<IXMLDOMDocument> doc = NewXMLDocument();
  AddXMLDeclaration(doc.Get(), true);
  ComPtr<IXMLDOMNode> root = AppendElement(doc.Get(), doc.Get(), ZovName(Zd::kZOVDATA));
  ComPtr<IXMLDOMNode> site = AppendElement(doc.Get(), root.Get(), ZovName(Zd::kSITEDATA));
  AppendLongElement(doc.Get(), site.Get(), ZovName(Zd::kSITE), 3);
  ComPtr<IXMLDOMNode> shift = AppendElement(doc.Get(), site.Get(), ZovName(Zd::kSHIFTDATA));
  AppendLongElement(doc.Get(), shift.Get(), ZovName(Zd::kSEQ), 57);
  ComPtr<IXMLDOMNode> sales = AppendShiftCollection(doc.Get(), ZovName(Zd::kSALES));
  XMLFieldTable fields(XMLMapSaleLine);
  const char* tags[] = {"TYPE", "CODE", "ID", "PACKSIZE", "DEPT", "SUBDEPT", "DESCRIPTION",
                        "QTY", "COST", "LIST", "DISCOUNT", "EMPLOYEEID", "LINE"};
  for (long i = 0; i < records; ++i) {
    const Record r = MakeRecord(i);
    const Variant values[] = {Variant::FromString(r.type),          Variant::FromString(r.code),
                              Variant::FromString(r.id),            Variant::FromShort(r.packSize),
                              Variant::FromShort(r.department),     Variant::FromShort(r.subdepartment),
                              Variant::FromString(r.description),   Variant::FromDouble(r.qty),
                              Variant::FromDouble(r.cost),          Variant::FromDouble(r.list),
                              Variant::FromDouble(r.discount),      Variant::FromString(r.employee),
                              Variant::FromLong(r.line)};
    for (size_t k = 0; k < std::size(tags); ++k) fields.SetValue(tags[k], *values[k].Get());
    ComPtr<IXMLDOMNode> item = AppendElement(doc.Get(), sales.Get(), ZovName(Zd::kLINEITEM));
    fields.AppendToNode(doc.Get(), item.Get(), kDatabaseTextHint);
  }
  return doc;
}

// Loads the text and reads every record; returns the sum of the quantities.
double ReadWithLayer(BSTR text) {
  ComPtr<IUnknown> unknown;
  if (FAILED(LoadXMLDocument(u"xml_bench", text, unknown.Put()))) return -1;
  ComPtr<IXMLDOMDocument> doc;
  unknown.As(IID_IXMLDOMDocument, &doc);
  ComPtr<IXMLDOMNode> shift = DocumentShiftDataBySite(doc.Get(), 3);
  ComPtr<IXMLDOMNode> sales = SelectChild(shift.Get(), ZovName(Zd::kSALES));
  XMLFieldTable fields(XMLMapSaleLine);
  double sum = 0;
  for (ComPtr<IXMLDOMNode> item = SelectChild(sales.Get(), ZovName(Zd::kLINEITEM)); item;
       item = NextSiblingNamed(item.Get(), ZovName(Zd::kLINEITEM))) {
    fields.LoadFromNode(item.Get());
    sum += VariantToDouble(fields.Value("QTY"));
  }
  return sum;
}

// One write and read-back through the layer; the heap the document took.
size_t LayerWriteRead(benchmark::State& state, long records, bool timed) {
  const size_t before = HeapInUse(state, timed);
  ComPtr<IXMLDOMDocument> doc = WriteWithLayer(records);
  const size_t heap = HeapInUse(state, timed) - before;
  Bstr text;
  DocumentXMLText(doc.Get(), text.Put());
  doc.Reset();
  benchmark::DoNotOptimize(ReadWithLayer(text.Get()));
  return heap;
}

// Each benchmark first runs once untimed, so that neither pays for growing
// the heap to the document's size while the other finds it grown.
void BM_LayerWriteRead(benchmark::State& state) {
  const long records = state.range(0);
  size_t heap = LayerWriteRead(state, records, false);
  for (auto _ : state) heap = LayerWriteRead(state, records, true);
  state.counters["heap_bytes_per_record"] = static_cast<double>(heap) / static_cast<double>(records);
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_LayerWriteRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- libxml2 directly --------------------------------------------------------------

void AddText(xmlNodePtr parent, const char* name, const char* text) {
  xmlNewTextChild(parent, nullptr, BAD_CAST name, BAD_CAST text);
}

std::string Number(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", value);
  return buf;
}

xmlDocPtr WriteWithLibxml2(long records) {
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "ZOVDATA");
  xmlDocSetRootElement(doc, root);
  xmlNodePtr site = xmlNewChild(root, nullptr, BAD_CAST "SITEDATA", nullptr);
  AddText(site, "SITE", "3");
  xmlNodePtr shift = xmlNewChild(site, nullptr, BAD_CAST "SHIFTDATA", nullptr);
  AddText(shift, "SEQ", "57");
  xmlNodePtr sales = xmlNewChild(shift, nullptr, BAD_CAST "SALES", nullptr);
  for (long i = 0; i < records; ++i) {
    const Record r = MakeRecord(i);
    xmlNodePtr item = xmlNewChild(sales, nullptr, BAD_CAST "LINEITEM", nullptr);
    AddText(item, "TYPE", r.type.c_str());
    AddText(item, "CODE", r.code.c_str());
    AddText(item, "ID", r.id.c_str());
    AddText(item, "PACKSIZE", Number(r.packSize).c_str());
    AddText(item, "DEPT", Number(r.department).c_str());
    if (r.subdepartment) AddText(item, "SUBDEPT", Number(r.subdepartment).c_str());
    AddText(item, "DESCRIPTION", r.description.c_str());
    AddText(item, "QTY", Number(r.qty).c_str());
    AddText(item, "COST", Number(r.cost).c_str());
    AddText(item, "LIST", Number(r.list).c_str());
    if (r.discount != 0) AddText(item, "DISCOUNT", Number(r.discount).c_str());
    AddText(item, "EMPLOYEEID", r.employee.c_str());
    AddText(item, "LINE", Number(r.line).c_str());
  }
  return doc;
}

xmlNodePtr FirstElement(xmlNodePtr node, const char* name) {
  for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0) return c;
  return nullptr;
}

double ReadWithLibxml2(const xmlChar* text, int size) {
  xmlDocPtr doc = xmlReadMemory(reinterpret_cast<const char*>(text), size, nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  if (!doc) return -1;
  xmlNodePtr sales = FirstElement(FirstElement(FirstElement(xmlDocGetRootElement(doc), "SITEDATA"), "SHIFTDATA"),
                                  "SALES");
  double sum = 0;
  for (xmlNodePtr item = sales ? sales->children : nullptr; item; item = item->next) {
    if (item->type != XML_ELEMENT_NODE || xmlStrcasecmp(item->name, BAD_CAST "LINEITEM") != 0) continue;
    for (xmlNodePtr field = item->children; field; field = field->next) {
      if (field->type != XML_ELEMENT_NODE) continue;
      xmlChar* value = xmlNodeGetContent(field);
      if (xmlStrcasecmp(field->name, BAD_CAST "QTY") == 0) sum += std::strtod(reinterpret_cast<char*>(value), nullptr);
      xmlFree(value);
    }
  }
  xmlFreeDoc(doc);
  return sum;
}

size_t Libxml2WriteRead(benchmark::State& state, long records, bool timed) {
  const size_t before = HeapInUse(state, timed);
  xmlDocPtr doc = WriteWithLibxml2(records);
  const size_t heap = HeapInUse(state, timed) - before;
  xmlChar* text = nullptr;
  int size = 0;
  xmlDocDumpMemory(doc, &text, &size);
  xmlFreeDoc(doc);
  benchmark::DoNotOptimize(ReadWithLibxml2(text, size));
  xmlFree(text);
  return heap;
}

void BM_Libxml2WriteRead(benchmark::State& state) {
  const long records = state.range(0);
  size_t heap = Libxml2WriteRead(state, records, false);
  for (auto _ : state) heap = Libxml2WriteRead(state, records, true);
  state.counters["heap_bytes_per_record"] = static_cast<double>(heap) / static_cast<double>(records);
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_Libxml2WriteRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Summary ------------------------------------------------------------------------

// Keeps the time per iteration and the counters of each benchmark.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      times[r.benchmark_name()] = r.GetAdjustedRealTime();
      auto it = r.counters.find("heap_bytes_per_record");
      if (it != r.counters.end()) heap[r.benchmark_name()] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  std::map<std::string, double> heap;
};

void PrintRatio(std::map<std::string, double>& t, const char* text, const std::string& top, const std::string& bottom,
                const char* aim) {
  if (t.count(top) && t.count(bottom) && t[bottom] > 0)
    std::printf("%s: %.2fx (%s)\n", text, t[top] / t[bottom], aim);
}

}  // namespace

int main(int argc, char** argv) {
  DomRegistry registry;
  if (!registry.ok()) {
    std::fprintf(stderr, "xml_bench: the DOM class could not be registered from %s\n", ZOV_XML_LIBRARY);
    return 1;
  }
  {
    // Both sides read back what they wrote.
    Bstr text;
    DocumentXMLText(WriteWithLayer(100).Get(), text.Put());
    xmlDocPtr doc = WriteWithLibxml2(100);
    xmlChar* raw = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &raw, &size);
    xmlFreeDoc(doc);
    const double layer = ReadWithLayer(text.Get()), direct = ReadWithLibxml2(raw, size);
    xmlFree(raw);
    if (layer != direct || layer <= 0) {
      std::fprintf(stderr, "xml_bench: the two documents read back differently (%g, %g)\n", layer, direct);
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string layer = "BM_LayerWriteRead/", raw = "BM_Libxml2WriteRead/", iters = "/iterations:3";
  PrintRatio(reporter.times, "ZOVDATA layer / libxml2, write and read 100,000 records", layer + "100000" + iters,
             raw + "100000" + iters, "aim: at most 3x");
  PrintRatio(reporter.times, "ZOVDATA layer / libxml2, write and read 10,000 records", layer + "10000" + iters,
             raw + "10000" + iters, "for information");
  PrintRatio(reporter.times, "ZOVDATA layer, 100,000 / 10,000 records", layer + "100000" + iters,
             layer + "10000" + iters, "linear: about 10x");
  PrintRatio(reporter.heap, "ZOVDATA layer heap per record, 100,000 / 10,000 records", layer + "100000" + iters,
             layer + "10000" + iters, "linear memory: about 1x");
  PrintRatio(reporter.heap, "ZOVDATA layer / libxml2 heap per record, 100,000 records", layer + "100000" + iters,
             raw + "100000" + iters, "for information");
  benchmark::Shutdown();
  return 0;
}
