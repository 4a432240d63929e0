// The register walk of the listing and the print reads ahead in batches:
// every record once, a batch call (one round trip on the record server) per
// batch, the walk's bounds kept; and what another program does between two
// batches is seen as the normaliser and the lock rules say. On the record
// server the walk goes over a link that adds half a millisecond each way.
#include <QPushButton>
#include <QMouseEvent>
#include <QTest>
#include <optional>

#include "admin/localfile.h"
#include "admin/recordcopy.h"
#include "engine/engine.h"
#include "records/records_fixture.h"
#include "sub/readahead.h"
#include "sub/registerwalk.h"
#include "tests/support/delaylink.h"
#include "tests/support/hangbound.h"
#include "tests/support/homes.h"
#include "tests/support/recordserver.h"

namespace brq::test {
namespace {

constexpr int kRecords = 700;  // a first batch of 100, one of 500 and the rest

QString Key(int n) { return QStringLiteral("A%1").arg(n, 3, 10, QLatin1Char('0')); }

// A register record (51 characters) of key n with `text`: in its normalised
// form when the text is, as the walk finds it.
QString Rec(int n, const QString& text) {
  return Key(n) + QString(12, QLatin1Char(' ')) + text.leftJustified(20, QLatin1Char(' '), true) +
         QStringLiteral("000BJÖR20221017");
}
QString Text(int n) { return QStringLiteral("POST %1").arg(n); }

// The batch entry point the read ahead calls, counting: the real engine's
// answers, or a chosen status for one call.
struct BatchCount {
  int calls = 0;
  int records = 0;  // given by the engine
  int failCall = 0;
  std::int16_t failWith = 0;
};
BatchCount batches;

std::int16_t CountedBatch(std::uint16_t operation, void* block, void* data, std::uint32_t* length, void* key,
                          std::uint8_t keyLength, const void* last, std::uint8_t lastLength, std::uint16_t* count,
                          std::uint8_t* atEnd) {
  if (++batches.calls == batches.failCall) return batches.failWith;
  const std::int16_t status = BTRBATCH(operation, block, data, length, key, keyLength, last, lastLength, count, atEnd);
  if (status == 0) batches.records += *count;
  return status;
}

// Another program's handle on the register.
class OtherHandle {
 public:
  explicit OtherHandle(const std::string& file) { EXPECT_EQ(EngineOpenPath(file, block_), 0); }
  ~OtherHandle() { Call(BtrOp::Close, QString()); }
  // The record of key n rewritten as `record`: 0 done.
  int Rewrite(int n, const QString& record) {
    if (int st = Call(BtrOp::GetEqual + BtrOp::SingleLockNoWait, Key(n)); st != 0) return st;
    const QByteArray bytes = ToCp1252(record);
    std::memcpy(data_, bytes.constData(), 51);
    return Call(BtrOp::Update, Key(n), false);
  }
  int Delete(int n) {
    if (int st = Call(BtrOp::GetEqual + BtrOp::SingleLockNoWait, Key(n)); st != 0) return st;
    return Call(BtrOp::Delete, Key(n));
  }
  int Lock(int n) { return Call(BtrOp::GetEqual + BtrOp::SingleLockNoWait, Key(n)); }

 private:
  int Call(std::uint16_t op, const QString& key, bool clearData = true) {
    if (clearData) std::memset(data_, ' ', sizeof data_);
    const QByteArray k = ToCp1252(key.leftJustified(4, QLatin1Char(' ')));
    std::memcpy(key_, k.constData(), 4);
    std::uint32_t length = 51;
    return BTRCALL(op, block_.data(), data_, &length, key_, 4, 0);
  }
  PositionBlock block_{};
  std::uint8_t data_[51] = {};
  std::uint8_t key_[4] = {};
};

class WalkBatchTest : public RecordsFixture, public ::testing::WithParamInterface<Home> {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    if (GetParam() == Home::Server) {
      std::string error;
      ASSERT_TRUE(link_.Start(error)) << error;
      database_ = PrivateRecordServer::Get().CreateDatabase();
      SetRecordServer(PrivateRecordServer::Get().Setting(database_));
      file_ = "/D/BRQDAT/BRQ/BRQ-DATA.BTR";
    } else {
      const QString real = Real(DataPath(QStringLiteral("BRQ\\BRQ-DATA.BTR")));
      file_ = real.toStdString();
    }
    QStringList records;
    // Those the normaliser changes: every hundredth from 70 on, and 90.
    for (int n = 0; n < kRecords; ++n) records << Rec(n, n % 100 == 70 || n == 90 ? Text(n).toLower() : Text(n));
    WriteRegister(records);
    // The programs reach the server over the link.
    if (GetParam() == Home::Server) SetRecordServer(link_.Setting(database_));
    OpenRegister(2);
    batches = BatchCount{};
    SetBatchEntryPoint(&CountedBatch);
  }
  void TearDown() override {
    SetBatchEntryPoint(nullptr);
    RecordsFixture::TearDown();  // every handle closed
    if (GetParam() == Home::Server) {
      SetRecordServer("");
      link_.Stop();
      PrivateRecordServer::Get().DropDatabase(database_);
    }
  }

  // A new register holding `records`, written through the engine.
  void WriteRegister(const QStringList& records) {
    std::string error;
    if (GetParam() == Home::Local) {
      ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(file_)).absolutePath()));
    }
    ASSERT_TRUE(brq::CreateRecordFile(file_, 51, 4, false, error)) << error;
    PositionBlock block{};
    ASSERT_EQ(EngineOpenPath(file_, block), 0);
    std::uint8_t key[4];
    std::uint32_t length = 0;
    ASSERT_EQ(BTRCALL(BtrOp::BeginTransaction, block.data(), nullptr, &length, nullptr, 0, 0), 0);
    for (const QString& r : records) {
      QByteArray bytes = ToCp1252(r);
      length = 51;
      ASSERT_EQ(BTRCALL(BtrOp::Insert, block.data(), bytes.data(), &length, key, 4, 0), 0);
    }
    ASSERT_EQ(BTRCALL(BtrOp::EndTransaction, block.data(), nullptr, &length, nullptr, 0, 0), 0);
    ASSERT_EQ(BTRCALL(BtrOp::Close, block.data(), nullptr, &length, nullptr, 0, 0), 0);
  }
  // Every record of the register by its key, as the file holds it.
  QMap<QString, QString> Stored() {
    QMap<QString, QString> out;
    std::string error;
    EXPECT_TRUE(ForEachRecord(file_, [&](std::string_view r) {
      const QString record = FromCp1252(QByteArray(r.data(), qsizetype(r.size())));
      out.insert(record.left(4), record);
    }, error)) << error;
    return out;
  }

  // What a walk gave: each record's key and text, in order.
  struct Given {
    QStringList keys;
    QStringList texts;
    qint16 result = -1;
    std::uint64_t trips = 0;  // round trips to the record server of the walk's own calls
  };
  // Walks from `walk` to its end; `between(n)` runs after the n-th record given.
  Given Walk(RegisterWalk& walk, const std::function<void(int)>& between = {}) {
    Given g;
    for (;;) {
      const std::uint64_t before = ServerExchanges();
      const bool more = NextRegisterWalkRecord(walk, g.result);
      g.trips += ServerExchanges() - before;
      if (!more) break;
      g.keys << walk.key;
      g.texts << CurrentRegister.Text.str().trimmed();
      if (between) between(int(g.keys.size()));
    }
    EndRegisterWalk(walk);
    return g;
  }
  static RegisterWalk Listing() {
    RegisterWalk walk;
    walk.channel = 2;
    walk.key = QStringLiteral("    ");
    return walk;
  }

  DelayLink link_{PrivateRecordServer::Get().SocketFolder(), std::chrono::microseconds(500)};
  std::string database_;
  std::string file_;
};

TEST_P(WalkBatchTest, ReadsEveryRecordOnceABatchCallForEachBatch) {
  RegisterWalk walk = Listing();
  const Given g = Walk(walk);
  ASSERT_EQ(g.keys.size(), kRecords);
  for (int n = 0; n < kRecords; ++n) ASSERT_EQ(g.keys.at(n), Key(n));
  EXPECT_EQ(g.result, 1) << "the end of the register ends the walk";
  EXPECT_EQ(CallFrame.Status, BtrStatus::EndOfFile);
  // 100, 500 and the last 100, which the engine said were the last: no call
  // is made to find the end.
  EXPECT_EQ(batches.calls, 3);
  EXPECT_EQ(batches.records, kRecords) << "each record read once";
  EXPECT_EQ(g.texts.at(70), Text(70).toUpper()) << "a record the normaliser changes is given normalised";
  EXPECT_EQ(Stored().value(Key(70)), Rec(70, Text(70).toUpper())) << "... and rewritten";
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxTexts().join(QStringLiteral(" | ")).toStdString();

  // Once every record is in its normalised form a listing is its batches
  // alone: on the record server one round trip each, not one a record.
  batches = BatchCount{};
  walk = Listing();
  const Given again = Walk(walk);
  EXPECT_EQ(again.keys, g.keys);
  EXPECT_EQ(batches.calls, 3);
  if (GetParam() == Home::Server) {
    EXPECT_EQ(again.trips, 3u);
  }
}

// Between the first batch and the second another program changes, deletes
// and locks records on both sides of the walk's position.
TEST_P(WalkBatchTest, ChangesBetweenBatchesAreSeenAsTheNormaliserAndTheLockRulesSay) {
  OtherHandle other(file_);
  OtherHandle holder(file_);
  RegisterWalk walk = Listing();
  const Given g = Walk(walk, [&](int given) {
    if (given != 1) return;
    ASSERT_EQ(batches.calls, 1);
    // In the first batch, read already: a record the normaliser leaves as
    // it is is given as its batch read it, changed or deleted since ...
    ASSERT_EQ(other.Rewrite(50, Rec(50, QStringLiteral("CHANGED"))), 0);
    ASSERT_EQ(other.Delete(60), 0);
    // ... one it changes is read again under its lock: the rewrite
    // normalises what the other program wrote, ...
    ASSERT_EQ(other.Rewrite(70, Rec(70, QStringLiteral("changed by other"))), 0);
    // ... and is passed over when the other program deleted it.
    ASSERT_EQ(other.Delete(90), 0);
    // In the second batch, not read yet: a change is seen, a deleted record is not.
    ASSERT_EQ(other.Rewrite(300, Rec(300, QStringLiteral("CHANGED EARLY"))), 0);
    ASSERT_EQ(other.Delete(400), 0);
    // A record another program holds locked, in its normalised form.
    ASSERT_EQ(holder.Lock(500), 0);
  });
  EXPECT_EQ(batches.calls, 3);
  QStringList keys;
  for (int n = 0; n < kRecords; ++n)
    if (n != 90 && n != 400) keys << Key(n);
  EXPECT_EQ(g.keys, keys);
  const auto textOf = [&](int n) { return g.texts.value(int(g.keys.indexOf(Key(n)))); };
  EXPECT_EQ(textOf(50), Text(50));
  EXPECT_EQ(textOf(60), Text(60));
  EXPECT_EQ(textOf(70), QStringLiteral("CHANGED BY OTHER"));
  EXPECT_EQ(textOf(300), QStringLiteral("CHANGED EARLY"));
  EXPECT_EQ(textOf(500), Text(500));
  EXPECT_EQ(textOf(170), Text(170).toUpper());
  const QMap<QString, QString> stored = Stored();
  EXPECT_EQ(stored.value(Key(50)), Rec(50, QStringLiteral("CHANGED"))) << "the other program's change stays";
  EXPECT_FALSE(stored.contains(Key(60)));
  EXPECT_EQ(stored.value(Key(70)), Rec(70, QStringLiteral("CHANGED BY OTHER")));
  EXPECT_FALSE(stored.contains(Key(90)));
  EXPECT_EQ(stored.value(Key(170)), Rec(170, Text(170).toUpper()));
  EXPECT_TRUE(seams->boxes.seen.empty()) << "no lock box: " << BoxTexts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(other.Lock(500), BtrStatus::RecordLocked) << "the holder's lock stays";
}

// The print's walk from a key to a last key: no batch reads past the first
// record after the last key, which ends the walk as a single read would.
TEST_P(WalkBatchTest, AWalkToALastKeyReadsNoFurtherThanTheFirstRecordAfterIt) {
  RegisterWalk walk;
  walk.channel = 2;
  walk.key = Key(10);
  walk.fromKey = true;
  walk.to = ToCp1252(Key(20));
  const Given g = Walk(walk);
  QStringList keys;
  for (int n = 10; n <= 20; ++n) keys << Key(n);
  EXPECT_EQ(g.keys, keys);
  EXPECT_EQ(g.result, 0);
  EXPECT_EQ(CallFrame.Key, Key(21)) << "the record after the last key was read, as before";
  EXPECT_EQ(batches.calls, 1);
  EXPECT_EQ(batches.records, 11) << Key(11).toStdString() << " to " << Key(21).toStdString();
}

// A click on "&AvBryt" while the walk gives the records of a batch already
// read is seen within the event interval: each record passes the paced event
// pass, as a record read by a call of its own.
TEST_P(WalkBatchTest, AClickOnAvbrytIsSeenBetweenTheRecordsOfABatch) {
  AbortFlag = 0;
  auto* abort = new QPushButton(QStringLiteral("&AvBryt"), window.get());
  abort->setGeometry(10, 10, 100, 30);
  QObject::connect(abort, &QPushButton::clicked, [] { AbortFlag = 1; });
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kHangBoundMs));
  seams->clock.steadyStepMs = 1;  // each reading of the clock is a millisecond of the walk
  const qint64 start = seams->clock.SteadyMs();
  qint64 clickedAt = -1;
  seams->clock.onSteady = [&](qint64 now) {
    if (clickedAt >= 0 || now - start < 100) return;
    clickedAt = now;
    const QPointF at(50, 15);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
      QCoreApplication::postEvent(abort, new QMouseEvent(type, at, abort->mapToGlobal(at), Qt::LeftButton,
                                                         type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                         Qt::NoModifier));
  };
  RegisterWalk walk = Listing();
  const Given g = Walk(walk);
  seams->clock.onSteady = nullptr;
  const qint64 endedAt = seams->clock.SteadyMs();
  ASSERT_GE(clickedAt, 0) << "the walk ended before the click";
  EXPECT_EQ(AbortFlag, 1);
  EXPECT_EQ(g.result, 1);
  EXPECT_EQ(batches.calls, 1) << "stopped within the first batch";
  EXPECT_GT(g.keys.size(), 0);
  EXPECT_LT(g.keys.size(), ReadAhead::kFirstBatch);
  EXPECT_LE(endedAt - clickedAt, 50);
}

// A batch the engine refuses ends the walk with the status report, as a
// failed read does; it is never taken for the end of the register.
TEST_P(WalkBatchTest, ABatchThatFailsEndsTheWalkWithItsStatusReport) {
  batches.failCall = 2;
  batches.failWith = BtrStatus::IoError;
  RegisterWalk walk = Listing();
  const Given g = Walk(walk);
  EXPECT_EQ(g.keys.size(), ReadAhead::kFirstBatch);
  EXPECT_EQ(g.result, 1);
  EXPECT_EQ(CallFrame.Status, BtrStatus::IoError);
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxTexts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(LastBoxText().contains(QStringLiteral("gav STATUS-fel:"))) << LastBoxText().toStdString();
}

BRQ_ON_BOTH_HOMES(WalkBatchTest);

}  // namespace
}  // namespace brq::test
