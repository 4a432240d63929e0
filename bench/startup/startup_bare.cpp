// The baseline of bench/startup/run: a bare Qt program that shows an empty
// window of the given size and, once shown, goes through the same hook the
// programs use (BRQ_SCREENSHOT: grab, PNG, end; BRQ_BENCH: stamp the first
// paint, end).
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "template/screenshot.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3 || (qEnvironmentVariable("BRQ_SCREENSHOT").isEmpty() && !qEnvironmentVariableIsSet("BRQ_BENCH"))) {
    std::fprintf(stderr, "usage: BRQ_SCREENSHOT=OUT.png|BRQ_BENCH=STAMPS startup_bare WIDTH HEIGHT\n");
    return 2;
  }
  QWidget window;
  window.resize(std::atoi(argv[1]), std::atoi(argv[2]));
  window.show();
  // Like a program's window: the hook runs once the window is up and the
  // event loop is running.
  QTimer::singleShot(0, &window, [&window] { brq::SaveScreenshotWhenAsked(&window); });
  return app.exec();
}
