// The display the windows go to, and the keyboard state read from it.
//
//   if (HasDisplay() && CanOpenDisplay()) { QApplication app(argc, argv); ... }
//
// A display is there when DISPLAY or WAYLAND_DISPLAY is set, or when
// QT_QPA_PLATFORM names a platform (the offscreen platform of the tests
// counts as one). Qt ends the process when the X server it is told to use
// cannot be reached, so that is asked first. The lock keys are read from the
// X server; elsewhere (offscreen) they are off.
#pragma once

namespace zov::quorvane {

// A display is set in the environment.
bool HasDisplay();
// The display can be opened: for X (the default platform) the server
// answers; any other platform named by QT_QPA_PLATFORM is taken as it is.
bool CanOpenDisplay();

struct LockKeys {
  bool capsLock = false;
  bool numLock = false;
};
// The Caps Lock and Num Lock states of the X display the application runs
// on; both off on any other platform.
LockKeys ReadLockKeys();

}  // namespace zov::quorvane
