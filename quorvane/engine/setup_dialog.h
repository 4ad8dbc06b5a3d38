// The "Quorvane Setup" dialog's values and outcome, which the application
// asks its shell for (CQuorvaneApp::RunSetupDialog) and the first-time setup
// (first_time_setup.h) works from.
#pragma once

#include <string>

namespace zov::quorvane {

// The setup dialog's fields.
struct SetupDialogValues {
  int site = 1;
  std::string pollerFolder;
  int choice = 0;  // 0: one site; 1: all sites
};

// What became of the setup dialog.
enum class SetupDialogResult {
  kOk,
  kCancel,
  kNoDisplay,  // nobody can be asked
};

}  // namespace zov::quorvane
