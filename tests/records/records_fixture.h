#pragma once
// The record layer on real record files: the runtime fixture's drive tree
// with the data drive D: (root "BRQDAT " with its padding blank), record
// files made by the admin tool, and the engine and channel table reset
// around every test.
#include <QCoreApplication>
#include <QMetaObject>
#include <QProcess>
#include <QStringList>
#include <functional>

#include "engine/btrcall.h"
#include "platform/qcp1252.h"
#include "runtime/runtime_fixture.h"
#include "sub/records.h"
#include "tests/support/demotree.h"
#include "sub/states.h"

namespace brq::test {

// An event that the layer's yields let through and that makes a record call
// of its own, run at the n-th yield from now (each yield takes one step).
class EventAtYield {
 public:
  EventAtYield(int n, std::function<void()> call) : remaining_(n), call_(std::move(call)) { Post(); }
  bool ran = false;
  bool duringRequest = false;  // a record request was under way when it ran

 private:
  void Post() {
    QMetaObject::invokeMethod(
        qApp,
        [this] {
          if (--remaining_ > 0) return Post();
          ran = true;
          duringRequest = RecordCallInProgress == 1;
          call_();
        },
        Qt::QueuedConnection);
  }
  int remaining_;
  std::function<void()> call_;
};

inline void ResetEngineOfTest() {
  std::uint8_t block[128] = {};
  std::uint32_t length = 0;
  BTRCALL(28, block, nullptr, &length, nullptr, 0, 0);
}

class RecordsFixture : public RuntimeFixture {
 protected:
  static QString Admin() { return BuildDir() + QStringLiteral("/brqadmin"); }
  static QString DataPath(const QString& folderAndFile) { return QStringLiteral("D:\\BRQDAT \\") + folderAndFile; }

  void SetUp() override {
    RuntimeFixture::SetUp();
    ResetEngineOfTest();
    ClearRecordLayer();
    ClearRegisterRecord(CurrentRegister);
    ClearSignRecord(CurrentSign);
    DataDrive = QStringLiteral("D:");
    DataRoot = QStringLiteral("BRQDAT ");
    ProgramDrive = QStringLiteral("P:");
    ProgramRoot = QStringLiteral("VENKPRG");
    UserSign = QStringLiteral("BJÖR");
    for (const char* dir : {"D/BRQDAT/BRQ", "D/BRQDAT/SYS", "C/WINVENK/STARTAS/ERROR", "C/WINVENK/STARTAS/WORKS"})
      QDir(drives.path()).mkpath(QString::fromLatin1(dir));
    // Programs the layer starts: present, so that the launcher seam sees the start.
    Write(QStringLiteral("C:\\WINVENK\\STARTAS\\ERROR\\NODLARMA.EXE"), "x");
    Write(QStringLiteral("C:\\WINVENK\\STARTAS\\WORKS\\HALTOMAT.EXE"), "x");
  }
  void TearDown() override {
    ResetEngineOfTest();
    ClearRecordLayer();
    RuntimeFixture::TearDown();
  }

  // Creates a record file with the admin tool and imports the records
  // (each padded with blanks to the record length).
  void CreateRecordFile(const QString& logical, int recordLength, int keyLength, const QStringList& records,
                        bool duplicates = false) {
    const QString real = Real(logical);
    QDir().mkpath(QFileInfo(real).absolutePath());
    QStringList args{QStringLiteral("create"), real, QStringLiteral("--record-length"), QString::number(recordLength),
                     QStringLiteral("--key-length"), QString::number(keyLength)};
    if (duplicates) args << QStringLiteral("--duplicates");
    ASSERT_EQ(QProcess::execute(Admin(), args), 0) << real.toStdString();
    QStringList padded;
    for (const QString& r : records) padded << r.leftJustified(recordLength, QLatin1Char(' '));
    if (!padded.isEmpty()) {
      ASSERT_TRUE(ImportRecords(real, padded)) << real.toStdString();
    }
  }

  // The records of a file as the admin tool exports them.
  QStringList Records(const QString& logical) { return ExportRecords(Real(logical)); }

  // The standard business register: 51 characters, key 4.
  void CreateRegisterFile(const QStringList& records) {
    CreateRecordFile(DataPath(QStringLiteral("BRQ\\BRQ-DATA.BTR")), 51, 4, records);
  }

  void OpenRegister(qint16 channel = 2) {
    qint16 result = 9;
    OpenBusinessRegisterFile(channel, result);
    ASSERT_EQ(result, 0) << BoxTexts().join(QStringLiteral(" | ")).toStdString();
  }

  QString LastBoxText() const { return seams->boxes.seen.empty() ? QString() : seams->boxes.seen.back().text; }
  int LastBoxKind() const { return seams->boxes.seen.empty() ? 0 : seams->boxes.seen.back().kind; }
};

}  // namespace brq::test
