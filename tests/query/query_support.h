#pragma once
// What the query and lookup tests share: a demo installation whose business
// register holds only the records a test names, and a second handle that
// deletes a record as another program would.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "platform/testdoubles.h"
#include "tests/register/register_support.h"
#include "tests/support/demofixture.h"

namespace brq::test {

// The 51-character record from its fields (D2, D3 blank).
QString Record(const QString& kod, const QString& d1, const QString& text, const QString& k1, const QString& k2,
               const QString& signatur, const QString& datum);

// BRQ-DATA.BTR made anew with exactly these records. True when all went in.
bool ReplaceRegister(const QStringList& records);

// Deletes the record of `key` through a handle of its own, as another program
// would. The engine's status (0 deleted).
int DeleteFromOtherHandle(const QString& key);

class LookupTestBase : public DemoTreeFixture {};

}  // namespace brq::test
