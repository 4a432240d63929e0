#pragma once
// A text page program started in this process on its own demo installation,
// with every platform seam replaced by its test double; today is 2022-10-17.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "platform/qcp1252.h"
#include "platform/testdoubles.h"
#include "programs/families/textpage/textpagewindow.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "tests/register/register_support.h"
#include "tests/support/demofixture.h"
#include "tests/support/lockholder.h"

namespace brq::test {

inline const QString kTextFile = QStringLiteral("D:\\BRQDAT\\BRQ\\BRQ-TEXT.BTR");
inline const QString kPara = QStringLiteral("\r\n\r\n");
inline const QString kToday = QStringLiteral("20221017");

// The 252-character record of BRQ-TEXT.BTR from its fields.
inline QString TextRecordText(const QString& key, const QStringList& texts, const QString& reserved,
                              const QString& date) {
  QString r = FixText(key, 3);
  for (int i = 0; i < 10; ++i) r += FixText(i < texts.size() ? texts.at(i) : QString(), 24);
  return r + FixText(reserved, 1) + FixText(date, 8);
}

// Every record of BRQ-TEXT.BTR by its key, read through the engine's admin tool.
inline QMap<QString, QString> TextRecords() {
  QMap<QString, QString> records;
  for (const QString& record : ExportRecords(RealPathOf(kTextFile))) records.insert(record.left(3), record);
  return records;
}

// Adds records (252 characters each) to BRQ-TEXT.BTR, as another program would.
inline bool ImportTextRecords(const QStringList& records) { return ImportRecords(RealPathOf(kTextFile), records); }

class TextPageFixture : public DemoWindowFixture<TextPageWindow> {
 protected:
  // Starts the page program for the user; false when its start-up did not pass.
  bool Start(const QString& program, const QString& user = QStringLiteral("BJÖR")) {
    PrepareProgramStart(program, user);
    window = std::make_unique<TextPageWindow>(*FindTextPageProgram(program));
    if (!window->Load()) return false;
    return Activate(window.get());
  }
  QString StartedProgram(size_t n = 0) const {
    if (seams->launcher.starts.size() <= n) return QString();
    const QString p = seams->launcher.starts.at(n).program;
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
  }
};

}  // namespace brq::test
