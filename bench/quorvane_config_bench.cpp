// Quorvane's configuration and log:
//   - 10,000 saves and loads of a site's 28-key settings file (the two
//     passwords enciphered) through the application's writer and reader,
//     against writing the same 28 key=value lines with std::ofstream and
//     reading them back with std::ifstream into a table. Aim: at most 2x.
//   - 100,000 lines through the log-and-screen sink against the
//     lock-append-close loop of bench/log_bench. Aim: at most 1.5x.
//   - GetRules for a rule file of 1,000 rules, read through the registered
//     DOM class, against reading the same elements with libxml2 directly
//     from its own parsed tree. Aim: at most 3x.
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_summary.h"
#include "bench/lock_append_close.h"
#include "platform/com/com.h"
#include "quorvane/engine/message_sinks.h"
#include "quorvane/engine/quorvane_app.h"
#include "quorvane/engine/transfer_rules.h"

namespace {

using zov::bench::PrintRatio;
using zov::bench::SummaryReporter;
using namespace zov::quorvane;

constexpr int kFileRounds = 10000;
constexpr int kLines = 100000;
constexpr int kRules = 1000;

// The run's folder, its lock folder and a registry holding the DOM class.
const std::string& Folder() {
  static std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "zovbench-XXXXXX").string();
    mkdtemp(pattern.data());
    setenv("ZOV_LOCK_DIR", (pattern + "/locks").c_str(), 1);
    setenv("ZOV_REGISTRY", (pattern + "/registry.db").c_str(), 1);
    void* library = dlopen(ZOV_XML_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto reg = library ? reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer")) : nullptr;
    if (!reg || reg() != S_OK) std::fprintf(stderr, "The DOM class could not be registered.\n");
    return pattern + "/";
  }();
  return folder;
}

// ---- Settings files ---------------------------------------------------------------

void FillSettings(CQuorvaneApp& app) {
  SiteSettings& s = app.settings();
  s.destinationPath = "/srv/synch/dest/";
  s.pollerPath = "/srv/poller/";
  s.site = 12;
  s.destinationUserName = "synch012";
  s.destinationPassword = "s3cret-pass";
  s.rasEntry = "Office";
  s.rasUserName = "dialer";
  s.rasPassword = "dial-pass";
}

void BM_SettingsSaveLoad(benchmark::State& state) {
  CQuorvaneApp app(Folder());
  FillSettings(app);
  const std::string path = Folder() + "QUORVANE.012";
  for (auto _ : state) {
    for (int i = 0; i < kFileRounds; ++i) {
      app.SaveSettingsFile(path);
      CQuorvaneApp back(Folder());
      back.LoadSettingsFile(path);
      benchmark::DoNotOptimize(back.settings().rasPassword);
    }
  }
  state.SetItemsProcessed(state.iterations() * kFileRounds);
}
BENCHMARK(BM_SettingsSaveLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StreamSaveLoad(benchmark::State& state) {
  // The same 28 lines, as the writer makes them.
  CQuorvaneApp app(Folder());
  FillSettings(app);
  app.SaveSettingsFile(Folder() + "lines.dat");
  std::vector<std::pair<std::string, std::string>> lines;
  std::ifstream source(Folder() + "lines.dat", std::ios::binary);
  for (std::string line; std::getline(source, line);) {
    line.pop_back();  // CR
    const size_t equals = line.find('=');
    lines.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  const std::string path = Folder() + "stream.dat";
  for (auto _ : state) {
    for (int i = 0; i < kFileRounds; ++i) {
      {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const auto& [key, value] : lines) out << key << '=' << value << "\r\n";
      }
      std::map<std::string, std::string> table;
      std::ifstream in(path, std::ios::binary);
      for (std::string line; std::getline(in, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
          table[line.substr(0, equals)] = line.substr(equals + 1, line.size() - equals - 2);
      }
      benchmark::DoNotOptimize(table);
    }
  }
  state.SetItemsProcessed(state.iterations() * kFileRounds);
}
BENCHMARK(BM_StreamSaveLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- The log ------------------------------------------------------------------------

std::string FreshLog(const char* name) {
  const std::string path = Folder() + name;
  std::filesystem::remove(path);
  return path;
}

void BM_LogScreenSink(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    ScreenMessagePipe pipe;
    LogScreenMessage sink(0, 0.5, &pipe);
    sink.SetSite(12);
    sink.SetFile(FreshLog("SYNCH.LOG"));
    state.ResumeTiming();
    for (int i = 0; i < kLines; ++i) WriteMessage(sink, "Transferred file POLL%d.DAT to the server", i);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_LogScreenSink)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LockAppendClose(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = FreshLog("raw.log");
    state.ResumeTiming();
    zov::bench::LockAppendCloseLines(path, kLines, "12");
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_LockAppendClose)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- The rule file ------------------------------------------------------------------

void WriteRuleFile() {
  static const char* const kTransfers[] = {"NEVER", "IMPORT", "PURGE", "NEVEROVERWRITE", "ALWAYS"};
  std::ofstream out(Folder() + "Quorvane.xml");
  out << "<?xml version=\"1.0\"?>\n<POLLERS>\n<POLLER><NAME>POLL03</NAME><FILE><NAME>X</NAME></FILE></POLLER>\n"
      << "<POLLER><NAME>POLL07</NAME><ADDDESTBASEPATH>Sites\\###</ADDDESTBASEPATH>\n";
  for (int i = 0; i < kRules; ++i) {
    out << "<FILE><NAME>F" << i << ".###</NAME><PATH>DATA\\SUB" << i % 10 << "\\</PATH><TRANSFER>" << kTransfers[i % 5]
        << "</TRANSFER>";
    if (i % 5 == 1)
      out << "<EXISTING>OVERWRITE</EXISTING><SOURCEREQUIRED>" << (i % 2 ? "TRUE" : "FALSE") << "</SOURCEREQUIRED>";
    out << "</FILE>\n";
  }
  out << "</POLLER>\n</POLLERS>\n";
}

void BM_GetRules(benchmark::State& state) {
  WriteRuleFile();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  TransferRules rules;
  rules.SetProgramFolder(Folder());
  rules.SetSite(12);
  rules.SetPollerKind(7);
  if (!rules.Load()) state.SkipWithError("the rule file did not load");
  FileInfoList list;
  for (auto _ : state) {
    rules.GetExcludedRules('/', &list);
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["rules"] = static_cast<double>(list.size());
}
BENCHMARK(BM_GetRules)->Unit(benchmark::kMicrosecond);

// The same walk over libxml2's own tree: the kind's POLLER by its NAME, each
// FILE's five fields, the site in the name, the separator in the path.
std::string Content(xmlNode* node) {
  if (!node) return {};
  xmlChar* text = xmlNodeGetContent(node);
  std::string out = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return out;
}

xmlNode* Child(xmlNode* node, const char* name) {
  for (xmlNode* c = node->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0) return c;
  return nullptr;
}

void BM_Libxml2Rules(benchmark::State& state) {
  WriteRuleFile();
  xmlDoc* doc = xmlReadFile((Folder() + "Quorvane.xml").c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  FileInfoList list;
  for (auto _ : state) {
    list.clear();
    xmlNode* poller = nullptr;
    for (xmlNode* p = xmlDocGetRootElement(doc)->children; p && !poller; p = p->next)
      if (p->type == XML_ELEMENT_NODE && Content(Child(p, "NAME")) == "POLL07") poller = p;
    int mode = 1;
    for (xmlNode* file = poller ? poller->children : nullptr; file; file = file->next) {
      if (file->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(file->name), "FILE") != 0)
        continue;
      FileInfo rule;
      rule.name = Content(Child(file, "NAME"));
      if (rule.name.empty()) continue;
      if (const size_t at = rule.name.find(".###"); at != std::string::npos) rule.name.replace(at, 4, ".012");
      rule.directory = Content(Child(file, "PATH"));
      for (char& c : rule.directory)
        if (c == '\\') c = '/';
      const std::string transfer = Content(Child(file, "TRANSFER"));
      if (transfer == "IMPORT" && Content(Child(file, "EXISTING")) == "OVERWRITE") mode = 0;
      benchmark::DoNotOptimize(Content(Child(file, "SOURCEREQUIRED")));
      rule.mode = mode;
      if (transfer == "NEVER" || transfer == "IMPORT") list.push_back(std::move(rule));
    }
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["rules"] = static_cast<double>(list.size());
  xmlFreeDoc(doc);
}
BENCHMARK(BM_Libxml2Rules)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Folder();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  PrintRatio(t, "Settings file save and load / stream write and read, 10,000 times", "BM_SettingsSaveLoad/iterations:3",
             "BM_StreamSaveLoad/iterations:3", "aim: at most 2x");
  PrintRatio(t, "Log-and-screen sink / lock-append-close, 100,000 lines", "BM_LogScreenSink/iterations:3",
             "BM_LockAppendClose/iterations:3", "aim: at most 1.5x");
  PrintRatio(t, "GetRules / libxml2, 1,000 rules", "BM_GetRules", "BM_Libxml2Rules", "aim: at most 3x");
  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
  benchmark::Shutdown();
  return 0;
}
