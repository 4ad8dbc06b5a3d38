// The screen-line pipe: lines on their way to the window's list, from any
// thread. The window reads them from the queue (it attaches a reader and is
// woken after each line); while no window reads, lines are not kept. An
// unattended run without a window has every line echoed instead.
//
//   ScreenMessagePipe pipe;
//   pipe.SetReader([&] { PostEventToWindow(); });  // called on the posting thread
//   pipe.Post("Transferring...");
//   for (const std::string& line : pipe.TakeLines()) list.Add(line);
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zov::quorvane {

// Where lines are also written, one per call (standard output in an
// unattended run without a window). Called from any thread.
using LineEcho = std::function<void(const std::string& line)>;

class ScreenMessagePipe {
 public:
  // Echoes the line, then queues it for the reader when there is one.
  void Post(const std::string& text);
  // A reader (the window's document) takes the lines; `wake` runs after each
  // queued line, on the posting thread.
  void SetReader(std::function<void()> wake);
  // The reader is gone: queued lines are dropped, and so are later ones.
  void ClearReader();
  // The queued lines, oldest first; the queue is left empty.
  std::vector<std::string> TakeLines();
  void SetEcho(LineEcho echo);
  // Ends the pipe: no reader, no echo, queued lines dropped.
  void Close();

 private:
  std::mutex mutex_;
  std::vector<std::string> queue_;
  std::function<void()> wake_;
  LineEcho echo_;
};

}  // namespace zov::quorvane
