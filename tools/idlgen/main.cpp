// zov_idlgen: reads one IDL file and writes the C++ header and source that
// describe it. Usage: zov_idlgen INPUT.idl OUTPUT.h OUTPUT.cpp
// Errors are printed as "file:line: message" and end the run with status 1;
// outputs are replaced only when their text changes, so unchanged IDL does
// not rebuild everything that includes the header.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/idlgen/idl_parser.h"
#include "tools/idlgen/idl_writer.h"

namespace {

bool WriteIfChanged(const std::string& path, const std::string& text) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream old;
      old << in.rdbuf();
      if (old.str() == text) return true;
    }
  }
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out || !(out << text) || !(out.flush())) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zov_idlgen INPUT.idl OUTPUT.h OUTPUT.cpp\n");
    return 2;
  }
  try {
    zov::idl::File file = zov::idl::ParseFile(argv[1]);
    std::string header = zov::idl::WriteHeader(file);
    std::string source = zov::idl::WriteSource(file, FileName(argv[2]));
    if (!WriteIfChanged(argv[2], header)) {
      std::fprintf(stderr, "%s: cannot write the file\n", argv[2]);
      return 1;
    }
    if (!WriteIfChanged(argv[3], source)) {
      std::fprintf(stderr, "%s: cannot write the file\n", argv[3]);
      return 1;
    }
  } catch (const zov::idl::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
