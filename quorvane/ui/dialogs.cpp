// The dialogs: their controls, their data exchange and their checks.
#include "quorvane/ui/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

#include "quorvane/engine/app_commands.h"
#include "quorvane/engine/poller_kinds.h"
#include "quorvane/engine/poller_setup.h"
#include "quorvane/engine/string_table.h"
#include "quorvane/ui/main_frame.h"

namespace zov::quorvane {

namespace {

constexpr char kCopyright[] = "Copyright (C) 2026 the makers of Quorvane. All rights reserved.";

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

QString ControlName(int id) { return QStringLiteral("control%1").arg(id); }

template <class Widget>
Widget* Named(Widget* widget, int id) {
  widget->setObjectName(ControlName(id));
  return widget;
}

// A combo box whose list is kept sorted, as the dialogs' lists are; the text
// typed or set stays when the list is filled.
void FillSorted(QComboBox* box, QStringList items) {
  const QString text = box->currentText();
  items.sort();
  box->addItems(items);
  box->setEditText(text);
}

QComboBox* EditableCombo() {
  auto* box = new QComboBox;
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::InsertAlphabetically);
  box->setMaxVisibleItems(12);
  return box;
}

// Reads the edit as a whole number in the range; otherwise shows why (kept
// in `refusal`), selects the edit and gives false.
bool ReadNumberEdit(QDialog* dialog, QLineEdit* edit, long long lowest, long long highest, long long* value,
                    QString* refusal) {
  bool ok = false;
  *value = edit->text().trimmed().toLongLong(&ok);
  if (ok && *value >= lowest && *value <= highest) return true;
  *refusal = ok ? QStringLiteral("Please enter an integer between %1 and %2.").arg(lowest).arg(highest)
                : QStringLiteral("Please enter an integer.");
  QMessageBox::warning(dialog, dialog->windowTitle(), *refusal);
  edit->setFocus();
  edit->selectAll();
  return false;
}

QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(ControlName(1));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(ControlName(2));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog] { dialog->accept(); });
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, [dialog] { dialog->reject(); });
  return buttons;
}

}  // namespace

// ---- About ---------------------------------------------------------------------

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Quorvane"));
  auto* icon = new QLabel;
  icon->setPixmap(ProgramIcon().pixmap(32, 32));
  auto* version = Named(new QLabel(VersionText()), 1001);
  auto* copyright = Named(new QLabel(QString::fromLatin1(kCopyright)), 1016);
  auto* ok = Named(new QPushButton(QStringLiteral("OK")), 1);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  auto* texts = new QVBoxLayout;
  texts->addWidget(version);
  texts->addWidget(copyright);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(icon, 0, Qt::AlignTop);
  layout->addSpacing(8);
  layout->addLayout(texts, 1);
  layout->addWidget(ok, 0, Qt::AlignTop);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString CAboutDlg::VersionText() const {
  return QString::fromUtf8(LoadStringId(kIdsProgramTitle)) + QStringLiteral(" Version ") +
         QString::fromLatin1(kProgramVersion);
}

// ---- Site ----------------------------------------------------------------------

CStationDlgOld::CStationDlgOld(short site, std::string pollerFolder, QWidget* parent)
    : QDialog(parent), site_(site), pollerFolder_(std::move(pollerFolder)) {
  setWindowTitle(QStringLiteral("Site"));
  siteBox_ = Named(EditableCombo(), 1000);
  auto* fields = new QVBoxLayout;
  fields->addWidget(new QLabel(QStringLiteral("Select site #")));
  fields->addWidget(siteBox_);
  fields->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(OkCancel(this));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CStationDlgOld::showEvent(QShowEvent* event) {
  if (!initialised_) OnInitDialog();
  QDialog::showEvent(event);
}

void CStationDlgOld::OnInitDialog() {
  if (initialised_) return;
  initialised_ = true;
  siteBox_->setEditText(QString::number(site_));
  QStringList sites;
  for (short site : EnumerateTarnsetSites(pollerFolder_)) sites << QStringLiteral("%1").arg(site, 3, 10, QLatin1Char('0'));
  FillSorted(siteBox_, sites);
}

QString CStationDlgOld::SiteText() const { return siteBox_->currentText(); }

// ---- Settings ------------------------------------------------------------------

namespace {

// The dialog's fields in the order they stand; the dial-up rows are greyed
// unless "Dial up" is checked.
enum class Kind { kEdit, kRightEdit, kPassword, kCombo, kCheck };

struct FieldRow {
  int id;
  const char* label;
  Kind kind;
  bool dialUp;
};

constexpr FieldRow kSettingsFields[] = {
    {1004, "Site:", Kind::kRightEdit, false},
    {1006, "Poller:", Kind::kCombo, false},
    {1012, "Poller folder:", Kind::kEdit, false},
    {1008, "FTP server:", Kind::kEdit, false},
    {1009, "Destination folder:", Kind::kEdit, false},
    {1010, "Login user name:", Kind::kEdit, false},
    {1011, "Login password:", Kind::kPassword, false},
    {1026, "Passive FTP", Kind::kCheck, false},
    {1028, "Secure FTP", Kind::kCheck, false},
    {1025, "Dial up", Kind::kCheck, false},
    {1017, nullptr, Kind::kCombo, true},
    {1020, "Phone number:", Kind::kEdit, true},
    {1021, "Callback number:", Kind::kEdit, true},
    {1022, "User name:", Kind::kEdit, true},
    {1023, "Password:", Kind::kPassword, true},
    {1024, "Domain:", Kind::kEdit, true},
    {1030, "Dest keep days:", Kind::kRightEdit, false},
};

constexpr int kSiteEdit = 1004, kPollerCombo = 1006, kPollerFolder = 1012, kFtpServer = 1008,
              kDestinationFolder = 1009, kLoginUser = 1010, kLoginPassword = 1011, kPassiveFtp = 1026,
              kSecureFtp = 1028, kDialUp = 1025, kDialUpCombo = 1017, kPhone = 1020, kCallback = 1021,
              kDialUpUser = 1022, kDialUpPassword = 1023, kDomain = 1024, kKeepDays = 1030, kFtpRadio = 1013,
              kIeFtpRadio = 1014, kSftpRadio = 1015, kMethodGroup = 1018;

QWidget* MakeField(const FieldRow& row) {
  switch (row.kind) {
    case Kind::kEdit:
      return Named(new QLineEdit, row.id);
    case Kind::kRightEdit: {
      auto* edit = Named(new QLineEdit, row.id);
      edit->setAlignment(Qt::AlignRight);
      return edit;
    }
    case Kind::kPassword: {
      auto* edit = Named(new QLineEdit, row.id);
      edit->setEchoMode(QLineEdit::Password);
      return edit;
    }
    case Kind::kCombo:
      return Named(EditableCombo(), row.id);
    case Kind::kCheck:
      return Named(new QCheckBox(QString::fromLatin1(row.label)), row.id);
  }
  return nullptr;
}

}  // namespace

CSettingsDlg::CSettingsDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Settings"));
  // The layouts first, so that every control is the dialog's child at once.
  auto* layout = new QHBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid, 1);
  int line = 0;
  for (const FieldRow& row : kSettingsFields) {
    QWidget* field = MakeField(row);
    if (row.kind == Kind::kCheck) {
      grid->addWidget(field, line++, 0, 1, 2);
      continue;
    }
    if (row.label) grid->addWidget(new QLabel(QString::fromLatin1(row.label)), line, 0);
    grid->addWidget(field, line++, 1);
  }
  grid->setColumnMinimumWidth(1, 260);
  // Kept for the settings they stand for, never shown: the transfer method
  // is always SFTP, and TLS is for the FTP objects only.
  auto* group = Named(new QGroupBox(QStringLiteral("Transfer Method")), kMethodGroup);
  auto* methods = new QHBoxLayout(group);
  methods->addWidget(Named(new QRadioButton(QStringLiteral("FTP")), kFtpRadio));
  methods->addWidget(Named(new QRadioButton(QStringLiteral("IE FTP")), kIeFtpRadio));
  methods->addWidget(Named(new QRadioButton(QStringLiteral("SFTP")), kSftpRadio));
  grid->addWidget(group, line++, 0, 1, 2);
  Control(kSecureFtp)->setVisible(false);

  auto* buttons = OkCancel(this);
  layout->addWidget(buttons, 0, Qt::AlignTop);
  qobject_cast<QPushButton*>(Control(1))->setDefault(true);
  QObject::connect(Check(kDialUp), &QCheckBox::clicked, this, [this] { EnableDialUpFields(); });
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* CSettingsDlg::Control(int id) const { return findChild<QWidget*>(ControlName(id)); }
QLineEdit* CSettingsDlg::Edit(int id) const { return findChild<QLineEdit*>(ControlName(id)); }
QCheckBox* CSettingsDlg::Check(int id) const { return findChild<QCheckBox*>(ControlName(id)); }
QComboBox* CSettingsDlg::Combo(int id) const { return findChild<QComboBox*>(ControlName(id)); }

void CSettingsDlg::showEvent(QShowEvent* event) {
  if (!initialised_) OnInitDialog();
  QDialog::showEvent(event);
}

void CSettingsDlg::OnInitDialog() {
  if (initialised_) return;
  initialised_ = true;
  EnableDialUpFields();
  QStringList pollers{QString::fromLatin1(kAutoDetectPollerName)};
  const PollerKindList kinds;
  for (size_t i = 0; i < kinds.GetCount(); ++i) pollers << Q(kinds.GetAt(i).displayName);
  FillSorted(Combo(kPollerCombo), pollers);
  for (int id : {kFtpRadio, kIeFtpRadio, kSftpRadio, kMethodGroup}) Control(id)->setVisible(false);
  QStringList entries;
  for (const std::string& entry : ListDialUpEntries()) entries << Q(entry);
  FillSorted(Combo(kDialUpCombo), entries);
}

void CSettingsDlg::EnableDialUpFields() {
  const bool on = Check(kDialUp)->isChecked();
  for (const FieldRow& row : kSettingsFields)
    if (row.dialUp) Control(row.id)->setEnabled(on);
}

void CSettingsDlg::SetValues(const SettingsDialogValues& v) {
  Edit(kSiteEdit)->setText(QString::number(v.site));
  Combo(kPollerCombo)->setEditText(Q(v.pollerName));
  Edit(kPollerFolder)->setText(Q(v.pollerFolder));
  Edit(kFtpServer)->setText(Q(v.ftpServer));
  Edit(kDestinationFolder)->setText(Q(v.destinationFolder));
  Edit(kLoginUser)->setText(Q(v.userName));
  Edit(kLoginPassword)->setText(Q(v.password));
  findChild<QRadioButton*>(ControlName(kSftpRadio))->setChecked(v.sftp);
  Check(kPassiveFtp)->setChecked(v.passiveFtp);
  Check(kSecureFtp)->setChecked(v.secureFtp);
  Check(kDialUp)->setChecked(v.dialUp);
  Combo(kDialUpCombo)->setEditText(Q(v.rasEntry));
  Edit(kPhone)->setText(Q(v.rasPhoneNumber));
  Edit(kCallback)->setText(Q(v.rasCallbackNumber));
  Edit(kDialUpUser)->setText(Q(v.rasUserName));
  Edit(kDialUpPassword)->setText(Q(v.rasPassword));
  Edit(kDomain)->setText(Q(v.rasDomain));
  Edit(kKeepDays)->setText(QString::number(v.destKeepDays));
  EnableDialUpFields();
}

SettingsDialogValues CSettingsDlg::Values() const {
  SettingsDialogValues v;
  v.site = static_cast<short>(Edit(kSiteEdit)->text().trimmed().toInt());
  v.pollerName = S(Combo(kPollerCombo)->currentText());
  v.pollerFolder = S(Edit(kPollerFolder)->text());
  v.ftpServer = S(Edit(kFtpServer)->text());
  v.destinationFolder = S(Edit(kDestinationFolder)->text());
  v.userName = S(Edit(kLoginUser)->text());
  v.password = S(Edit(kLoginPassword)->text());
  v.sftp = findChild<QRadioButton*>(ControlName(kSftpRadio))->isChecked();
  v.passiveFtp = Check(kPassiveFtp)->isChecked();
  v.secureFtp = Check(kSecureFtp)->isChecked();
  v.dialUp = Check(kDialUp)->isChecked();
  v.rasEntry = S(Combo(kDialUpCombo)->currentText());
  v.rasPhoneNumber = S(Edit(kPhone)->text());
  v.rasCallbackNumber = S(Edit(kCallback)->text());
  v.rasUserName = S(Edit(kDialUpUser)->text());
  v.rasPassword = S(Edit(kDialUpPassword)->text());
  v.rasDomain = S(Edit(kDomain)->text());
  v.destKeepDays = Edit(kKeepDays)->text().trimmed().toInt();
  return v;
}

bool CSettingsDlg::ReadNumber(int id, long long lowest, long long highest, long long* value) {
  return ReadNumberEdit(this, Edit(id), lowest, highest, value, &lastRefusal_);
}

void CSettingsDlg::accept() {
  long long site = 0, keepDays = 0;
  // A site is a 16-bit number that names a file, so never negative.
  if (!ReadNumber(kSiteEdit, 0, 32767, &site)) return;
  if (!ReadNumber(kKeepDays, INT32_MIN, INT32_MAX, &keepDays)) return;
  QDialog::accept();
}

// ---- Quorvane Setup -------------------------------------------------------------

namespace {
constexpr int kSingleSite = 1008, kAllSites = 1010, kSetupSite = 1009, kSetupFolder = 1011;
// The site names a file ("QUORVANE.nnn") as a 16-bit number.
constexpr long long kHighestSite = 32767;
}  // namespace

CSetupDlg::CSetupDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Quorvane Setup"));
  auto* group = new QGroupBox(QStringLiteral("Poller site setup:"));
  single_ = Named(new QRadioButton(QStringLiteral("Single site")), kSingleSite);
  all_ = Named(new QRadioButton(QStringLiteral("All sites")), kAllSites);
  auto* choices = new QVBoxLayout(group);
  choices->addWidget(single_);
  choices->addWidget(all_);
  site_ = Named(new QLineEdit, kSetupSite);
  site_->setMaximumWidth(60);
  folder_ = Named(new QLineEdit, kSetupFolder);
  folder_->setMinimumWidth(300);
  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel(QStringLiteral("Site #:")), 0, 0);
  fields->addWidget(site_, 0, 1, Qt::AlignLeft);
  fields->addWidget(new QLabel(QStringLiteral("Poller folder:")), 1, 0);
  fields->addWidget(folder_, 1, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(group);
  top->addLayout(fields, 1);
  auto* ok = Named(new QPushButton(QStringLiteral("OK")), 1);
  auto* cancel = Named(new QPushButton(QStringLiteral("Cancel")), 2);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // The keyboard's order: the choice, the site, the folder, OK, Cancel.
  setTabOrder(single_, all_);
  setTabOrder(all_, site_);
  setTabOrder(site_, folder_);
  setTabOrder(folder_, ok);
  setTabOrder(ok, cancel);
  for (QRadioButton* choice : {single_, all_})
    QObject::connect(choice, &QRadioButton::clicked, this, [this] {
      ReadControls();
      EnableSiteField();
    });
  site_->installEventFilter(this);
  SetValues(values_);
}

QWidget* CSetupDlg::Control(int id) const { return findChild<QWidget*>(ControlName(id)); }

void CSetupDlg::SetValues(const SetupDialogValues& values) {
  values_ = values;
  (values.choice == 1 ? all_ : single_)->setChecked(true);
  site_->setText(QString::number(values.site));
  folder_->setText(Q(values.pollerFolder));
  EnableSiteField();
}

void CSetupDlg::EnableSiteField() { site_->setEnabled(single_->isChecked()); }

void CSetupDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (initialised_) return;
  initialised_ = true;
  EnableSiteField();
  folder_->setFocus(Qt::OtherFocusReason);
}

bool CSetupDlg::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the site field reads it; a message box or another window taking
  // the focus is no leaving.
  if (watched == site_ && event->type() == QEvent::FocusOut && isVisible() && site_->isEnabled()) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) ReadControls();
  }
  return QDialog::eventFilter(watched, event);
}

bool CSetupDlg::ReadControls() {
  values_.choice = all_->isChecked() ? 1 : 0;
  values_.pollerFolder = S(folder_->text());
  if (!site_->isEnabled()) return true;
  long long site = 0;
  if (!ReadNumberEdit(this, site_, 0, kHighestSite, &site, &lastRefusal_)) return false;
  values_.site = static_cast<int>(site);
  return true;
}

void CSetupDlg::accept() {
  if (!ReadControls()) return;
  if (!AcceptSetupDialog(values_)) {
    folder_->setFocus();
    return;
  }
  QDialog::accept();
}

}  // namespace zov::quorvane
