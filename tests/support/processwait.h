#pragma once
// The next line of a program a test started (QProcess), waited for on the
// program's output and bounded only by kHangBound (hangbound.h). Its start
// and its end: waitForStarted(kHangBoundMs), waitForFinished(kHangBoundMs).
#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>

#include "tests/support/hangbound.h"

namespace brq::test {

// The next whole line of the program's standard output, without its end
// and trimmed; what is left when the program ended first ("" when nothing).
inline QByteArray NextLineOf(QProcess& p) {
  const QDeadlineTimer hung(kHangBoundMs);
  while (!p.canReadLine() && p.state() != QProcess::NotRunning && !hung.hasExpired())
    p.waitForReadyRead(int(qMax<qint64>(1, hung.remainingTime())));
  return (p.canReadLine() ? p.readLine() : p.readAll()).trimmed();
}

}  // namespace brq::test
