// zovscript FILE [ARG...]: runs an automation script ("-" reads standard
// input). Exit code 0 on success, 1 for an unhandled runtime error, 2 for a
// syntax error or a script that cannot be read. ZOV_REGISTRY names the
// registry that CreateObject reads; ZOVSCRIPT_NOW, when set, is the date and
// time that Now, Date and Time give.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "tools/zovscript/script_error.h"
#include "tools/zovscript/run_script.h"

// Under AddressSanitizer only: the servers a script uses are loaded with
// dlopen, and the sanitizer's guess at where such a module's thread-local
// block begins reads a size from the heap bytes before it; at some heap
// layouts that is garbage, and the leak check at exit crashes scanning it.
// The blocks are left untracked: their objects are gone before that check.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: zovscript FILE [ARG...]   (FILE - reads standard input)\n"
                 "  ZOV_REGISTRY   the registry file CreateObject reads\n"
                 "  ZOVSCRIPT_NOW  a fixed \"M/D/YYYY h:mm:ss AM\" for Now, Date and Time\n";
    return zovscript::kExitSyntaxError;
  }
  std::string path = argv[1];
  std::string text;
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::cerr << "zovscript: cannot open " << path << "\n";
      return zovscript::kExitSyntaxError;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // UTF-8 byte order mark
  std::vector<std::string> args(argv + 2, argv + argc);

  HRESULT hr = CoInitialize(nullptr);
  if (FAILED(hr)) {
    std::cerr << "zovscript: CoInitialize failed (" << zovscript::HexCode(hr) << ")\n";
    return zovscript::kExitRuntimeError;
  }
  int code = zovscript::RunScript(text, path == "-" ? "stdin" : path, args, std::cout, std::cerr);
  CoUninitialize();
  return code;
}
