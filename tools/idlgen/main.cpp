// zov_idlgen: reads one IDL file and writes the C++ header and source that
// describe it. Usage: zov_idlgen [-I DIR]... INPUT.idl OUTPUT.h OUTPUT.cpp
// (-I: folders where imported project IDL files are looked for; -M DEPFILE:
// writes the files read, in make's form, for the build's dependencies).
// Errors are printed as "file:line: message" and end the run with status 1;
// outputs are replaced only when their text changes, so unchanged IDL does
// not rebuild everything that includes the header.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
  std::vector<std::string> includeDirs, args;
  std::string depFile;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-I" && i + 1 < argc) {
      includeDirs.push_back(argv[++i]);
    } else if (a == "-M" && i + 1 < argc) {
      depFile = argv[++i];
    } else if (a.rfind("-I", 0) == 0 && a.size() > 2) {
      includeDirs.push_back(a.substr(2));
    } else {
      args.push_back(a);
    }
  }
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: zov_idlgen [-I DIR]... [-M DEPFILE] INPUT.idl OUTPUT.h OUTPUT.cpp\n");
    return 2;
  }
  try {
    zov::idl::File file = zov::idl::ParseFile(args[0], includeDirs);
    std::string header = zov::idl::WriteHeader(file);
    std::string source = zov::idl::WriteSource(file, FileName(args[1]));
    if (!WriteIfChanged(args[1], header)) {
      std::fprintf(stderr, "%s: cannot write the file\n", args[1].c_str());
      return 1;
    }
    if (!WriteIfChanged(args[2], source)) {
      std::fprintf(stderr, "%s: cannot write the file\n", args[2].c_str());
      return 1;
    }
    if (!depFile.empty()) {
      std::string deps = args[1] + ":";
      for (const std::string& f : file.filesRead) deps += " " + f;
      deps += "\n";
      if (!WriteIfChanged(depFile, deps)) {
        std::fprintf(stderr, "%s: cannot write the file\n", depFile.c_str());
        return 1;
      }
    }
  } catch (const zov::idl::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
