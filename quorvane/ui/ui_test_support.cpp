// The windows' test support.
#include "quorvane/ui/ui_test_support.h"

#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <map>

#include "quorvane/engine/engine_test_support.h"

// The leak checker of a sanitizer build: fontconfig's caches, made for the
// test program's QApplication, are never given back by the library itself.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace zov::quorvane::testing {

void EnsureApplication() {
  if (qApp) return;
  static int argc = 1;
  static char name[] = "quorvane_ui_test";
  static char* argv[] = {name, nullptr};
  // Kept for the whole program, as a program keeps its own.
  static QApplication* application = new QApplication(argc, argv);
  (void)application;
}

bool WaitUntil(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents();
  }
  return true;
}

struct ModalAnswers::Watch {
  QTimer timer;
  bool busy = false;  // an answer that handles events is not answered again
};

ModalAnswers::ModalAnswers(std::function<void(QWidget*)> other) : watch_(new Watch) {
  EnsureApplication();
  QObject::connect(&watch_->timer, &QTimer::timeout, [this, other] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || watch_->busy) return;
    watch_->busy = true;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      boxes.push_back(box->text().toStdString());
      box->done(QMessageBox::Ok);
    } else if (other) {
      other(modal);
    }
    watch_->busy = false;
  });
  watch_->timer.start(10);
}

ModalAnswers::~ModalAnswers() { delete watch_; }

namespace {

bool IsTextWidget(const QWidget* widget) {
  return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
         qobject_cast<const QComboBox*>(widget);
}

}  // namespace

::testing::AssertionResult ScreenshotLooksRight(QWidget* widget, const std::string& name) {
  const QPixmap picture = widget->grab();
  QDir().mkpath(QStringLiteral(ZOV_SCREENSHOT_DIR));
  const QString file = QStringLiteral(ZOV_SCREENSHOT_DIR "/%1.png").arg(QString::fromStdString(name));
  if (!picture.save(file)) return ::testing::AssertionFailure() << "cannot save " << file.toStdString();
  const QImage image = picture.toImage();
  if (image.size() != widget->size()) return ::testing::AssertionFailure() << name << ": grabbed the wrong size";
  // Blank: one colour, or all but a sliver of it.
  std::map<QRgb, long> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++colours[image.pixel(x, y)];
  long most = 0;
  for (const auto& [colour, count] : colours) most = std::max(most, count);
  const long all = static_cast<long>(image.width()) * image.height();
  if (colours.size() < 3 || all - most < all / 200)
    return ::testing::AssertionFailure() << name << " is blank: " << colours.size() << " colours";
  // Cut off: a visible text widget outside the window or smaller than its
  // text needs.
  const QRect window = widget->rect();
  for (QWidget* child : widget->findChildren<QWidget*>()) {
    if (!child->isVisibleTo(widget) || !IsTextWidget(child)) continue;
    const QRect place(child->mapTo(widget, QPoint(0, 0)), child->size());
    const QSize needs = child->minimumSizeHint();
    if (!window.contains(place) || child->width() < needs.width() || child->height() < needs.height())
      return ::testing::AssertionFailure() << name << ": " << child->metaObject()->className() << " \""
                                           << child->objectName().toStdString() << "\" is cut off";
  }
  return ::testing::AssertionSuccess();
}

SiteFolders::SiteFolders(int site) {
  program = dir.File("q/");
  poller = dir.File("poller/");
  data = dir.File("poller/data/");
  destination = dir.File("dest/");
  for (const std::string& folder : {program, poller, data}) mkdir(folder.c_str(), 0700);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", site);
  WriteFile(program + "QUORVANE." + digits, "Site=" + std::to_string(site) + "\r\nPollerPath=" + poller +
                                                "\r\nDestinationPath=" + destination + "\r\nDestinationFTPServer=\r\n");
  WriteFile(data + "SALES." + digits, "sales");
  WriteFile(poller + "TARNSET." + digits, data + " // the poller's data\r\n" + poller + "second\r\n");
  WriteFile(poller + "POLL02.EXE", "");
  WriteFile(program + "Quorvane.xml",
            "<POLLERS><POLLER><NAME>POLL02</NAME><ADDDESTBASEPATH>S###</ADDDESTBASEPATH></POLLER></POLLERS>");
}

}  // namespace zov::quorvane::testing
