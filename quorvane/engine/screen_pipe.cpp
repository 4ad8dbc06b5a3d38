// ScreenMessagePipe: a queue guarded by one mutex.
#include "quorvane/engine/screen_pipe.h"

namespace zov::quorvane {

void ScreenMessagePipe::Post(const std::string& text) {
  LineEcho echo;
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    echo = echo_;
    if (wake_) {
      queue_.push_back(text);
      wake = wake_;
    }
  }
  if (echo) echo(text);
  if (wake) wake();
}

void ScreenMessagePipe::SetReader(std::function<void()> wake) {
  std::lock_guard<std::mutex> guard(mutex_);
  wake_ = std::move(wake);
}

void ScreenMessagePipe::ClearReader() {
  std::lock_guard<std::mutex> guard(mutex_);
  wake_ = nullptr;
  queue_.clear();
}

std::vector<std::string> ScreenMessagePipe::TakeLines() {
  std::lock_guard<std::mutex> guard(mutex_);
  std::vector<std::string> lines;
  lines.swap(queue_);
  return lines;
}

void ScreenMessagePipe::SetEcho(LineEcho echo) {
  std::lock_guard<std::mutex> guard(mutex_);
  echo_ = std::move(echo);
}

void ScreenMessagePipe::Close() {
  std::lock_guard<std::mutex> guard(mutex_);
  wake_ = nullptr;
  echo_ = nullptr;
  queue_.clear();
}

}  // namespace zov::quorvane
