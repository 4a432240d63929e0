#pragma once
// The box seam of the test drivers: every box answered as ScriptedBoxes
// answers it (its last button unless scripted), its text appended as a line
// to the file at `path`.
#include <QFile>

#include "platform/testdoubles.h"

namespace brq::test {

class LoggingBoxes : public ScriptedBoxes {
 public:
  explicit LoggingBoxes(QString path) : path_(std::move(path)) {}
  QString Answer(QWidget* box, const BoxSeen& seen) override {
    QFile f(path_);
    if (f.open(QIODevice::Append)) f.write((seen.text + QLatin1Char('\n')).toUtf8());
    return ScriptedBoxes::Answer(box, seen);
  }

 private:
  QString path_;
};

}  // namespace brq::test
