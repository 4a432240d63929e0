#pragma once
// An entry typed into a pair window as a user types it, for the tests and
// their second process alike.
#include <QApplication>
#include <QTest>

#include "tests/register/register_support.h"

namespace brq::test {

// From the language field: language 0, the code, the first value field (the
// days, or row 1) and the second (the text, or row 2), each ended by Enter;
// what a field keeps when it gets the focus (a term's text) is selected and
// typed over. True when "&OK" has the focus.
inline bool TypePairEntry(const QString& code, const QString& first, const QString& second) {
  TypeIntoFocus(QStringLiteral("0"));
  TypeIntoFocus(code);
  TypeIntoFocus(first);
  PressIntoFocus(Qt::Key_Return);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  TypeIntoFocus(second);
  PressIntoFocus(Qt::Key_Return);
  return FocusName() == QLatin1String("CmdKlar");
}

}  // namespace brq::test
