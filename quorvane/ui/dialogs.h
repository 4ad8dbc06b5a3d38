// The About, Site, Settings and Quorvane Setup dialogs. Each is filled before it is shown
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

#include "quorvane/engine/first_time_setup.h"
#include "quorvane/engine/quorvane_app.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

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

// "Quorvane Setup", the first-time setup's questions: one site (its number)
// or all, and the poller folder, where the keyboard focus is when it opens.
// The site field is enabled only for one site; a site that does not read
// is refused when the field is left and on OK; OK with no poller folder
// says "You must specify a poller folder." (error sink) and stays open.
class CSetupDlg : public QDialog {
 public:
  explicit CSetupDlg(QWidget* parent = nullptr);

  void SetValues(const SetupDialogValues& values);
  SetupDialogValues Values() const { return values_; }
  void EnableSiteField();
  QWidget* Control(int id) const;
  // The message a refused site showed last.
  const QString& LastRefusal() const { return lastRefusal_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void accept() override;

 private:
  // Reads the controls into the values; false when the site does not read.
  bool ReadControls();

  SetupDialogValues values_;
  QRadioButton* single_;
  QRadioButton* all_;
  QLineEdit* site_;
  QLineEdit* folder_;
  bool initialised_ = false;
  QString lastRefusal_;
};

}  // namespace zov::quorvane
