// The message exception of builders and readers.
#include "ledgrin/base/message_exception.h"

namespace zov {

const char* MessageException::what() const noexcept {
  return message_.empty() ? "No exception message specified." : message_.c_str();
}

}  // namespace zov
