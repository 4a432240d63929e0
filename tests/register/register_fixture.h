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
#include "tests/support/demofixture.h"

namespace brq::test {

inline const QString kToday = QStringLiteral("20221017");

class RegisterFixture : public DemoWindowFixture<RegisterWindow> {
 protected:
  // Starts the program for the user; false when its start-up did not pass.
  bool Start(const QString& program, const QString& user = QStringLiteral("BJÖR")) {
    PrepareProgramStart(program, user);
    bool started = false;
    window = StartRegisterWindow(program, started);
    return started;
  }
  QStringList ListItems() const {
    QStringList items;
    for (int i = 0; i < window->CboData->count(); ++i) items << window->CboData->itemText(i);
    return items;
  }
};

// The 51-character record of BRQ-DATA.BTR from its fields.
inline QString RegisterRecordText(const QString& kod, const QString& d1, const QString& text, const QString& k1,
                                  const QString& signatur, const QString& datum) {
  return FixText(kod, 4) + FixText(d1, 7) + FixText(QString(), 3) + FixText(QString(), 2) + FixText(text, 20) +
         FixText(k1, 1) + FixText(QString(), 2) + FixText(signatur, 4) + FixText(datum, 8);
}

}  // namespace brq::test
