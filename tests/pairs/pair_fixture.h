#pragma once
// A pair register started in this process on its own demo installation, with
// every platform seam replaced by its test double; today is 2022-10-17.
#include <QPlainTextEdit>

#include "programs/families/pair/pairwindow.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "tests/register/register_support.h"
#include "tests/support/demofixture.h"

namespace brq::test {

inline const QString kPairToday = QStringLiteral("20221017");

class PairFixture : public DemoWindowFixture<PairWindow> {
 protected:
  // Starts the program for the demo user; false when its start-up did not pass.
  bool Start(const QString& program, const QString& helpTextFlag = QStringLiteral("J")) {
    PrepareProgramStart(program, QStringLiteral("BJÖR"), helpTextFlag);
    const PairSettings* settings = FindPairProgram(program);
    if (!settings) return false;
    window = std::make_unique<PairWindow>(*settings);
    return window->Load() && Activate(window.get());
  }
  // The lines of the entry list as the user sees them.
  QStringList ListText() const {
    const QString text = window->RichBox->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
  }
  QStringList CodeItems() const {
    QStringList items;
    for (int i = 0; i < window->CboData->count(); ++i) items << window->CboData->itemText(i);
    return items;
  }
};

// The 51-character record of BRQ-DATA.BTR as this window writes it: D2 and
// Text, signed and dated; every other field blank.
inline QString PairRecord(const QString& kod, const QString& d2, const QString& text,
                          const QString& signatur = QStringLiteral("BJÖR"), const QString& datum = kPairToday) {
  return FixText(kod, 4) + FixText(QString(), 7) + FixText(d2, 3) + FixText(QString(), 2) + FixText(text, 20) +
         FixText(QString(), 3) + FixText(signatur, 4) + FixText(datum, 8);
}

// A record holding only its key, as the list creates a missing second record.
inline QString KeyOnlyRecord(const QString& kod) { return FixText(kod, 51); }

}  // namespace brq::test
