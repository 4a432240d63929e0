#include "template/screenshot.h"

#include <QCoreApplication>
#include <cstdio>
#include <QPixmap>
#include <QWidget>

#include "platform/seams.h"
#include "platform/textio.h"
#include "sub/records.h"
#include "sub/runtime.h"

namespace brq {

void SaveScreenshotWhenAsked(QWidget* window) {
  const QString path = qEnvironmentVariable("BRQ_SCREENSHOT");
  if (path.isEmpty() || !window) return;
  QCoreApplication::processEvents();
  const bool saved = window->grab().save(path, "PNG");
  CloseAllChannels();
  UnloadAllowed = 1;
  ProgramLeaving = 1;
  TextClose(0);
  if (!saved) std::fprintf(stderr, "screenshot: %s could not be written\n", qPrintable(path));
  std::fflush(nullptr);
  TheProcessEnd().End(saved ? 0 : 1);
}

}  // namespace brq
