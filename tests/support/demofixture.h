#pragma once
// A program started in this process on its own demo installation, with every
// platform seam replaced by its test double; today is 2022-10-17 09:30.
// DemoTreeFixture holds the tree and the seams; DemoWindowFixture adds the
// program's window, closed before the record files. Each family's fixture
// derives from one of them and adds how its program starts.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "platform/testdoubles.h"
#include "platform/textio.h"
#include "sub/records.h"
#include "tests/support/demotree.h"

namespace brq::test {

class DemoTreeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tree.isValid());
    QString error;
    ASSERT_TRUE(MakeDemoTree(tree.path(), error)) << error.toStdString();
    seams = std::make_unique<TestSeams>();
    seams->clock.Set(QDateTime(QDate(2022, 10, 17), QTime(9, 30, 0)));
  }
  void TearDown() override {
    CloseAllChannels();
    seams.reset();
  }

  // The menu as a stand-in that only logs its start, in place of the
  // tree's own BRQMENYN (the launcher double starts nothing anyway).
  bool InstallMenu() {
    const QString menu = RealPath(QStringLiteral("P:\\VENKPRG\\BRQ\\BRQMENYN.EXE")).value_or(QString());
    QFile::remove(menu);
    return QFile::copy(BuildDir() + QStringLiteral("/bin/standin"), menu);
  }

  // Every box shown so far, for the failure messages.
  std::string BoxLog() const {
    QString log;
    for (const BoxSeen& b : seams->boxes.seen)
      log += b.box + QLatin1Char(':') + QString::number(b.kind) + QLatin1Char(':') + b.text + QLatin1Char('\n');
    return log.toStdString();
  }

  QTemporaryDir tree;
  std::unique_ptr<TestSeams> seams;
};

template <class Window>
class DemoWindowFixture : public DemoTreeFixture {
 protected:
  void TearDown() override {
    window.reset();
    DemoTreeFixture::TearDown();
  }

  // Closes the window and every channel, so the next start in the same test
  // begins as a new program would.
  void Stop() {
    window.reset();
    CloseAllChannels();
  }
  void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // The window's status line.
  QString Status() const { return window->Mf->text(); }

  std::unique_ptr<Window> window;
};

}  // namespace brq::test
