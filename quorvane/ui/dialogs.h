// The About, Site and Settings dialogs. Each is filled before it is shown
// and read after OK; the application does the rest (quorvane_app.h).
//
//   CSettingsDlg dialog(frame);
//   dialog.SetValues(app.GetSettingsDialogValues());
//   if (dialog.exec() == QDialog::Accepted) app.ApplySettingsDialog(dialog.Values());
//
// A dialog's controls are found by their numbers (Control), which are the
// object names "control<number>" of its widgets.
#pragma once

#include <QDialog>
#include <string>

#include "quorvane/engine/quorvane_app.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace zov::quorvane {

// "About Quorvane": the version and the copyright. F1 does nothing: there
// is no help file.
class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  QString VersionText() const;
};

// "Site": the site number, picked among the poller folder's TARNSET files
// (as three digits, sorted) or typed.
class CStationDlgOld : public QDialog {
 public:
  CStationDlgOld(short site, std::string pollerFolder, QWidget* parent = nullptr);
  // Puts the site into the box and lists the folder's sites; runs once, at
  // the first show.
  void OnInitDialog();
  QString SiteText() const;
  QComboBox* SiteBox() const { return siteBox_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  short site_;
  std::string pollerFolder_;
  QComboBox* siteBox_;
  bool initialised_ = false;
};

// "Settings": the current site's transfer settings. Numbers that do not read
// keep the dialog open with a message.
class CSettingsDlg : public QDialog {
 public:
  explicit CSettingsDlg(QWidget* parent = nullptr);

  void SetValues(const SettingsDialogValues& values);
  SettingsDialogValues Values() const;
  // Greys the dial-up list and the five dial-up fields unless "Dial up" is
  // checked; their values stay.
  void EnableDialUpFields();
  // The poller names and the dial-up entries ("Ledgrin.Ras"); runs once, at
  // the first show.
  void OnInitDialog();
  // The control of a number; null for one the dialog lacks.
  QWidget* Control(int id) const;
  // The message a refused OK showed last.
  const QString& LastRefusal() const { return lastRefusal_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void accept() override;

 private:
  QLineEdit* Edit(int id) const;
  QCheckBox* Check(int id) const;
  QComboBox* Combo(int id) const;
  // Reads the edit as a whole number in the range; false (with the message
  // shown and the edit selected) otherwise.
  bool ReadNumber(int id, long long lowest, long long highest, long long* value);

  bool initialised_ = false;
  QString lastRefusal_;
};

}  // namespace zov::quorvane
