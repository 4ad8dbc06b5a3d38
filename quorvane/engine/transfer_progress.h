// What a transfer tells whoever shows it, and how it is asked to stop: the
// transfer dialog of the windows, or the program without them (a signal).
//
//   TransferProgress progress;
//   SynchronizeSite(&progress, ...);        // reads IsCanceled between entries
//   progress.Done(), progress.Listed();     // entries done of entries listed
//
// The counts grow as directories are listed and their entries handled; a
// reader on another thread sees them through atomics. Cancel only sets the
// flag: the entry under way finishes first.
#pragma once

#include <atomic>

namespace zov::quorvane {

class TransferProgress {
 public:
  virtual ~TransferProgress() = default;

  bool IsCanceled() const { return canceled_; }
  void Cancel() { canceled_ = true; }

  void AddListed(long entries) { listed_ += entries; }
  void AddDone(long entries = 1) { done_ += entries; }
  long Listed() const { return listed_; }
  long Done() const { return done_; }

  // Handles what waits between two entries: the window's events (its Cancel
  // button among them), a stop request.
  virtual void PumpMessages() {}

 private:
  std::atomic<bool> canceled_{false};
  std::atomic<long> listed_{0};
  std::atomic<long> done_{0};
};

}  // namespace zov::quorvane
