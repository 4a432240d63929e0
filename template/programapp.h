#pragma once
// The application object of every program. An exception that a window's
// handler let through never crosses the event loop (Qt would end the process
// without a word): it is reported as a run-time error, with the report on the
// clipboard as every other, and the program goes on.
#include <QApplication>
#include <functional>

namespace brq {

class ProgramApplication : public QApplication {
 public:
  ProgramApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Runs `deliver`; an exception it throws is reported for the object named
// `where` and false is returned. What notify does for every event.
bool RunHandlerGuarded(const std::function<bool()>& deliver, const QString& where);

}  // namespace brq
