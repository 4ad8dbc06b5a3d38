// Storing a message's received files into a folder.
#include "ledgrin/remote/attachment_store.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "ledgrin/base/path_helpers.h"

namespace zov {

namespace {

size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::string LocalFolder(std::string_view stored) {
  std::string folder = ToLocalPath(stored);
  if (folder.empty() || EndsWithSeparator(folder)) return folder;
  const bool backslashesOnly = folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
  return folder + (backslashesOnly ? '\\' : '/');
}

std::optional<std::string> StoredAttachmentName(std::string_view savedPath) {
  const size_t separator = LastSeparator(savedPath);
  if (separator == std::string_view::npos) return std::nullopt;
  const std::string_view name = savedPath.substr(separator + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  for (char c : name)
    if (IsControl(static_cast<unsigned char>(c))) return std::nullopt;
  return std::string(name);
}

std::string PrintableName(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (IsControl(static_cast<unsigned char>(c))) c = '?';
  return out;
}

bool MessageStore::StoreFile(const std::string& savedPath, std::string* target, std::string* error) {
  const std::optional<std::string> name = StoredAttachmentName(savedPath);
  if (!name) {
    *error = "the name is refused";
    return false;
  }
  const std::optional<std::string> free = UniqueFileName(folder_ + *name);
  if (!free) {
    *error = "no free name";
    return false;
  }
  *target = *free;
  std::error_code ec;
  std::filesystem::copy_file(savedPath, *target, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    *error = ec.message();
    std::error_code ignored;
    std::filesystem::remove(*target, ignored);  // what a failed copy left
    return false;
  }
  stored_.push_back(*target);
  return true;
}

void MessageStore::Abandon() {
  for (const std::string& file : stored_) unlink(file.c_str());
  stored_.clear();
}

void RemoveSavedAttachments(const std::vector<std::string>& pieces) {
  for (const std::string& piece : pieces)
    if (LastSeparator(piece) != std::string::npos) unlink(piece.c_str());
}

}  // namespace zov
