#pragma once
// A second program that holds the lock of one record until told to let go
// (brq_lockholder, lockholder_main.cpp). A test that uses it links
// brq_lock_holder, which names the program and builds it first.
#include <QProcess>
#include <QString>

#include "tests/support/processwait.h"

namespace brq::test {

class LockHolder {
 public:
  // Started on the register's logical path (as the programs name it) and
  // the key of the record it locks.
  LockHolder(const QString& logicalPath, const QString& key) {
    process_.start(QStringLiteral(BRQ_LOCKHOLDER_PATH), {logicalPath, key});
    process_.waitForStarted(kHangBoundMs);
    answer_ = QString::fromLatin1(NextLineOf(process_));
  }
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // "LOCKED" once it holds the lock, "FAILED <status>" when it could not
  // take it; "" when it ended (or hung) first.
  QString answer() const { return answer_; }
  // Lets the lock go: the program ends, and is waited for.
  void Release() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.write("\n");
    process_.closeWriteChannel();
    process_.waitForFinished(kHangBoundMs);
  }

 private:
  QProcess process_;
  QString answer_;
};

}  // namespace brq::test
