// MessageException: how builders, readers and the string mappers report a
// failure inside them. It carries a message and an error code (a program
// error code, or 0 for none); the builders' boundary (GuardBuilder in
// error_boundary.h) reports the message with its code, or with 8213 when the
// code is 0.
//
//   throw MessageException("Sequence number for date does not exist.", kErrSequenceForDate);
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace zov {

class MessageException : public std::exception {
 public:
  explicit MessageException(std::string message, int code = 0) : message_(std::move(message)), code_(code) {}

  // The message, or "No exception message specified." when it is empty.
  const char* what() const noexcept override;
  const std::string& message() const { return message_; }
  int code() const { return code_; }

 private:
  std::string message_;
  int code_;
};

}  // namespace zov
