// The About, Site, Settings and Quorvane Setup dialogs on the offscreen
// platform, with the application's commands behind them and the files on
// disk.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "quorvane/engine/desktop_entries.h"
#include "quorvane/engine/engine_test_support.h"
#include "quorvane/filesystem/file_info.h"
#include "quorvane/ui/dialogs.h"
#include "quorvane/ui/ui_test_support.h"
#include "quorvane/ui/window_shell.h"

namespace zov::quorvane {
namespace {

using testing::ModalAnswers;
using testing::ReadFile;
using testing::SiteFolders;
using testing::WaitUntil;
using testing::WriteFile;

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureApplication();
    ASSERT_TRUE(testing::RegisterServers());
    setenv("ZOV_LOCK_DIR", site_.Path("locks").c_str(), 1);
  }
  QLineEdit* Edit(CSettingsDlg& dialog, int id) { return qobject_cast<QLineEdit*>(dialog.Control(id)); }
  QComboBox* Combo(CSettingsDlg& dialog, int id) { return qobject_cast<QComboBox*>(dialog.Control(id)); }
  QCheckBox* Check(CSettingsDlg& dialog, int id) { return qobject_cast<QCheckBox*>(dialog.Control(id)); }
  // A click on the box itself (its row is wider than the box and its text).
  static void Click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2)); }
  static QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
  }
  SiteFolders site_;
};

TEST_F(DialogsTest, TheAboutBox) {
  CAboutDlg about;
  about.show();
  EXPECT_EQ(about.windowTitle().toStdString(), "About Quorvane");
  EXPECT_EQ(about.findChild<QLabel*>("control1001")->text().toStdString(), "Quorvane Version 2.7.1.0");
  EXPECT_TRUE(about.findChild<QLabel*>("control1016")->text().startsWith("Copyright"));
  // No help: F1 leaves the box as it is.
  QTest::keyClick(&about, Qt::Key_F1);
  EXPECT_TRUE(about.isVisible());
  QTest::mouseClick(about.findChild<QPushButton*>("control1"), Qt::LeftButton);
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST_F(DialogsTest, TheSiteDialogOffersTheFoldersSites) {
  for (const char* name : {"TARNSET.003", "TARNSET.012", "TARNSET.ABC", "tarnset.000", "TARNSET.0042"})
    WriteFile(site_.poller + name, "");
  CStationDlgOld dialog(5, site_.poller);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Site");
  EXPECT_EQ(Items(dialog.SiteBox()), (QStringList{"003", "004", "012"}));
  EXPECT_EQ(dialog.SiteText().toStdString(), "5");
}

TEST_F(DialogsTest, ChoosingASiteLoadsItAndTheSameSiteChangesNothing) {
  WriteFile(site_.poller + "TARNSET.012", site_.data + "\r\n" + site_.poller + "second\r\n");
  CQuorvaneApp app(site_.program);
  WindowShell shell(&app);
  ASSERT_TRUE(app.InitInstance(shell, {"/SITESETUP=4"}));
  const std::string siteFour = app.settingsFilePath();
  struct Case {
    const char* typed;
    short site;
    std::string settingsFile;
  };
  const Case cases[] = {
      {"4", 4, siteFour},
      {"012", 12, site_.program + "QUORVANE.012"},
      {"12", 12, site_.program + "QUORVANE.012"},
  };
  for (const Case& c : cases) {
    ModalAnswers answers([&](QWidget* modal) {
      auto* dialog = static_cast<CStationDlgOld*>(modal);
      dialog->SiteBox()->setEditText(QString::fromLatin1(c.typed));
      dialog->accept();
    });
    shell.OnSiteNumber();
    EXPECT_EQ(app.settings().site, c.site) << c.typed;
    EXPECT_EQ(app.settingsFilePath(), c.settingsFile) << c.typed;
    EXPECT_TRUE(answers.boxes.empty()) << answers.boxes[0];
  }
  EXPECT_EQ(shell.Frame()->windowTitle().toStdString(), "Quorvane - Site 12 - [" + site_.program + "QUORVANE.012]");
  app.ExitInstance();
}

TEST_F(DialogsTest, TheSettingsRoundTripThroughTheFile) {
  CQuorvaneApp app(site_.program);
  WindowShell shell(&app);
  ASSERT_TRUE(app.InitInstance(shell, {"/SITESETUP=4"}));
  bool pictured = false;
  {
    ModalAnswers answers([&](QWidget* modal) {
      auto& dialog = *static_cast<CSettingsDlg*>(modal);
      EXPECT_EQ(dialog.windowTitle().toStdString(), "Settings");
      EXPECT_EQ(Edit(dialog, 1004)->text().toStdString(), "4");
      EXPECT_EQ(Edit(dialog, 1012)->text().toStdString(), site_.poller);
      EXPECT_EQ(Combo(dialog, 1006)->currentText().toStdString(), "Auto Detect");
      EXPECT_EQ(Items(Combo(dialog, 1006)).size(), 25);
      EXPECT_EQ(Edit(dialog, 1030)->text().toStdString(), "100");
      for (int hidden : {1013, 1014, 1015, 1018, 1028}) EXPECT_FALSE(dialog.Control(hidden)->isVisible()) << hidden;
      Edit(dialog, 1008)->setText("sftp.example.com");
      Edit(dialog, 1009)->setText("/Sites/004/");
      Edit(dialog, 1010)->setText("synch004");
      Edit(dialog, 1011)->setText("pass word");
      Edit(dialog, 1030)->setText("30");
      Combo(dialog, 1006)->setEditText("Poller 07");
      Click(Check(dialog, 1026));
      Click(Check(dialog, 1025));
      Combo(dialog, 1017)->setEditText("shop-isp");
      Edit(dialog, 1020)->setText("555 0100");
      Edit(dialog, 1023)->setText("dial secret");
      pictured = testing::ScreenshotLooksRight(&dialog, "settings_dialog");
      QTest::mouseClick(dialog.findChild<QPushButton*>("control1"), Qt::LeftButton);
    });
    shell.OnSettings();
  }
  EXPECT_TRUE(pictured);
  const std::string file = ReadFile(site_.program + "QUORVANE.004");
  for (const char* line : {"DestinationPath=/Sites/004/\r\n", "DestinationFTPServer=sftp.example.com\r\n",
                           "DestinationUserName=synch004\r\n", "PassiveFTP=FALSE\r\n", "UseRas=TRUE\r\n",
                           "RasEntry=shop-isp\r\n", "RasPhoneNumber=555 0100\r\n", "DestKeepDays=30\r\n",
                           "PollerOverride=7\r\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line << file;
  EXPECT_EQ(file.find("pass word"), std::string::npos);
  EXPECT_EQ(file.find("dial secret"), std::string::npos);
  // Loaded again from the file, the dialog shows the same.
  CQuorvaneApp again(site_.program);
  WindowShell second(&again);
  ASSERT_TRUE(again.InitInstance(second, {"/SITESETUP=4"}));
  const SettingsDialogValues v = again.GetSettingsDialogValues();
  EXPECT_EQ(v.password, "pass word");
  EXPECT_EQ(v.rasPassword, "dial secret");
  EXPECT_EQ(v.pollerName, "Poller 07");
  EXPECT_EQ(v.destKeepDays, 30);
  EXPECT_FALSE(v.passiveFtp);
  EXPECT_TRUE(v.dialUp);
  // The key pair for the new user was made.
  EXPECT_TRUE(FileExists(site_.program + "id_ecdsa.pub"));
  again.ExitInstance();
  app.ExitInstance();
}

TEST_F(DialogsTest, DialUpGreysItsListAndFiveFieldsAndKeepsTheirValues) {
  CSettingsDlg dialog;
  SettingsDialogValues values;
  values.dialUp = true;
  values.rasPhoneNumber = "555 0100";
  dialog.SetValues(values);
  dialog.show();
  const int dialUpControls[] = {1017, 1020, 1021, 1022, 1023, 1024};
  for (bool checked : {false, true}) {
    Click(Check(dialog, 1025));
    ASSERT_EQ(Check(dialog, 1025)->isChecked(), checked);
    for (int id : dialUpControls) EXPECT_EQ(dialog.Control(id)->isEnabled(), checked) << id;
    EXPECT_TRUE(dialog.Control(1008)->isEnabled());
    EXPECT_EQ(dialog.Values().rasPhoneNumber, "555 0100");
  }
}

TEST_F(DialogsTest, PollerNamesAndTheSiteFileWithoutASettingsFile) {
  struct Case {
    const char* name;
    int saved;
  };
  const Case cases[] = {{"Auto Detect", 0}, {"Poller 07", 7}, {"poller 12", 12}, {"Poller 99", 0}, {"", 0}};
  for (const Case& c : cases) {
    SiteFolders site(9);
    unlink((site.program + "QUORVANE.009").c_str());
    // Mask-mode switches only: no settings file is chosen at start.
    CQuorvaneApp app(site.program);
    WindowShell shell(&app);
    ASSERT_TRUE(app.InitInstance(shell, {"/SOURCEFILEMASK=*.DAT"}));
    ASSERT_EQ(app.settingsFilePath(), "");
    SettingsDialogValues v = app.GetSettingsDialogValues();
    v.site = 9;
    v.pollerFolder = site.poller;
    v.pollerName = c.name;
    app.ApplySettingsDialog(v);
    EXPECT_EQ(app.settingsFilePath(), site.program + "QUORVANE.009");
    const std::string file = ReadFile(site.program + "QUORVANE.009");
    EXPECT_NE(file.find("\r\nPollerOverride=" + std::to_string(c.saved) + "\r\n"), std::string::npos) << c.name;
    app.ExitInstance();
  }
}

TEST_F(DialogsTest, NumbersThatDoNotReadKeepTheDialogOpen) {
  struct Case {
    const char* site;
    const char* keepDays;
    const char* refusal;  // "" when OK closes the dialog
  };
  const Case cases[] = {
      {"", "100", "Please enter an integer."},
      {"ABC", "100", "Please enter an integer."},
      {"40000", "100", "Please enter an integer between 0 and 32767."},
      {"-3", "100", "Please enter an integer between 0 and 32767."},
      {"4", "", "Please enter an integer."},
      {"4", "1e3", "Please enter an integer."},
      {"4", "99999999999", "Please enter an integer between -2147483648 and 2147483647."},
      {" 32767 ", "-1", ""},
  };
  for (const Case& c : cases) {
    ModalAnswers answers;
    CSettingsDlg dialog;
    dialog.show();
    Edit(dialog, 1004)->setText(c.site);
    Edit(dialog, 1030)->setText(c.keepDays);
    QTest::mouseClick(dialog.findChild<QPushButton*>("control1"), Qt::LeftButton);
    EXPECT_EQ(dialog.LastRefusal().toStdString(), c.refusal) << c.site << " " << c.keepDays;
    EXPECT_EQ(dialog.isVisible(), *c.refusal != '\0') << c.site << " " << c.keepDays;
    if (*c.refusal) {
      ASSERT_TRUE(WaitUntil([&] { return answers.boxes.size() == 1; }));
      EXPECT_EQ(answers.boxes[0], c.refusal);
    } else {
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(dialog.Values().site, 32767);
      EXPECT_EQ(dialog.Values().destKeepDays, -1);
    }
  }
}

TEST_F(DialogsTest, TheDialUpListComesFromTheDialUpObject) {
  const std::string peers = site_.Path("peers");
  mkdir(peers.c_str(), 0700);
  WriteFile(peers + "/shop-isp", "user shop\n");
  WriteFile(peers + "/backup-line", "user backup\n");
  setenv("ZOV_PPPD", ZOV_DIALUP_TESTDATA "/pppd_stand_in.sh", 1);
  struct Case {
    std::string peersFolder;
    QStringList entries;
    bool error;
  };
  const Case cases[] = {
      {peers, {"backup-line", "shop-isp"}, false},
      // A phone book that cannot be read: the object's text, and no entries.
      {peers + "/shop-isp", {}, true},
  };
  for (const Case& c : cases) {
    setenv("ZOV_PPP_PEERS", c.peersFolder.c_str(), 1);
    testing::KeptSinks sinks;
    CSettingsDlg dialog;
    dialog.show();
    EXPECT_EQ(Items(Combo(dialog, 1017)), c.entries);
    EXPECT_EQ(sinks.error.lines.size(), c.error ? 1u : 0u);
  }
  unsetenv("ZOV_PPP_PEERS");
  unsetenv("ZOV_PPPD");
}

TEST_F(DialogsTest, TheSetupDialogAsksForTheFolderFirst) {
  CSetupDlg dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Quorvane Setup");
  EXPECT_EQ(QApplication::focusWidget(), dialog.Control(1011));
  // The keyboard's order among the controls.
  std::vector<std::string> order;
  QWidget* w = dialog.Control(1008);
  do {
    if (w->objectName().startsWith("control") && w->window() == &dialog) order.push_back(w->objectName().toStdString());
    w = w->nextInFocusChain();
  } while (w != dialog.Control(1008));
  EXPECT_EQ(order, (std::vector<std::string>{"control1008", "control1010", "control1009", "control1011", "control1",
                                              "control2"}));
  // The site is asked only for one site.
  auto* all = qobject_cast<QRadioButton*>(dialog.Control(1010));
  auto* single = qobject_cast<QRadioButton*>(dialog.Control(1008));
  EXPECT_TRUE(single->isChecked());
  EXPECT_TRUE(dialog.Control(1009)->isEnabled());
  QTest::mouseClick(all, Qt::LeftButton);
  EXPECT_FALSE(dialog.Control(1009)->isEnabled());
  EXPECT_EQ(dialog.Values().choice, 1);
  QTest::mouseClick(single, Qt::LeftButton);
  EXPECT_TRUE(dialog.Control(1009)->isEnabled());
  EXPECT_EQ(dialog.Values().choice, 0);
  EXPECT_TRUE(testing::ScreenshotLooksRight(&dialog, "setup_dialog"));
}

TEST_F(DialogsTest, TheSetupDialogRefusesWhatCannotServe) {
  struct Case {
    const char* site;
    const char* folder;
    const char* refusal;  // a message box
    const char* error;    // the error sink
  };
  const Case cases[] = {
      {"3", "", "", "You must specify a poller folder."},
      {"ABC", "/poller", "Please enter an integer.", ""},
      {"70000", "/poller", "Please enter an integer between 0 and 32767.", ""},
      {" 12 ", "/Poller Dir", "", ""},
  };
  for (const Case& c : cases) {
    testing::KeptSinks sinks;
    ModalAnswers answers;
    CSetupDlg dialog;
    dialog.show();
    qobject_cast<QLineEdit*>(dialog.Control(1009))->setText(c.site);
    qobject_cast<QLineEdit*>(dialog.Control(1011))->setText(c.folder);
    QTest::mouseClick(dialog.findChild<QPushButton*>("control1"), Qt::LeftButton);
    const bool refused = *c.refusal || *c.error;
    EXPECT_EQ(dialog.isVisible(), refused) << c.site;
    EXPECT_EQ(dialog.LastRefusal().toStdString(), c.refusal) << c.site;
    EXPECT_EQ(sinks.error.lines, *c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{}) << c.site;
    if (*c.refusal) {
      ASSERT_TRUE(WaitUntil([&] { return answers.boxes.size() == 1; }));
      EXPECT_EQ(answers.boxes[0], c.refusal);
    }
    if (!refused) {
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(dialog.Values().site, 12);
      EXPECT_EQ(dialog.Values().pollerFolder, c.folder);
      EXPECT_EQ(dialog.Values().choice, 0);
    }
  }
  // Leaving the site field reads it at once.
  ModalAnswers answers;
  CSetupDlg dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  auto* site = qobject_cast<QLineEdit*>(dialog.Control(1009));
  site->setFocus();
  site->setText("x1");
  QTest::keyClick(site, Qt::Key_Tab);
  ASSERT_TRUE(WaitUntil([&] { return answers.boxes.size() == 1; }));
  EXPECT_EQ(answers.boxes[0], "Please enter an integer.");
}

TEST_F(DialogsTest, TheFirstTimeSetupThroughItsDialog) {
  setenv("XDG_DATA_HOME", site_.Path("data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", site_.Path("config").c_str(), 1);
  WriteFile(site_.program + "POLL02SENDPLU.BAT", "echo send\n");
  WriteFile(site_.program + "POLL02GETSALES.BAT", "echo sales\n");
  unlink((site_.program + "QUORVANE.004").c_str());
  for (bool ok : {false, true}) {
    CQuorvaneApp app(site_.program);
    WindowShell shell(&app);
    ModalAnswers answers([&](QWidget* modal) {
      auto* dialog = static_cast<CSetupDlg*>(modal);
      qobject_cast<QLineEdit*>(dialog->Control(1009))->setText("4");
      qobject_cast<QLineEdit*>(dialog->Control(1011))->setText(QString::fromStdString(site_.poller));
      if (ok)
        QTest::mouseClick(dialog->findChild<QPushButton*>("control1"), Qt::LeftButton);
      else
        dialog->reject();
    });
    EXPECT_FALSE(app.InitInstance(shell, {"/SETUPSHORTCUTS"}));
    EXPECT_EQ(app.ExitInstance(), 0) << ok;
    EXPECT_TRUE(answers.boxes.empty()) << answers.boxes[0];
    // Cancel makes nothing.
    EXPECT_EQ(FileExists(site_.program + "QUORVANE.004"), ok);
    EXPECT_EQ(FileExists(site_.Path("data/applications/vorn/synch.desktop")), ok);
  }
  EXPECT_EQ(ReadFile(site_.program + "QUORVANE.004"), "PollerPath=" + site_.poller + "\r\nSite=4\r\n");
  EXPECT_EQ(ReadFile(site_.program + "SENDPLU.BAT"), "echo send\n");
  EXPECT_NE(ReadFile(site_.Path("data/applications/vorn/poller-02.desktop")).find("Exec=" + site_.poller + "POLL02.EXE 4\n"),
            std::string::npos);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace zov::quorvane
