#pragma once
// The runtime fixture with the work drive W: and a started main window.
#include <QStringList>

#include "platform/qcp1252.h"
#include "runtime/runtime_fixture.h"

namespace brq::test {

class WindowFixture : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    StartRuntime(QStringLiteral("2022-10-16"));
    WorkDrive = QStringLiteral("W:");
    SuppressEvents = 0;
  }
  // A text file of the given lines, CR LF ended, Windows-1252.
  void WriteLines(const QString& logical, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& l : lines) bytes += ToCp1252(l) + "\r\n";
    Write(logical, bytes);
  }
};

}  // namespace brq::test
