#include "template/programapp.h"

#include <new>
#include <stdexcept>

#include "platform/runerror.h"
#include "sub/globals.h"
#include "sub/messages.h"
#include "sub/states.h"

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

ProgramApplication::ProgramApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ProgramApplication::notify(QObject* receiver, QEvent* event) {
  return RunHandlerGuarded([&] { return QApplication::notify(receiver, event); },
                           receiver && !receiver->objectName().isEmpty()
                               ? receiver->objectName()
                               : QString::fromLatin1(receiver ? receiver->metaObject()->className() : "?"));
}

}  // namespace brq
