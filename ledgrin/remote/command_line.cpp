// Command lines: splitting, finding the program, starting it.
#include "ledgrin/remote/command_line.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace zov {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The program name: quotes group and are dropped, nothing else is special.
size_t SplitProgramName(std::string_view line, size_t at, std::string* name) {
  bool quoted = false;
  for (; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '"') {
      quoted = !quoted;
    } else if (IsBlank(c) && !quoted) {
      break;
    } else {
      *name += c;
    }
  }
  return at;
}

// One further argument by the backslash and quote rules.
size_t SplitArgument(std::string_view line, size_t at, std::string* argument) {
  bool quoted = false;
  while (at < line.size()) {
    const char c = line[at];
    if (IsBlank(c) && !quoted) break;
    if (c == '\\') {
      size_t count = 0;
      while (at < line.size() && line[at] == '\\') ++count, ++at;
      if (at < line.size() && line[at] == '"') {
        argument->append(count / 2, '\\');
        if (count % 2) {
          *argument += '"';
          ++at;
        }
      } else {
        argument->append(count, '\\');
      }
      continue;
    }
    if (c == '"') {
      if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
        *argument += '"';
        at += 2;
        continue;
      }
      quoted = !quoted;
      ++at;
      continue;
    }
    *argument += c;
    ++at;
  }
  return at;
}

bool IsExecutableFile(const std::string& path, int* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *error = errno;
    return false;
  }
  if (!S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) {
    *error = EACCES;
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  if (at == line.size()) return arguments;
  std::string name;
  at = SplitProgramName(line, at, &name);
  arguments.push_back(std::move(name));
  for (;;) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size()) break;
    std::string argument;
    at = SplitArgument(line, at, &argument);
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::string FindProgram(const std::string& name, int* error) {
  *error = 0;
  if (name.empty()) {
    *error = ENOENT;
    return {};
  }
  if (name.find('/') != std::string::npos) {
    // Relative to this process's folder, not the child's, as a start in
    // another folder would otherwise find a different program.
    std::error_code ec;
    const std::string path = std::filesystem::absolute(name, ec).string();
    if (ec) {
      *error = ec.value();
      return {};
    }
    return IsExecutableFile(path, error) ? path : std::string();
  }
  const char* pathVariable = getenv("PATH");
  const std::string folders = pathVariable ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
  int firstError = ENOENT;
  size_t start = 0;
  for (;;) {
    const size_t end = folders.find(':', start);
    std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (folder.empty()) folder = ".";
    int found = 0;
    const std::string candidate = folder + "/" + name;
    if (IsExecutableFile(candidate, &found)) return std::filesystem::absolute(candidate).string();
    if (found == EACCES) firstError = EACCES;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  *error = firstError;
  return {};
}

int StartCommandLine(std::string_view line, const std::string& folder, pid_t* pid) {
  const std::vector<std::string> arguments = SplitCommandLine(line);
  if (arguments.empty()) return EINVAL;
  int error = 0;
  const std::string program = FindProgram(arguments[0], &error);
  if (program.empty()) return error;
  ipc::ChildSetup setup;
  setup.folder = folder;
  return ipc::StartProgram(program, arguments, setup, pid);
}

}  // namespace zov
