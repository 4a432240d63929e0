#include "template/screenshot.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QFontInfo>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "platform/seams.h"
#include "platform/textio.h"
#include "sub/records.h"
#include "sub/runtime.h"

namespace brq {

namespace {

void EndProgram(int code) {
  CloseAllChannels();
  UnloadAllowed = 1;
  ProgramLeaving = 1;
  TextClose(0);
  std::fflush(nullptr);
  TheProcessEnd().End(code);
}

// One line "<what> <pid> <CLOCK_MONOTONIC ns>" appended to the file that
// `variable` names (BRQ_BENCH).
void Stamp(const char* what, const char* variable = "BRQ_BENCH") {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const QByteArray path = qgetenv(variable);
  const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char line[96];
  const int n = std::snprintf(line, sizeof line, "%s %d %lld\n", what, static_cast<int>(::getpid()),
                              static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
  if (n > 0) (void)!::write(fd, line, static_cast<size_t>(n));
  ::close(fd);
}

// The benchmark hook (bench/handover): the first full paint of the window
// after its start-up is stamped; then the first button named in
// BRQ_BENCH_PRESS (object names separated by commas) is pressed, the rest
// left for the next program; with nothing left to press the program ends.
class BenchHook : public QObject {
 public:
  explicit BenchHook(QWidget* window) : QObject(window), window_(window) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || event->type() != QEvent::UpdateRequest || painting_) return false;
    painting_ = true;
    QCoreApplication::sendEvent(window_, event);  // the paint and its flush
    painting_ = false;
    window_->removeEventFilter(this);
    Stamp("paint");
    QTimer::singleShot(0, this, [this] { Next(); });
    return true;
  }

 private:
  void Next() {
    QList<QByteArray> names = qgetenv("BRQ_BENCH_PRESS").split(',');
    names.removeAll(QByteArray());
    if (names.isEmpty()) EndProgram(0);
    const QByteArray name = names.takeFirst();
    qputenv("BRQ_BENCH_PRESS", names.join(','));
    auto* button = window_->findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (!button) {
      std::fprintf(stderr, "bench: no button %s\n", name.constData());
      EndProgram(1);
    }
    Stamp("press");
    button->click();
  }

  QWidget* window_;
  bool painting_ = false;
};

// The faces the window's texts are drawn with: one line "<family asked
// for><TAB><family drawn with>" for each font of the window and its controls
// (hidden ones too), sorted.
QString FacesOf(QWidget* window) {
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.prepend(window);
  QStringList lines;
  for (const QWidget* w : widgets) {
    const QFont& font = w->font();
    const QString line = font.family() + QLatin1Char('\t') + QFontInfo(font).family();
    if (!lines.contains(line)) lines.append(line);
  }
  lines.sort();
  return lines.join(QLatin1Char('\n'));
}

// The hook of bench/serverwait (StampFromTheStartWhenAsked).
class WaitBenchHook : public QObject, public BoxAnswerer {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        watched->objectName() == QLatin1String("MASTER")) {
      Stamp("first", "BRQ_BENCH_WAIT");
      QCoreApplication::instance()->removeEventFilter(this);
    }
    return false;
  }
  QString Answer(QWidget*, const BoxSeen&) override {
    Stamp("box", "BRQ_BENCH_WAIT");
    return QStringLiteral("CmdExit");
  }
};

}  // namespace

void StampFromTheStartWhenAsked() {
  if (!qEnvironmentVariableIsSet("BRQ_BENCH_WAIT")) return;
  static WaitBenchHook hook;
  QCoreApplication::instance()->installEventFilter(&hook);
  SetBoxAnswerer(&hook);
}

void SaveScreenshotWhenAsked(QWidget* window) {
  if (!window) return;
  if (qEnvironmentVariableIsSet("BRQ_BENCH")) {
    window->installEventFilter(new BenchHook(window));
    window->update();
    return;
  }
  const QString path = qEnvironmentVariable("BRQ_SCREENSHOT");
  if (path.isEmpty()) return;
  QCoreApplication::processEvents();
  QImage image = window->grab().toImage();
  image.setText(QStringLiteral("Faces"), FacesOf(window));
  const bool saved = image.save(path, "PNG");
  if (!saved) std::fprintf(stderr, "screenshot: %s could not be written\n", qPrintable(path));
  EndProgram(saved ? 0 : 1);
}

}  // namespace brq
