#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/qcp1252.h"
#include "runtime/runtime_fixture.h"

namespace brq::test {
namespace {

const QString kLink = QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT");

// Encodes each line as CP1252 and ends each one, the last included, with CRLF.
QByteArray Lines(const QStringList& lines) {
  QByteArray b;
  for (const QString& l : lines) b += ToCp1252(l) + "\r\n";
  return b;
}

// A well-formed link file; date and time as the fake clock stands.
QStringList GoodLines() {
  return {
      QStringLiteral("2024-03-05") + QStringLiteral("14:07:09") + QStringLiteral("BRQMENYN") + QStringLiteral("TESTPROG") +
          FixText(QStringLiteral("Sågverket i Öst AB"), 30) + QStringLiteral("R1 "),
      QStringLiteral(" BRQABCD") + FixText(QStringLiteral("Anna Åberg"), 30) + QStringLiteral("JBRQ"),
      QStringLiteral("PFX") + FixText(QStringLiteral("PARAMETER ÄR FRI"), 60) + QStringLiteral("MRESH") +
          QStringLiteral("SVANS·ÅÄÖ"),
      QStringLiteral("TESTPROGEN STRÄNG/1/-2/1,5/2,25/3,125/-4,5/X/Y/"),
      QStringLiteral("BRQV0100"),
      QStringLiteral("L6C"),
  };
}

class LinkAreaTest : public RuntimeFixture {};

TEST_F(LinkAreaTest, ReadThenWriteGivesTheSameBytesAndEveryField) {
  StartRuntime(QStringLiteral("2022-10-16"));
  Write(kLink, Lines(GoodLines()));
  qint16 result = 0;
  ReadLinkArea(result);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(Exists(kLink)) << "the link file is deleted once read";
  EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join(QLatin1Char('\n')).toStdString();

  EXPECT_EQ(Link.CallerProgram, QStringLiteral("BRQMENYN"));
  EXPECT_EQ(Link.TargetProgram, QStringLiteral("TESTPROG"));
  EXPECT_EQ(Link.InstallationName, FixText(QStringLiteral("Sågverket i Öst AB"), 30));
  EXPECT_EQ(Link.Line1Reserve, QStringLiteral("R1 "));
  EXPECT_EQ(Link.Line2Mark, QStringLiteral(" "));
  EXPECT_EQ(Link.TargetSystem, QStringLiteral("BRQ"));
  EXPECT_EQ(Link.UserSign, QStringLiteral("ABCD"));
  EXPECT_EQ(Link.UserName, FixText(QStringLiteral("Anna Åberg"), 30));
  EXPECT_EQ(Link.HelpTextFlag, QStringLiteral("J"));
  EXPECT_EQ(Link.MenuSystem, QStringLiteral("BRQ"));
  EXPECT_EQ(Link.LinkPrefix, QStringLiteral("PFX"));
  EXPECT_EQ(Link.LinkParameter, FixText(QStringLiteral("PARAMETER ÄR FRI"), 60));
  EXPECT_EQ(Link.Line3Mark, QStringLiteral("M"));
  EXPECT_EQ(Link.Line3Reserve, QStringLiteral("RES"));
  EXPECT_EQ(Link.ExitCode, QStringLiteral("H"));
  EXPECT_EQ(Link.LinkTail, QStringLiteral("SVANS·ÅÄÖ"));
  EXPECT_EQ(Link.ChainProgram, QStringLiteral("TESTPROG"));
  EXPECT_EQ(Link.LinkString, QStringLiteral("EN STRÄNG"));
  EXPECT_EQ(Link.Int1, 1);
  EXPECT_EQ(Link.Int2, -2);
  EXPECT_FLOAT_EQ(Link.Single1, 1.5f);
  EXPECT_FLOAT_EQ(Link.Single2, 2.25f);
  EXPECT_DOUBLE_EQ(Link.Double1, 3.125);
  EXPECT_DOUBLE_EQ(Link.Double2, -4.5);
  EXPECT_EQ(Link.Char1, QStringLiteral("X"));
  EXPECT_EQ(Link.Char2, QStringLiteral("Y"));
  EXPECT_EQ(Link.ReturnProgram, QStringLiteral("BRQV0100"));
  EXPECT_EQ(Link.Line6Code, QStringLiteral("L6C"));
  EXPECT_EQ(ChainFlag, QStringLiteral("J"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("TESTPROG · ABCD · 2022-10-16"));

  WriteLinkArea(result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Read(kLink), Lines(GoodLines()));
  struct stat st {};
  // lstat checks the file itself rather than a link target: it must be a plain file with mode
  // 0600.
  ASSERT_EQ(::lstat(QFile::encodeName(Real(kLink)).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(QDir(QFileInfo(Real(kLink)).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1)
      << "no temporary file left beside it";
}

TEST_F(LinkAreaTest, WritingStampsTheClocksDateAndTime) {
  Write(kLink, Lines(GoodLines()));
  qint16 result = 0;
  ReadLinkArea(result);
  seams->clock.Set(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)));
  WriteLinkArea(result);
  EXPECT_EQ(result, 0);
  QStringList expected = GoodLines();
  // The first 18 characters are the date (10) and time (8), so only the stamp changes on a write.
  expected[0].replace(0, 18, QStringLiteral("2025-12-3123:59:58"));
  EXPECT_EQ(Read(kLink), Lines(expected));
}

// Its last step lets events through and does not wait: nothing on the clock.
TEST_F(LinkAreaTest, TheLastStepLetsEventsThroughWithoutWaiting) {
  StartRuntime(QStringLiteral("2022-10-16"));
  Write(kLink, Lines(GoodLines()));
  bool ran = false;
  // The queued call can run only if the read processes pending events.
  QMetaObject::invokeMethod(window.get(), [&ran] { ran = true; }, Qt::QueuedConnection);
  seams->clock.sleeps.clear();
  const qint64 slept = seams->clock.sleptMs;
  qint16 result = 0;
  ReadLinkArea(result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(ran) << "a queued event runs during the read";
  EXPECT_TRUE(seams->clock.sleeps.empty());
  EXPECT_EQ(seams->clock.sleptMs, slept);
}

TEST_F(LinkAreaTest, NumbersAreReadWithPointOrCommaAndWrittenWithComma) {
  QStringList lines = GoodLines();
  // The first item is the eight-character program alone, so the string is empty. " 1 2" reads as
  // 12, and 1.5 is read with a point but written back as 1,5.
  lines[3] = QStringLiteral("TESTPROG/ 1 2/0/1.5/0/0,25/7/ / /");
  Write(kLink, Lines(lines));
  qint16 result = 0;
  ReadLinkArea(result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(Link.Int1, 12) << "blanks inside a number item are removed";
  EXPECT_FLOAT_EQ(Link.Single1, 1.5f);
  EXPECT_DOUBLE_EQ(Link.Double1, 0.25);
  EXPECT_EQ(Link.Char1, QStringLiteral(" "));
  EXPECT_EQ(Link.LinkString, QString());
  EXPECT_EQ(FormatLinkLines(Link)[3], QStringLiteral("TESTPROG/12/0/1,5/0/0,25/7/ / /"));
}

TEST_F(LinkAreaTest, MissingCharacterItemsLeaveBlanks) {
  QStringList lines = GoodLines();
  lines[3] = QStringLiteral("TESTPROG/0/0/0/0/0/0/X/");
  Write(kLink, Lines(lines));
  qint16 result = 0;
  ReadLinkArea(result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Link.Char1, QStringLiteral("X"));
  EXPECT_EQ(Link.Char2, QStringLiteral(" "));
  EXPECT_TRUE(BoxTexts().isEmpty());
}

TEST_F(LinkAreaTest, LinkTailIsWhatFollowsColumn68) {
  const struct {
    int length;
    QString tail;
  } cases[] = {{68, QString()}, {75, QStringLiteral("1234567")}, {60, QString()}};
  for (const auto& c : cases) {
    QStringList lines = GoodLines();
    lines[2] = (QString(67, QLatin1Char('p')) + QStringLiteral("H1234567")).left(c.length);
    Write(kLink, Lines(lines));
    qint16 result = 0;
    ReadLinkArea(result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Link.LinkTail, c.tail) << c.length;
    EXPECT_EQ(Link.ExitCode, c.length >= 68 ? QStringLiteral("H") : QStringLiteral(" ")) << c.length;
  }
}

// Every way a link file can be unusable: result 1, a message, and the file
// gone where it can be deleted.
TEST_F(LinkAreaTest, UnusableFilesGiveResultOneAndAreRemoved) {
  const QString path = QStringLiteral("'C:\\WINVENK\\SYSTEM\\LINKAREA.DAT'");
  // How each case damages or guards the file apart from its content.
  enum Setup { Plain, WorldWritable, ForeignOwner, Symlink, Unreadable, Undeletable };
  const struct {
    const char* name;
    QStringList lines;
    Setup setup;
    QString message;     // start of the first box text
    bool removed;
  } cases[] = {
      {"three lines", GoodLines().mid(0, 3), Plain, QStringLiteral("Filen ") + path + QStringLiteral(" kan EJ läsas!"), true},
      {"no slash", [] { auto l = GoodLines(); l[3] = QStringLiteral("TESTPROG 1 2 3"); return l; }(), Plain,
       QStringLiteral("Spara STRÄNGEN från LINKDATA kan EJ utföras!"), true},
      {"slash inside the name", [] { auto l = GoodLines(); l[3] = QStringLiteral("TEST/ROG/0/0/0/0/0/0/ / /"); return l; }(),
       Plain, QStringLiteral("Spara STRÄNGEN från LINKDATA kan EJ utföras!"), true},
      {"not a number", [] { auto l = GoodLines(); l[3] = QStringLiteral("TESTPROG/1/X/0/0/0/0/ / /"); return l; }(), Plain,
       QStringLiteral("Avsedd KONVERTERING från LINKDATA kan EJ utföras!"), true},
      {"too few numbers", [] { auto l = GoodLines(); l[3] = QStringLiteral("TESTPROG/1/2/3/"); return l; }(), Plain,
       QStringLiteral("Avsedd KONVERTERING från LINKDATA kan EJ utföras!"), true},
      {"integer overflow", [] { auto l = GoodLines(); l[3] = QStringLiteral("TESTPROG/40000/0/0/0/0/0/ / /"); return l; }(),
       Plain, QStringLiteral("Avsedd KONVERTERING från LINKDATA kan EJ utföras!"), true},
      {"writable by others", GoodLines(), WorldWritable, QStringLiteral("Filen ") + path + QStringLiteral(" kan EJ öppnas!"), true},
      {"another owner", GoodLines(), ForeignOwner, QStringLiteral("Filen ") + path + QStringLiteral(" kan EJ öppnas!"), true},
      {"symbolic link", GoodLines(), Symlink, QStringLiteral("Filen ") + path + QStringLiteral(" kan EJ öppnas!"), true},
      {"unreadable", GoodLines(), Unreadable, QStringLiteral("Filen ") + path + QStringLiteral(" kan EJ öppnas!"), true},
      {"undeletable", GoodLines(), Undeletable, QStringLiteral("Filen ") + path + QStringLiteral(" kan EJ makuleras!"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seams->boxes.seen.clear();
    seams->files.unreadable.clear();
    seams->files.undeletable.clear();
    Link = EmptyLinkRecord();
    const QString real = Real(kLink);
    QFile::remove(real);
    QString target;
    if (c.setup == Symlink) {
      target = drives.filePath(QStringLiteral("elsewhere.dat"));
      QFile t(target);
      ASSERT_TRUE(t.open(QIODevice::WriteOnly));
      t.write(Lines(c.lines));
      t.close();
      ASSERT_TRUE(QFile::link(target, real));
    } else {
      Write(kLink, Lines(c.lines));
    }
    if (c.setup == WorldWritable) ::chmod(QFile::encodeName(real).constData(), 0666);
    if (c.setup == ForeignOwner) {
      // Only root can give a file away, so this case is skipped for other users.
      if (::geteuid() != 0) continue;  // only root can give a file away
      ASSERT_EQ(::chown(QFile::encodeName(real).constData(), 4242, 4242), 0);
    }
    if (c.setup == Unreadable) seams->files.unreadable.insert(real);
    if (c.setup == Undeletable) seams->files.undeletable.insert(real);

    qint16 result = 0;
    ReadLinkArea(result);
    EXPECT_EQ(result, 1);
    ASSERT_FALSE(BoxTexts().isEmpty());
    EXPECT_TRUE(BoxTexts().first().startsWith(c.message)) << BoxTexts().first().toStdString();
    // Removed means that neither the file nor a dangling link remains; isSymLink catches a link
    // that exists checks miss.
    EXPECT_EQ(!QFileInfo(real).exists() && !QFileInfo(real).isSymLink(), c.removed);
    if (c.setup == Symlink) {
      EXPECT_TRUE(QFileInfo::exists(target)) << "the link goes, not what it points at";
      QFile::remove(target);
    }
  }
}

TEST_F(LinkAreaTest, MissingFileGivesResultOneAndLeavesTheFields) {
  qint16 result = 0;
  ReadLinkArea(result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Filen 'C:\\WINVENK\\SYSTEM\\LINKAREA.DAT' finns EJ skapad!")});
  EXPECT_EQ(Link.UserSign, QStringLiteral("    "));
  // A second read after a good one finds nothing.
  Write(kLink, Lines(GoodLines()));
  // A good read deletes the file, so the read right after it finds nothing and gives result 1.
  ReadLinkArea(result);
  EXPECT_EQ(result, 0);
  ReadLinkArea(result);
  EXPECT_EQ(result, 1);
}

TEST_F(LinkAreaTest, FieldsReadBeforeTheDamageAreKept) {
  QStringList lines = GoodLines();
  lines[3] = QStringLiteral("TESTPROG/1/2/3/4/Q/6/ / /");
  Write(kLink, Lines(lines));
  qint16 result = 0;
  ReadLinkArea(result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Link.UserSign, QStringLiteral("ABCD"));
  EXPECT_EQ(Link.ChainProgram, QStringLiteral("TESTPROG"));
  EXPECT_EQ(Link.Int1, 1);
  EXPECT_EQ(Link.Single2, 4);
  EXPECT_EQ(Link.Double1, 0) << "the failing item leaves its field";
  EXPECT_EQ(Link.Double2, 0) << "the item after the failing one is not read";
  EXPECT_EQ(Link.ReturnProgram, QStringLiteral("        "));
}

TEST_F(LinkAreaTest, AFailedWriteLeavesNoFile) {
  // The files seam makes writing fail; the check below shows that no partial or temporary file
  // remains.
  seams->files.unwritable.insert(Real(kLink));
  qint16 result = 0;
  WriteLinkArea(result);
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(Exists(kLink));
  ASSERT_EQ(BoxTexts().size(), 1);
  EXPECT_TRUE(BoxTexts().first().startsWith(QStringLiteral("Filen 'C:\\WINVENK\\SYSTEM\\LINKAREA.DAT' kan EJ ")));
  EXPECT_TRUE(QDir(QFileInfo(Real(kLink)).absolutePath()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(LinkAreaTest, CaptionChainFlagExitCaptionAndHint) {
  StartRuntime(QStringLiteral("2022-10-16"));
  const struct {
    QString userSign, chainProgram, returnProgram;
    // A nonblank user sign replaces VENK in the caption, and the chain flag is J when the chain
    // program is TESTPROG. The exit button reads MEN&YN when chaining, &ÅTER when a return program
    // is named, and ST&ÄNG when neither applies; the hint follows the button.
    QString caption, chainFlag, exitCaption, hint;
  } cases[] = {
      {QStringLiteral("ABCD"), QStringLiteral("TESTPROG"), QStringLiteral("BRQV0100"), QStringLiteral("TESTPROG · ABCD · 2022-10-16"),
       QStringLiteral("J"), QStringLiteral("MEN&YN"), QStringLiteral("Tryck [MENYN] för ANROP av TES-menyn!")},
      {QStringLiteral("    "), QStringLiteral("BRQMENYN"), QStringLiteral("BRQV0100"), QStringLiteral("TESTPROG · VENK · 2022-10-16"),
       QStringLiteral("N"), QStringLiteral("&ÅTER"), QStringLiteral("Tryck [ÅTER] för ANROP av BRQV0100-programmet!")},
      {QStringLiteral("    "), QStringLiteral("        "), QStringLiteral("        "), QStringLiteral("TESTPROG · VENK · 2022-10-16"),
       QStringLiteral("N"), QStringLiteral("ST&ÄNG"), QStringLiteral("Tryck [STÄNG] för AVSLUTA programmet!")},
  };
  for (const auto& c : cases) {
    // ApplyLinkContext changes the caption from the base, so both are restored before each case.
    BaseCaption = QStringLiteral("TESTPROG · VENK · 2022-10-16");
    window->setWindowTitle(BaseCaption);
    UserSign = c.userSign;
    ChainProgram = c.chainProgram;
    ReturnProgram = c.returnProgram;
    ApplyLinkContext();
    EXPECT_EQ(window->windowTitle(), c.caption);
    EXPECT_EQ(ChainFlag, c.chainFlag);
    SetExitButtonCaption();
    EXPECT_EQ(window->CmdExit->text(), c.exitCaption);
    HintExitButton();
    EXPECT_EQ(window->Mf->text(), c.hint);
  }
}

}  // namespace
}  // namespace brq::test
