// Long record work lets window events through at a bounded rate: a walk over
// the register makes an event pass once `kEventPassMs` have gone by on the
// clock, and a click made while it runs is seen within that interval.
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "records/records_fixture.h"
#include "tests/support/hangbound.h"

namespace brq::test {
namespace {

constexpr int kRecords = 400;

QString Rec(int n) {
  return (QStringLiteral("W%1").arg(n, 3, 10, QLatin1Char('0')) + QString(12, QLatin1Char(' ')) +
          QStringLiteral("POST %1").arg(n))
      .leftJustified(51, QLatin1Char(' '));
}

class WalkTest : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    QStringList records;
    for (int n = 0; n < kRecords; ++n) records << Rec(n);
    CreateRegisterFile(records);
    OpenRegister(2);
    AbortFlag = 0;
    // The window's "&AvBryt": its click sets the abort flag the next record call checks.
    abort = new QPushButton(QStringLiteral("&AvBryt"), window.get());
    abort->setGeometry(10, 10, 100, 30);
    QObject::connect(abort, &QPushButton::clicked, [] { AbortFlag = 1; });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kHangBoundMs));
  }

  // A click on the button as the window system delivers it: queued, seen at
  // the next event pass.
  void PostClick() {
    const QPointF at(50, 15);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
      QCoreApplication::postEvent(abort, new QMouseEvent(type, at, abort->mapToGlobal(at), Qt::LeftButton,
                                                         type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                         Qt::NoModifier));
  }

  // Get greater from blanks to the end or the abort: the records read.
  int Walk(qint16& result) {
    QString key = QStringLiteral("    ");
    int read = 0;
    for (;;) {
      ReadNextRecord(key, 2, 1, result);
      if (result != 0) return read;
      ++read;
      key = CallFrame.Key;
    }
  }

  QPushButton* abort = nullptr;
};

// Each reading of the clock is one millisecond of the walk (a record call
// reads it a few times): the click made at 100 ms is seen, and the walk ends
// with result 1, within one event interval and a record call, long before the
// end of the register.
TEST_F(WalkTest, AClickOnAvbrytWhileAWalkRunsIsSeenWithinTheEventInterval) {
  seams->clock.steadyStepMs = 1;
  const qint64 start = seams->clock.SteadyMs();
  qint64 clickedAt = -1;
  seams->clock.onSteady = [&](qint64 now) {
    if (clickedAt < 0 && now - start >= 100) {
      clickedAt = now;
      PostClick();
    }
  };
  qint16 result = 9;
  const int read = Walk(result);
  seams->clock.onSteady = nullptr;
  const qint64 endedAt = seams->clock.SteadyMs();
  ASSERT_GE(clickedAt, 0) << "the walk ended before the click";
  EXPECT_EQ(AbortFlag, 1);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(CallFrame.Status, 0) << "the last call made read its record; the abort ended the walk";
  EXPECT_GT(read, 0);
  EXPECT_LT(read, kRecords);
  EXPECT_LE(endedAt - clickedAt, 50);
}

// The passes come at the interval, not on every call: a queued event waits
// while fewer than kEventPassMs have gone by since the last pass and runs at
// the first record call after that.
TEST_F(WalkTest, EventsRunOnceTheIntervalHasGoneByNotOnEveryCall) {
  seams->clock.steadyStepMs = 0;
  YieldToUi();
  int runs = 0;
  const auto post = [&] { QMetaObject::invokeMethod(qApp, [&runs] { ++runs; }, Qt::QueuedConnection); };
  post();
  qint16 result = 9;
  QString key = QStringLiteral("    ");
  for (int n = 0; n < 20; ++n) {
    ReadNextRecord(key, 2, 1, result);
    ASSERT_EQ(result, 0);
    key = CallFrame.Key;
  }
  EXPECT_EQ(runs, 0) << "no time has gone by: no pass";
  seams->clock.Advance(kEventPassMs - 1);
  ReadNextRecord(key, 2, 1, result);
  key = CallFrame.Key;
  EXPECT_EQ(runs, 0);
  seams->clock.Advance(1);
  ReadNextRecord(key, 2, 1, result);
  key = CallFrame.Key;
  EXPECT_EQ(runs, 1);
  // The interval starts again from that pass.
  post();
  ReadNextRecord(key, 2, 1, result);
  EXPECT_EQ(runs, 1);
  seams->clock.Advance(kEventPassMs);
  ReadNextRecord(key, 2, 1, result);
  EXPECT_EQ(runs, 2);
  // A full pass (a state change, a box) runs them at once.
  post();
  YieldToUi();
  EXPECT_EQ(runs, 3);
}

}  // namespace
}  // namespace brq::test
