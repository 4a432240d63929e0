#pragma once
// A register program started in this process on its own demo installation,
// with every platform seam replaced by its test double; today is 2022-10-17.
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "platform/testdoubles.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "tests/register/register_support.h"

namespace brq::test {

inline const QString kToday = QStringLiteral("20221017");

class RegisterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tree.isValid());
    QString error;
    ASSERT_TRUE(MakeDemoTree(tree.path(), error)) << error.toStdString();
    seams = std::make_unique<TestSeams>();
    seams->clock.Set(QDateTime(QDate(2022, 10, 17), QTime(9, 30, 0)));
  }
  void TearDown() override {
    window.reset();
    CloseAllChannels();
    seams.reset();
  }

  // Starts the program for the user; false when its start-up did not pass.
  bool Start(const QString& program, const QString& user = QStringLiteral("BJÖR")) {
    PrepareProgramStart(program, user);
    bool started = false;
    window = StartRegisterWindow(program, started);
    return started;
  }
  // The menu is installed (a stand-in: the launcher double starts nothing).
  bool InstallMenu() {
    const QString menu = RealPathOf(QStringLiteral("P:\\VENKPRG\\BRQ\\BRQMENYN.EXE"));
    QFile::remove(menu);  // the built menu, where the demo tree has it
    return QFile::copy(QStringLiteral(BRQ_BUILD_DIR_PATH "/bin/standin"), menu);
  }
  void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  QString Status() const { return window->Mf->text(); }
  QStringList ListItems() const {
    QStringList items;
    for (int i = 0; i < window->CboData->count(); ++i) items << window->CboData->itemText(i);
    return items;
  }

  // Every box shown so far, for the failure messages.
  std::string BoxLog() const {
    QString log;
    for (const BoxSeen& b : seams->boxes.seen) log += b.box + QLatin1Char(':') + QString::number(b.kind) + QLatin1Char(':') + b.text + QLatin1Char('\n');
    return log.toStdString();
  }

  QTemporaryDir tree;
  std::unique_ptr<TestSeams> seams;
  std::unique_ptr<RegisterWindow> window;
};

// The 51-character record of BRQ-DATA.BTR from its fields.
inline QString RegisterRecordText(const QString& kod, const QString& d1, const QString& text, const QString& k1,
                                  const QString& signatur, const QString& datum) {
  return FixText(kod, 4) + FixText(d1, 7) + FixText(QString(), 3) + FixText(QString(), 2) + FixText(text, 20) +
         FixText(k1, 1) + FixText(QString(), 2) + FixText(signatur, 4) + FixText(datum, 8);
}

}  // namespace brq::test
