// The display check and the lock keys, through Xlib on a connection of
// their own (Qt keeps the indicators to itself).
#include "quorvane/ui/display.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

// Last: Xlib's macros (Bool, None, Status) would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>

namespace zov::quorvane {

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// The platform Qt will use is X unless QT_QPA_PLATFORM names another.
bool UsesX() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return !platform || !*platform || std::strncmp(platform, "xcb", 3) == 0;
}

// The indicator's state on the display; false when it has no such one.
bool IndicatorOn(Display* display, const char* name) {
  Bool on = False;
  const Atom atom = XInternAtom(display, name, False);
  if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) return false;
  return on;
}

}  // namespace

bool HasDisplay() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM"); }

bool CanOpenDisplay() {
  if (!UsesX()) return true;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

LockKeys ReadLockKeys() {
  LockKeys keys;
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return keys;
  // One connection for the life of the program, opened when first asked.
  static Display* display = XOpenDisplay(nullptr);
  if (!display) return keys;
  keys.capsLock = IndicatorOn(display, "Caps Lock");
  keys.numLock = IndicatorOn(display, "Num Lock");
  return keys;
}

}  // namespace zov::quorvane
