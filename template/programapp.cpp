#include "template/programapp.h"

#include <QThreadPool>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "platform/fonts.h"
#include "platform/session.h"
#include "platform/runerror.h"
#include "platform/workstation.h"
#include "sub/globals.h"
#include "sub/messages.h"
#include "sub/states.h"
#include "template/screenshot.h"

namespace brq {

namespace {

void ReportUnhandled(int number, const QString& where) {
  if (ProgramLeaving) return;  // nothing more to tell: the program is ending
  try {
    RaiseError(number);
    ReportRuntimeError(QStringLiteral("Händelsen för '") + where + QStringLiteral("' kan EJ utföras!"));
  } catch (...) {
    // The report itself failed: there is nobody left to tell.
  }
}

}  // namespace

bool RunHandlerGuarded(const std::function<bool()>& deliver, const QString& where) {
  try {
    return deliver();
  } catch (const std::bad_alloc&) {
    ReportUnhandled(ErrOutOfMemory, where);
  } catch (const std::exception&) {
    ReportUnhandled(ErrInternal, where);
  } catch (...) {
    ReportUnhandled(ErrInternal, where);
  }
  return false;
}

namespace {

// What has to be in place before the application object is made: a
// display to draw on (without one the toolkit would end the program with
// its own text; the program says why in one line instead) and the font
// configuration (platform/fonts.h).
int& BeforeApplication(int& argc, char** argv) {
  const QString missing = MissingDisplayMessage(argc, argv);
  if (!missing.isEmpty()) {
    std::fprintf(stderr, "%s\n", missing.toLocal8Bit().constData());
    std::exit(1);
  }
  LoadFontConfiguration(argc > 0 ? argv[0] : nullptr);
  return argc;
}

}  // namespace

ProgramApplication::ProgramApplication(int& argc, char** argv) : QApplication(BeforeApplication(argc, argv), argv) {
  // Qt splits a tall gradient or texture fill (the Fusion scroll bar of a
  // text panel, at every paint) over its global thread pool, one thread per
  // core: starting and waking those threads costs a program more than the
  // fill itself, most of all on a busy machine. One worker is enough.
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  ApplyWorkstationName();
  StampFromTheStartWhenAsked();
}

bool ProgramApplication::notify(QObject* receiver, QEvent* event) {
  return RunHandlerGuarded([&] { return QApplication::notify(receiver, event); },
                           receiver && !receiver->objectName().isEmpty()
                               ? receiver->objectName()
                               : QString::fromLatin1(receiver ? receiver->metaObject()->className() : "?"));
}

}  // namespace brq
