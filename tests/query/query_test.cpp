// The register query program BRQF0100 as a user works it: the register
// listed in groups, every record normalised on the way, a record deleted
// after the question, and a record that another program deletes while the
// list is read.
#include <QApplication>
#include <QFile>
#include <QTest>

#include "platform/colours.h"
#include "programs/families/query/querywindow.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "tests/query/query_support.h"
#include "tests/support/hangbound.h"

namespace brq::test {
namespace {

const QString kToday = QStringLiteral("20221017");
const QString kSign = QStringLiteral("BJÖR");

// A list line: key, D1 (7), D2 (3), D3 (2), text (20), K1, K2, date column,
// sign, number; one blank between the fields.
QString Line(const QString& kod, const QString& text, const QString& k1, const QString& k2, const QString& date,
             const QString& sign, const QString& number) {
  return FixText(kod, 4) + QLatin1Char(' ') + FixText(QString(), 7) + QLatin1Char(' ') + FixText(QString(), 3) +
         QLatin1Char(' ') + FixText(QString(), 2) + QLatin1Char(' ') + FixText(text, 20) + QLatin1Char(' ') + k1 +
         QLatin1Char(' ') + k2 + QLatin1Char(' ') + date + QLatin1Char(' ') + sign + QLatin1Char(' ') + number;
}

class QueryTest : public LookupTestBase {
 protected:
  void TearDown() override {
    window.reset();
    LookupTestBase::TearDown();
  }
  bool Start(const QString& user = kSign) {
    PrepareProgramStart(QStringLiteral("BRQF0100"), user);
    window = std::make_unique<QueryWindow>();
    return window->Load() && Activate(window.get());
  }
  QStringList Lines() const {
    QStringList lines;
    for (int i = 0; i < window->ListModel->rowCount(); ++i) lines << window->ListModel->TextAt(i);
    return lines;
  }
  int RowOf(const QString& key) const {
    for (int i = 0; i < window->ListModel->rowCount(); ++i)
      if (window->ListModel->KeyAt(i) == key) return i;
    return -1;
  }
  // The line chosen with the keyboard in the list, then Enter.
  void EnterOn(int row) {
    window->ListBox->setFocus(Qt::OtherFocusReason);
    window->ListBox->setCurrentIndex(window->ListModel->index(row));
    PressIntoFocus(Qt::Key_Return);
  }
  std::unique_ptr<QueryWindow> window;
};

TEST_F(QueryTest, ListsTheRegisterInGroupsNormalisesEveryRecordAndCountsTheLines) {
  ASSERT_TRUE(ReplaceRegister({
      Record(QStringLiteral("    "), QString(), QStringLiteral("BLANK NYCKEL"), QStringLiteral("1"), QStringLiteral("01"), kSign, kToday),
      Record(QStringLiteral("AMK1"), QString(), QStringLiteral("ANMÄRKNING"), QStringLiteral("1"), QStringLiteral("01"), kSign, QStringLiteral("20220101")),
      Record(QStringLiteral("ICT1"), QString(), QStringLiteral("exw"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("1234"), QString()),
      Record(QStringLiteral("ICT2"), QString(), QStringLiteral("FCA"), QStringLiteral("2"), QStringLiteral("02"), kSign, QStringLiteral("2021013")),
      Record(QStringLiteral("ISS*"), QString(), QStringLiteral("TRANSPORTSÄTT"), QStringLiteral("0"), QStringLiteral("00"), kSign, kToday),
      Record(QStringLiteral("ISS1"), QString(), QStringLiteral("SJÖTRANSPORT"), QStringLiteral("0"), QStringLiteral("00"), kSign, kToday),
      Record(QStringLiteral("IST*"), QString(), QStringLiteral("TRANSAKTIONSTYP"), QStringLiteral("0"), QStringLiteral("00"), kSign, kToday),
      Record(QStringLiteral("IST1"), QString(), QStringLiteral("KÖP"), QStringLiteral("0"), QStringLiteral("00"), kSign, kToday),
      Record(QStringLiteral("PT01"), QString(), QStringLiteral("HELPAKET"), QStringLiteral("1"), QStringLiteral("00"), kSign, kToday),
      Record(QStringLiteral("PTK1"), QString(), QStringLiteral("PEFC"), QStringLiteral("0"), QStringLiteral("00"), kSign, kToday),
  }));
  // The malformed date of ICT2 is reported as the line is built.
  seams->boxes.Then(QStringLiteral("CmdExit"));
  ASSERT_TRUE(Start()) << BoxLog();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("BRQF0100 · BJÖR · 2022-10-16"));
  EXPECT_EQ(window->LblBfile->text(), QStringLiteral("D:\\BRQDAT \\BRQ\\BRQ-DATA.BTR"));

  const QString sep = QStringLiteral("----");
  EXPECT_EQ(Lines(), (QStringList{
      // A first group of one record gets no separator after it.
      Line(QStringLiteral("AMK1"), QStringLiteral("ANMÄRKNING"), QStringLiteral("1"), QStringLiteral("01"), QStringLiteral("2022-01-01"), kSign, QStringLiteral("  1")),
      Line(QStringLiteral("ICT1"), QStringLiteral("EXW"), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("2022-10-17"), QStringLiteral("VENK"), QStringLiteral("  2")),
      Line(QStringLiteral("ICT2"), QStringLiteral("FCA"), QStringLiteral("2"), QStringLiteral("02"), QStringLiteral("SAKNAS    "), kSign, QStringLiteral("  3")),
      sep,
      // IS tables are grouped by three characters.
      Line(QStringLiteral("ISS*"), QStringLiteral("TRANSPORTSÄTT"), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("2022-10-17"), kSign, QStringLiteral("  4")),
      Line(QStringLiteral("ISS1"), QStringLiteral("SJÖTRANSPORT"), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("2022-10-17"), kSign, QStringLiteral("  5")),
      sep,
      Line(QStringLiteral("IST*"), QStringLiteral("TRANSAKTIONSTYP"), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("2022-10-17"), kSign, QStringLiteral("  6")),
      Line(QStringLiteral("IST1"), QStringLiteral("KÖP"), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("2022-10-17"), kSign, QStringLiteral("  7")),
      sep,
      // Other tables by two: PT and PTK stand in one group.
      Line(QStringLiteral("PT01"), QStringLiteral("HELPAKET"), QStringLiteral("1"), QStringLiteral("00"), QStringLiteral("2022-10-17"), kSign, QStringLiteral("  8")),
      Line(QStringLiteral("PTK1"), QStringLiteral("PEFC"), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("2022-10-17"), kSign, QStringLiteral("  9")),
  }));
  EXPECT_EQ(Lines().first().size(), 65);
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("12"));
  EXPECT_EQ(window->ListModel->BackColourAt(2), colour::LightRed);
  EXPECT_EQ(window->ListModel->BackColourAt(1), colour::White);

  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(0).kind, KindError);
  EXPECT_EQ(seams->boxes.seen.at(0).text,
            QStringLiteral("Modulen AUTOLOAD för DATUM och TID får FELAKTIG parameter!\r\n\r\nIdString: 2021013 "));

  // Every listed record is stored as listed; the blank key is left alone.
  const QMap<QString, QString> stored = ExportedRecords();
  EXPECT_EQ(stored.value(QStringLiteral("ICT1")),
            Record(QStringLiteral("ICT1"), QString(), QStringLiteral("EXW"), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("VENK"), kToday));
  EXPECT_EQ(stored.value(QStringLiteral("    ")),
            Record(QStringLiteral("    "), QString(), QStringLiteral("BLANK NYCKEL"), QStringLiteral("1"), QStringLiteral("01"), kSign, kToday));
  // Each record's lock went with its update.
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("PTK1")), 0);

  // Idle: the list is enabled, the exit button has the focus and its hint.
  EXPECT_EQ(window->ListActive, 1);
  EXPECT_EQ(SuppressEvents, 0);
  EXPECT_TRUE(window->ListBox->isEnabled());
  EXPECT_EQ(FocusName(), QStringLiteral("CmdExit"));
  EXPECT_EQ(window->Mf->text(), QStringLiteral("Tryck [MENYN] för ANROP av BRQ-menyn!"));
  window->ListBox->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(window->Mf->text(),
            QStringLiteral("Välj NYCKEL med [UPP]/[NER] och [DUBBELKLICK] eller [ENTER] accepterar!"));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(QueryTest, EmptyRegisterGivesAnEmptyList) {
  ASSERT_TRUE(ReplaceRegister({}));
  ASSERT_TRUE(Start()) << BoxLog();
  EXPECT_TRUE(Lines().isEmpty());
  EXPECT_EQ(window->LblIndex->text(), QString());
  // Enter with no line to delete: the focus stays in the list.
  window->ListBox->setFocus(Qt::OtherFocusReason);
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(FocusName(), QStringLiteral("ListBox"));
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

TEST_F(QueryTest, NejKeepsListAndRecordUnlockedAndJaDeletesExactlyThatRecord) {
  const QStringList records = {
      Record(QStringLiteral("EK  "), QString(), QStringLiteral("ENHETER"), QStringLiteral("0"), QStringLiteral("00"), kSign, kToday),
      Record(QStringLiteral("EKM3"), QString(), QStringLiteral("KUBIKMETER"), QStringLiteral("0"), QStringLiteral("00"), kSign, kToday),
      Record(QStringLiteral("LP-1"), QString(), QStringLiteral("LAGERPLATS"), QStringLiteral("0"), QStringLiteral("00"), kSign, kToday),
      Record(QStringLiteral("PT01"), QString(), QStringLiteral("HELPAKET"), QStringLiteral("1"), QStringLiteral("00"), kSign, kToday),
      Record(QStringLiteral("PT02"), QString(), QStringLiteral("HALVPAKET"), QStringLiteral("2"), QStringLiteral("00"), kSign, kToday),
  };
  ASSERT_TRUE(ReplaceRegister(records));
  ASSERT_TRUE(Start()) << BoxLog();
  const QStringList before = Lines();
  ASSERT_EQ(before.size(), 7);  // EK, EK, LP-1 (after a first group of two), ----, PT, PT; ---- before LP
  const QMap<QString, QString> storedBefore = ExportedRecords();

  // Nej: nothing deleted, the list as it was, the record free for others.
  seams->boxes.Then(QStringLiteral("CmdNej"));
  EnterOn(RowOf(QStringLiteral("EK  ")));
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(0).box, QStringLiteral("QTFORM"));
  EXPECT_EQ(seams->boxes.seen.at(0).text, QStringLiteral("Skall DATA-posten 'EK' tas BORT från BARQVIST-registret?"));
  EXPECT_EQ(Lines(), before);
  EXPECT_EQ(ExportedRecords(), storedBefore);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("EK  ")), 0);
  EXPECT_EQ(FocusName(), QStringLiteral("CmdExit"));
  EXPECT_EQ(SuppressEvents, 0);

  // A separator line deletes nothing: no question, the focus to the exit button.
  EnterOn(before.indexOf(QStringLiteral("----")));
  EXPECT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(FocusName(), QStringLiteral("CmdExit"));

  // Ja on a key with a dash: that record goes, by its own key, and the list
  // is built again from the top with new numbers.
  seams->boxes.Then(QStringLiteral("CmdJa"));
  EnterOn(RowOf(QStringLiteral("LP-1")));
  ASSERT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(1).text, QStringLiteral("Skall DATA-posten 'LP-1' tas BORT från BARQVIST-registret?"));
  QMap<QString, QString> expected = storedBefore;
  expected.remove(QStringLiteral("LP-1"));
  EXPECT_EQ(ExportedRecords(), expected);
  EXPECT_EQ(Lines(), (QStringList{
      Line(QStringLiteral("EK  "), QStringLiteral("ENHETER"), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("2022-10-17"), kSign, QStringLiteral("  1")),
      Line(QStringLiteral("EKM3"), QStringLiteral("KUBIKMETER"), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("2022-10-17"), kSign, QStringLiteral("  2")),
      QStringLiteral("----"),
      Line(QStringLiteral("PT01"), QStringLiteral("HELPAKET"), QStringLiteral("1"), QStringLiteral("00"), QStringLiteral("2022-10-17"), kSign, QStringLiteral("  3")),
      Line(QStringLiteral("PT02"), QStringLiteral("HALVPAKET"), QStringLiteral("2"), QStringLiteral("00"), QStringLiteral("2022-10-17"), kSign, QStringLiteral("  4")),
  }));
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("5"));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdExit"));

  // A double click on a line asks for that line's record.
  seams->boxes.Then(QStringLiteral("CmdJa"));
  const int row = RowOf(QStringLiteral("PT02"));
  const QPoint at = window->ListBox->visualRect(window->ListModel->index(row)).center();
  QTest::mousePress(window->ListBox->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(window->ListBox->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(window->ListBox->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_EQ(seams->boxes.seen.size(), 3u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(2).text, QStringLiteral("Skall DATA-posten 'PT02' tas BORT från BARQVIST-registret?"));
  EXPECT_FALSE(ExportedRecords().contains(QStringLiteral("PT02")));
  EXPECT_EQ(Lines().size(), 4);
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

// Deletes one record through another handle at the moment the listing has
// found it and is about to read it again under its lock.
class DeleteWhileListed : public QObject {
 public:
  explicit DeleteWhileListed(QString key) : key_(std::move(key)) { Post(); }
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    if (!done && FunctionWord == QStringLiteral("LÄSER") && CallFrame.Key == key_ && RecordCallInProgress == 0) {
      status = DeleteFromOtherHandle(key_);
      done = true;
      if (auto* w = dynamic_cast<QueryWindow*>(Master())) {
        statusLine = w->Mf->text();
        listEnabled = w->ListBox->isEnabled();
        exitEnabled = w->CmdExit->isEnabled();
      }
      return true;
    }
    if (!done) Post();
    return true;
  }
  bool done = false;
  int status = -1;
  // The window as the user saw it meanwhile.
  QString statusLine;
  bool listEnabled = true;
  bool exitEnabled = true;

 private:
  void Post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
  QString key_;
};

// The user looks at another window once the listing has begun.
class LookAwayWhileListed : public QObject {
 public:
  explicit LookAwayWhileListed(QWidget* elsewhere) : elsewhere_(elsewhere) { Post(); }
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    if (WaitPending == 1) {
      elsewhere_->activateWindow();
      done = QTest::qWaitForWindowActive(elsewhere_, kHangBoundMs);
    } else {
      Post();
    }
    return true;
  }
  bool done = false;

 private:
  void Post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
  QWidget* elsewhere_;
};

TEST_F(QueryTest, TheExitButtonsHintFollowsAListingTheUserLookedAwayFrom) {
  ASSERT_TRUE(ReplaceRegister({
      Record(QStringLiteral("PT01"), QString(), QStringLiteral("HELPAKET"), QStringLiteral("1"), QStringLiteral("00"), kSign, kToday),
      Record(QStringLiteral("PT02"), QString(), QStringLiteral("HALVPAKET"), QStringLiteral("2"), QStringLiteral("00"), kSign, kToday),
  }));
  QWidget other;
  other.show();
  LookAwayWhileListed away(&other);
  PrepareProgramStart(QStringLiteral("BRQF0100"), kSign);
  window = std::make_unique<QueryWindow>();
  ASSERT_TRUE(window->Load()) << BoxLog();
  ASSERT_TRUE(away.done);
  EXPECT_FALSE(window->isActiveWindow());
  // Back in the query: the focus is on "MEN&YN" and the status line says so.
  ASSERT_TRUE(Activate(window.get()));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdExit"));
  EXPECT_EQ(window->Mf->text(), QStringLiteral("Tryck [MENYN] för ANROP av BRQ-menyn!"));
  EXPECT_EQ(Lines().size(), 2);
}

TEST_F(QueryTest, RecordDeletedByAnotherProgramDuringTheListingIsSkipped) {
  // PT02 needs the normaliser (its text in lower case), so the listing reads
  // it again under its lock before the rewrite: the deletion comes between.
  ASSERT_TRUE(ReplaceRegister({
      Record(QStringLiteral("PT01"), QString(), QStringLiteral("HELPAKET"), QStringLiteral("1"), QStringLiteral("00"), kSign, kToday),
      Record(QStringLiteral("PT02"), QString(), QStringLiteral("halvpaket"), QStringLiteral("2"), QStringLiteral("00"), kSign, kToday),
      Record(QStringLiteral("PT03"), QString(), QStringLiteral("KVARTSPAKET"), QStringLiteral("4"), QStringLiteral("00"), kSign, kToday),
  }));
  DeleteWhileListed other(QStringLiteral("PT02"));
  ASSERT_TRUE(Start()) << BoxLog();
  ASSERT_TRUE(other.done);
  EXPECT_EQ(other.status, 0);
  // While the list was read: the wait notice, the list and the exit button out of reach.
  EXPECT_EQ(other.statusLine, QStringLiteral("Bara VÄNTA eller TRYCK eventuell AVBRYT-knapp!"));
  EXPECT_FALSE(other.listEnabled);
  EXPECT_FALSE(other.exitEnabled);
  EXPECT_EQ(Lines(), (QStringList{
      Line(QStringLiteral("PT01"), QStringLiteral("HELPAKET"), QStringLiteral("1"), QStringLiteral("00"), QStringLiteral("2022-10-17"), kSign, QStringLiteral("  1")),
      Line(QStringLiteral("PT03"), QStringLiteral("KVARTSPAKET"), QStringLiteral("4"), QStringLiteral("00"), QStringLiteral("2022-10-17"), kSign, QStringLiteral("  2")),
  }));
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("2"));
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

// A record another program holds locked: one already in its normalised form
// is listed as it stands, without the lock box and without waiting; the other
// program's lock stays as it was.
TEST_F(QueryTest, UnchangedRecordAnotherProgramHoldsLockedIsListedWithoutTheLockBox) {
  const QString pt02 = Record(QStringLiteral("PT02"), QString(), QStringLiteral("HALVPAKET"), QStringLiteral("2"),
                              QStringLiteral("00"), kSign, kToday);
  ASSERT_TRUE(ReplaceRegister({
      Record(QStringLiteral("PT01"), QString(), QStringLiteral("HELPAKET"), QStringLiteral("1"), QStringLiteral("00"), kSign, kToday),
      pt02,
  }));
  const OtherHandleLock other(QStringLiteral("D:\\BRQDAT\\BRQ\\BRQ-DATA.BTR"), QStringLiteral("PT02"));
  ASSERT_EQ(other.status, 0);
  ASSERT_TRUE(Start()) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
  EXPECT_EQ(Lines(), (QStringList{
      Line(QStringLiteral("PT01"), QStringLiteral("HELPAKET"), QStringLiteral("1"), QStringLiteral("00"), QStringLiteral("2022-10-17"), kSign, QStringLiteral("  1")),
      Line(QStringLiteral("PT02"), QStringLiteral("HALVPAKET"), QStringLiteral("2"), QStringLiteral("00"), QStringLiteral("2022-10-17"), kSign, QStringLiteral("  2")),
  }));
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("PT02")), pt02);
  EXPECT_NE(LockStatusFromOtherHandle(QStringLiteral("PT02")), 0) << "the other program still holds its lock";
  EXPECT_EQ(window->ListActive, 1);
}

// A record the normaliser changes is rewritten only under its lock: while
// another program holds it the listing waits (the lock box; ST&ÄNG tries
// again), and once the lock is given back the record is read again, locked,
// and rewritten in its normalised form; no lock is left behind.
TEST_F(QueryTest, RecordTheNormaliserChangesIsRewrittenUnderItsLock) {
  ASSERT_TRUE(ReplaceRegister({
      Record(QStringLiteral("PT01"), QString(), QStringLiteral("HELPAKET"), QStringLiteral("1"), QStringLiteral("00"), kSign, kToday),
      Record(QStringLiteral("PT02"), QString(), QStringLiteral("halvpaket"), QStringLiteral("2"), QStringLiteral("00"), kSign, kToday),
  }));
  auto other = std::make_unique<OtherHandleLock>(QStringLiteral("D:\\BRQDAT\\BRQ\\BRQ-DATA.BTR"), QStringLiteral("PT02"));
  ASSERT_EQ(other->status, 0);
  seams->boxes.Then(QStringLiteral("CmdExit")).Then(QStringLiteral("CmdExit"), [&](QWidget*) { other.reset(); });
  ASSERT_TRUE(Start()) << BoxLog();
  ASSERT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
  for (const BoxSeen& box : seams->boxes.seen)
    EXPECT_EQ(box.text,
              QStringLiteral("Nyckel 'PT02' är LÅST av ANNAT program!\r\n\r\nDatabas D:\\BRQDAT \\BRQ\\BRQ-DATA.BTR"));
  EXPECT_EQ(Lines(), (QStringList{
      Line(QStringLiteral("PT01"), QStringLiteral("HELPAKET"), QStringLiteral("1"), QStringLiteral("00"), QStringLiteral("2022-10-17"), kSign, QStringLiteral("  1")),
      Line(QStringLiteral("PT02"), QStringLiteral("HALVPAKET"), QStringLiteral("2"), QStringLiteral("00"), QStringLiteral("2022-10-17"), kSign, QStringLiteral("  2")),
  }));
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("PT02")),
            Record(QStringLiteral("PT02"), QString(), QStringLiteral("HALVPAKET"), QStringLiteral("2"), QStringLiteral("00"), kSign, kToday));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("PT02")), 0);
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(QueryTest, NumberBeyondThreeDigitsIsReportedOnceAndTheListGoesOn) {
  QStringList records;
  for (int n = 0; n < 1000; ++n)
    records << Record(QStringLiteral("X%1").arg(n, 3, 10, QLatin1Char('0')), QString(), QStringLiteral("POST"),
                      QStringLiteral("0"), QStringLiteral("00"), kSign, kToday);
  records << Record(QStringLiteral("Y000"), QString(), QStringLiteral("POST"), QStringLiteral("0"),
                    QStringLiteral("00"), kSign, kToday);
  ASSERT_TRUE(ReplaceRegister(records));
  seams->boxes.Then(QStringLiteral("CmdExit"));
  ASSERT_TRUE(Start()) << BoxLog();
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(0).kind, KindError);
  EXPECT_TRUE(seams->boxes.seen.at(0).text.contains(QStringLiteral("FÖRE"))) << BoxLog();
  const QStringList lines = Lines();
  ASSERT_EQ(lines.size(), 1001 + 10);  // a separator before X1.., X2.., ... X9.. and Y0..
  EXPECT_TRUE(lines.at(RowOf(QStringLiteral("X998"))).endsWith(QStringLiteral(" 999")));
  EXPECT_EQ(lines.at(RowOf(QStringLiteral("X999"))).size(), 66);
  EXPECT_TRUE(lines.at(RowOf(QStringLiteral("X999"))).endsWith(QStringLiteral(" 1000")));
  EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" 1001")));
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("1011"));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

// A listing broken off at the list limit leaves the abort state until the next
// listing: a deletion asked for then deletes nothing, asks nothing and lists
// the register anew.
TEST_F(QueryTest, DeletionAfterAListingStoppedAtTheLimitDeletesNothingAndListsAnew) {
  QStringList records;
  for (const char* kod : {"AA01", "AA02", "BB01", "BB02", "CC01", "CC02"})
    records << Record(QLatin1String(kod), QString(), QStringLiteral("POST"), QStringLiteral("0"), QStringLiteral("00"),
                      kSign, kToday);
  ASSERT_TRUE(ReplaceRegister(records));
  ASSERT_TRUE(Start()) << BoxLog();
  ASSERT_EQ(Lines().size(), 8);
  const QString limit = QStringLiteral("Utförd INDEXERING ger MAX och BEARBETNING avbryts!");
  // A limit this register reaches: the listing after the deletion of CC02
  // stops at the line at position 4 with the limit's message.
  MaxListIndex = 3;
  seams->boxes.Then(QStringLiteral("CmdJa")).Then(QStringLiteral("CmdExit"));
  EnterOn(RowOf(QStringLiteral("CC02")));
  ASSERT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(1).text, limit);
  EXPECT_EQ(seams->boxes.seen.at(1).kind, KindError);
  EXPECT_EQ(Lines().size(), 5);  // AA01, AA02, ----, BB01, BB02
  EXPECT_FALSE(ExportedRecords().contains(QStringLiteral("CC02")));
  EXPECT_EQ(AbortFlag, 1);

  // Another program deletes AA02 meanwhile; the user asks to delete AA01.
  ASSERT_EQ(DeleteFromOtherHandle(QStringLiteral("AA02")), 0);
  const QMap<QString, QString> stored = ExportedRecords();
  seams->boxes.Then(QStringLiteral("CmdExit"));
  EnterOn(RowOf(QStringLiteral("AA01")));
  // No question; the new listing stops at the limit again and says so.
  ASSERT_EQ(seams->boxes.seen.size(), 3u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(2).text, limit);
  EXPECT_EQ(ExportedRecords(), stored);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("AA01")), 0);
  const QStringList lines = Lines();
  ASSERT_EQ(lines.size(), 5);  // AA01, BB01, BB02, ----, CC01 (no separator after a first group of one)
  EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("AA01"))) << lines.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(RowOf(QStringLiteral("AA02")), -1);
  EXPECT_EQ(FocusName(), QStringLiteral("CmdExit"));
  EXPECT_EQ(SuppressEvents, 0);
  EXPECT_EQ(seams->boxes.unexpected, 0);
  MaxListIndex = 32765;
}

TEST_F(QueryTest, UserWithoutRightsIsSentBackToTheMenu) {
  // The menu is installed (a stand-in where it is not built: the launcher double starts nothing).
  const QString menu = RealPathOf(QStringLiteral("P:\\VENKPRG\\BRQ\\BRQMENYN.EXE"));
  ASSERT_TRUE(QFile::exists(menu) || QFile::copy(QStringLiteral(BRQ_BUILD_DIR_PATH "/bin/standin"), menu));
  seams->boxes.Then(QStringLiteral("CmdExit"));
  PrepareProgramStart(QStringLiteral("BRQF0100"), QStringLiteral("GÄST"));
  window = std::make_unique<QueryWindow>();
  EXPECT_THROW(window->Load(), ProgramEnded);
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.at(0).text.startsWith(
      QStringLiteral("Angivet SIGNATUR-id 'GÄST' tillåts EJ anropa BRQF0100-programmet!")))
      << BoxLog();
  EXPECT_EQ(window->ListModel->rowCount(), 0);
  ASSERT_EQ(seams->launcher.starts.size(), 1u);
  EXPECT_TRUE(seams->launcher.starts.at(0).program.endsWith(QStringLiteral("/BRQMENYN.EXE")));
}

// The list is handed to the view in batches that grow with it, by count and
// by time: a listing of 30 000 lines is published a bounded number of times
// whether a line takes a microsecond or ten milliseconds to read.
TEST(QueryListBatches, ABatchIsDueByCountOrByTimeAndGrowsWithTheList) {
  using M = RegisterListModel;
  const struct {
    int shown, pending;
    qint64 ms;
    bool due;
  } cases[] = {
      {0, 63, 1000, false},     // by time: fewer than 64 lines wait
      {0, 64, 1000, true},      // by time: 64 lines once a quarter second has gone by
      {0, 64, 249, false},      // not yet by time, too few by count
      {0, 255, 0, false},       // by count: 256 lines at the least
      {0, 256, 0, true},
      {4000, 1999, 0, false},   // by count: half of what is shown
      {4000, 2000, 0, true},
      {4000, 249, 1000, false}, // by time: a sixteenth of what is shown
      {4000, 250, 250, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(M::BatchDue(c.shown, c.pending, c.ms), c.due) << c.shown << " " << c.pending << " " << c.ms;

  for (const double usPerLine : {1.0, 30.0, 100.0, 1000.0, 10000.0}) {
    int shown = 0, pending = 0, batches = 0;
    double now = 0, last = 0;
    for (int line = 0; line < 30000; ++line) {
      now += usPerLine;
      ++pending;
      if (M::BatchDue(shown, pending, qint64((now - last) / 1000))) {
        shown += pending;
        pending = 0;
        last = now;
        ++batches;
      }
    }
    EXPECT_LE(batches, 72) << usPerLine << " us a line";
    EXPECT_GE(batches, 10) << usPerLine << " us a line";
  }
}

}  // namespace
}  // namespace brq::test
