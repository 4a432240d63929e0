#pragma once
// A program's run-time on a temporary drive tree: every seam replaced by its
// test double, the drives under a temporary directory (C: is the system
// drive), the globals as InitGlobals leaves them, and a main window.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "platform/testdoubles.h"
#include "platform/textio.h"
#include "sub/runtime.h"
#include "template/masterwindow.h"

namespace brq::test {

class TestWindow : public MasterWindow {
 public:
  TestWindow() : MasterWindow(QStringLiteral("TESTPROG"), 9000, 4500) { CmdExit->setText(QStringLiteral("ST&ÄNG")); }
  void CmdExit_Click() override { ++exitClicks; }
  int exitClicks = 0;
};

class RuntimeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(drives.isValid());
    savedDrives = qgetenv("VENK_DRIVES");
    qputenv("VENK_DRIVES", QFile::encodeName(drives.path()));
    qputenv("SystemDrive", "C:");
    QDir(drives.path()).mkpath(QStringLiteral("C/WINVENK/SYSTEM"));
    seams = std::make_unique<TestSeams>();
    window = std::make_unique<TestWindow>();
    SetProgramNameFrom(QStringLiteral("/x/TESTPROG.EXE"));
    InitGlobals();
    Link = EmptyLinkRecord();
    DiskUnits = BlankDiskUnits();
    RefreshDateTime();
  }
  void TearDown() override {
    TextClose(0);
    window.reset();
    seams.reset();
    if (savedDrives.isNull())
      qunsetenv("VENK_DRIVES");
    else
      qputenv("VENK_DRIVES", savedDrives);
  }

  QString Real(const QString& logical) { return RealPath(logical).value_or(QString()); }
  void Write(const QString& logical, const QByteArray& bytes) {
    const QString real = Real(logical);
    QDir().mkpath(QFileInfo(real).absolutePath());
    QFile f(real);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  QByteArray Read(const QString& logical) {
    QFile f(Real(logical));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  bool Exists(const QString& logical) { return QFileInfo::exists(Real(logical)); }
  // The texts of every box shown so far.
  QStringList BoxTexts() const {
    QStringList t;
    for (const BoxSeen& s : seams->boxes.seen) t << s.text;
    return t;
  }

  QTemporaryDir drives;
  QByteArray savedDrives;
  std::unique_ptr<TestSeams> seams;
  std::unique_ptr<TestWindow> window;
};

}  // namespace brq::test
