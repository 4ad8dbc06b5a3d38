// Test support of the windows: one QApplication for the test program (the
// offscreen platform, which ctest sets), waiting on the event loop for a
// condition, answering the modal windows that a command opens, screenshots
// checked and saved, and a program folder with a site of its own. For
// tests.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/test_support.h"

class QWidget;

namespace zov::quorvane::testing {

// The program's QApplication, made at the first call.
void EnsureApplication();

// Handles events until `done` holds; false when `milliseconds` passed first.
bool WaitUntil(const std::function<bool()>& done, int milliseconds = 20000);

// Answers each modal window that opens while it lives: a message box is
// noted and closed with OK; any other window goes to `other` (which must
// close it), or is left alone when there is none.
class ModalAnswers {
 public:
  explicit ModalAnswers(std::function<void(QWidget*)> other = nullptr);
  ~ModalAnswers();
  ModalAnswers(const ModalAnswers&) = delete;
  ModalAnswers& operator=(const ModalAnswers&) = delete;
  // The texts of the message boxes answered so far.
  std::vector<std::string> boxes;

 private:
  struct Watch;
  Watch* watch_;
};

// Grabs the widget, saves it as screenshots/<name>.png beside the test and
// checks the picture: the widget's size, more than one colour over a fair
// part of it, and every visible label, button and box inside the window and
// at least as large as its text needs.
::testing::AssertionResult ScreenshotLooksRight(QWidget* widget, const std::string& name);

// A program folder and a poller folder with site `site`: its settings file
// (a destination folder of this machine), TARNSET.nnn, a poller program and
// a rule file, and one data file "SALES.nnn".
struct SiteFolders {
  explicit SiteFolders(int site = 4);
  std::string program;      // ends with "/"
  std::string poller;       // ends with "/"
  std::string data;         // ends with "/"
  std::string destination;  // ends with "/"
  std::string Path(const std::string& name) const { return dir.File(name); }
  zov::testing::TempDir dir;
};

}  // namespace zov::quorvane::testing
