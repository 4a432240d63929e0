/*
 * Tests the numbered text-file layer: opening for input, creating for output, closing, deleting,
 * drive and type checks, and the file error reports. All of it works on logical Windows paths that
 * Real maps into the fixture's temporary drive tree. A failure sets the result argument to 1 and
 * shows a box unless ShowFileErrors is 0. A success sets 0 and leaves the numbered handle open,
 * and CloseTextFile(0) closes every handle.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/runerror.h"
#include "runtime/runtime_fixture.h"

namespace brq::test {
namespace {

class OpenFileTest : public RuntimeFixture {};

const QString kFile = QStringLiteral("C:\\WINVENK\\SYSTEM\\PROV.DAT");

TEST_F(OpenFileTest, OpenForInput) {
  qint16 result = 0;
  OpenForInput(1, kFile, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Filen 'C:\\WINVENK\\SYSTEM\\PROV.DAT' finns EJ skapad!")});
  EXPECT_FALSE(TextIsOpen(1));

  Write(kFile, "rad\r\n");
  OpenForInput(1, kFile, result);
  EXPECT_EQ(result, 0);
  QString line;
  EXPECT_TRUE(TextLineInput(1, line));
  EXPECT_EQ(line, QStringLiteral("rad"));
  OpenForInput(1, kFile, result);
  EXPECT_EQ(result, 0) << "opening a number again starts it afresh";
}

TEST_F(OpenFileTest, CreateForOutputReplacesCreatesOrRefuses) {
  qint16 result = 0;
  Write(kFile, "gammal\r\n");
  // The old file is deleted at once, but the new one does not appear on disk until CloseTextFile.
  // Since nothing was written, it is then empty.
  CreateForOutput(1, kFile, result);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(Exists(kFile)) << "the old file is deleted first";
  CloseTextFile(1);
  EXPECT_EQ(Read(kFile), QByteArray()) << "an empty file after the close";

  Write(kFile, "gammal\r\n");
  // An undeletable real path makes the delete fail with error 75. The create is then refused, the
  // handle stays closed and the old contents survive.
  seams->files.undeletable.insert(Real(kFile));
  CreateForOutput(1, kFile, result);
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(TextIsOpen(1));
  ASSERT_EQ(BoxTexts().size(), 1);
  EXPECT_EQ(BoxTexts()[0], QStringLiteral("Filen 'C:\\WINVENK\\SYSTEM\\PROV.DAT' kan EJ makuleras!\r\n\r\n"
                                          "Fel: 75 · Anropat: OPENFILE\r\n\r\nPath/File access error"));
  EXPECT_EQ(Read(kFile), QByteArray("gammal\r\n"));
}

TEST_F(OpenFileTest, CloseAndDeleteFile) {
  // result starts at 5, so the test sees it cleared even when the file to delete is absent.
  qint16 result = 5;
  CloseAndDeleteFile(1, kFile, result);
  EXPECT_EQ(result, 0) << "a missing file";
  Write(kFile, "x");
  OpenForInput(1, kFile, result);
  CloseAndDeleteFile(1, kFile, result);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(TextIsOpen(1));
  EXPECT_FALSE(Exists(kFile));
}

TEST_F(OpenFileTest, OpenTextFileChecksDriveAndType) {
  const struct {
    const char* name;
    QString type, path;
    qint16 result;
    QString message;
  } cases[] = {
      {"type X", QStringLiteral("X"), kFile, 1,
       QStringLiteral("Tilldelad FUNKTIONS-typ [X] är EJ tillåten!\r\n\r\nModulen: OPENFILE")},
      {"missing drive", QStringLiteral("R"), QStringLiteral("Q:\\A\\B.DAT"), 1,
       QStringLiteral("Tilldelad DISK-enhet 'Q' finns EJ tillgänglig!\r\n\r\nGör KONTROLL att ENHETEN finns!")},
      {"write", QStringLiteral("W"), kFile, 0, QString()},
      {"append", QStringLiteral("A"), kFile, 0, QString()},
      {"read", QStringLiteral("R"), kFile, 0, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seams->boxes.seen.clear();
    // result is seeded with 7 so each case proves OpenTextFile writes it. Only the W, A and R
    // types succeed, and Q: is not among the drives the fixture creates.
    qint16 result = 7;
    OpenTextFile(1, c.type, c.path, result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(BoxTexts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    EXPECT_EQ(TextIsOpen(1), c.result == 0);
    // Closing every handle between cases frees handle 1 for the next open.
    CloseTextFile(0);
  }
}

TEST_F(OpenFileTest, CheckDriveExistsWithoutADrive) {
  qint16 result = 9;
  // With no drive given, the check shows a warning box and leaves the result untouched, as the
  // seeded 9 shows.
  CheckDriveExists(QString(), result);
  EXPECT_EQ(result, 9);
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen[0].kind, KindWarning);
  EXPECT_EQ(BoxTexts()[0], QStringLiteral("Ingen ENHET för KONTROLL är TILLDELAD funktionen!\r\n\r\nModulen: OPENFILE"));
}

TEST_F(OpenFileTest, ReportsAndTheirWording) {
  // With no pending error each report shows "Fel: 0". Each sets the result to 1 and names the
  // calling module after "Anropat".
  ClearPendingError();
  const struct {
    void (*report)(const QString&, const QString&, qint16&);
    const char* tail;
  } cases[] = {
      {ReportOpenError, "kan EJ öppnas!"},   {ReportCreateError, "kan EJ skapas!"},
      {ReportDeleteError, "kan EJ makuleras!"}, {ReportWriteError, "kan EJ skrivas!"},
      {ReportReadError, "kan EJ läsas!"},    {ReportIncompleteFile, "är EJ komplett!"},
  };
  for (const auto& c : cases) {
    seams->boxes.seen.clear();
    qint16 result = 0;
    c.report(QStringLiteral("C:\\X.DAT"), QStringLiteral("PROGLOAD"), result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Filen 'C:\\X.DAT' ") + QString::fromUtf8(c.tail) +
                                      QStringLiteral("\r\n\r\nFel: 0 · Anropat: PROGLOAD\r\n\r\n")});
  }
  seams->boxes.seen.clear();
  // The empty-file report takes no result argument and has no error-number part.
  ReportEmptyFile(QStringLiteral("C:\\X.DAT"), QStringLiteral("LANGUAGE"));
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Filen 'C:\\X.DAT' har EJ några DATA-poster!\r\n\r\nAnropat: LANGUAGE")});
}

TEST_F(OpenFileTest, ShowFileErrorsZeroSilencesExistenceOpenDriveAndDelete) {
  // Setting ShowFileErrors to 0 silences the existence, drive and delete reports while they still
  // return 1. ReportReadError shows its box regardless.
  ShowFileErrors = 0;
  qint16 result = 0;
  OpenForInput(1, kFile, result);
  EXPECT_EQ(result, 1);
  OpenTextFile(1, QStringLiteral("R"), QStringLiteral("Q:\\A.DAT"), result);
  EXPECT_EQ(result, 1);
  Write(kFile, "x");
  seams->files.undeletable.insert(Real(kFile));
  CloseAndDeleteFile(0, kFile, result);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(BoxTexts().isEmpty());
  ReportReadError(kFile, QStringLiteral("X"), result);
  EXPECT_EQ(BoxTexts().size(), 1) << "the read report does not depend on it";
}

TEST_F(OpenFileTest, CloseTextFileZeroClosesEveryFile) {
  qint16 result = 0;
  // Both output files exist on disk only after the close-all call below.
  CreateForOutput(1, kFile, result);
  CreateForOutput(2, QStringLiteral("C:\\WINVENK\\SYSTEM\\ANDRA.DAT"), result);
  CloseTextFile(0);
  EXPECT_FALSE(TextIsOpen(1));
  EXPECT_FALSE(TextIsOpen(2));
  EXPECT_TRUE(Exists(kFile));
  EXPECT_TRUE(Exists(QStringLiteral("C:\\WINVENK\\SYSTEM\\ANDRA.DAT")));
}

}  // namespace
}  // namespace brq::test

namespace brq::test {
namespace {

// The shared text files are opened without blocking and read only when they
// are regular files of at most the size bound: a named pipe (which would
// block the start-up), a link to an endless device, or a huge file get the
// file's own "cannot be opened" report at once.
TEST_F(OpenFileTest, SharedTextFilesThatAreNoRegularFilesOrTooLargeCannotBeOpened) {
  // The shared files live on the work drive, so W: is set and its system directory made before the
  // readers resolve their paths.
  WorkDrive = QStringLiteral("W:");
  QDir(drives.path()).mkpath(QStringLiteral("W/WINVENK/SYSTEM"));
  struct Reader {
    const char* name;
    QString path;
    std::function<void(qint16&)> read;
  };
  const Reader readers[] = {
      {"DISKUNIT", DiskUnitPath(), [](qint16& r) { ReadDiskUnits(r); }},
      {"LANGUAGE", LanguageFilePath(), [](qint16& r) { LoadLanguages(r); }},
      {"PREFIXEN", PrefixFilePath(), [](qint16& r) { LoadInstalledModules(r); }},
  };
  enum class Kind { Pipe, EndlessDevice, Oversize };
  for (const Reader& reader : readers) {
    // The trace shows the kind as 0, 1 or 2: a pipe, a link to /dev/zero, or an oversize file.
    for (const Kind kind : {Kind::Pipe, Kind::EndlessDevice, Kind::Oversize}) {
      SCOPED_TRACE(std::string(reader.name) + " " + std::to_string(int(kind)));
      const QString real = Real(reader.path);
      QFile::remove(real);
      const QByteArray name = QFile::encodeName(real);
      switch (kind) {
        case Kind::Pipe:
          ASSERT_EQ(::mkfifo(name.constData(), 0644), 0);
          break;
        case Kind::EndlessDevice:
          ASSERT_EQ(::symlink("/dev/zero", name.constData()), 0);
          break;
        case Kind::Oversize: {
          // 20 MB of one-character lines would take long and much memory to read.
          QFile f(real);
          ASSERT_TRUE(f.open(QIODevice::WriteOnly));
          // resize extends the file to 20,000,000 bytes without writing them, well past the size
          // bound.
          ASSERT_TRUE(f.resize(20 * 1000 * 1000));
          break;
        }
      }
      seams->boxes.seen.clear();
      qint16 result = 0;
      reader.read(result);
      EXPECT_EQ(result, 1);
      ASSERT_FALSE(BoxTexts().isEmpty());
      EXPECT_TRUE(BoxTexts().first().startsWith(QStringLiteral("Filen '") + reader.path +
                                                QStringLiteral("' kan EJ öppnas!\r\n\r\nFel: 75")))
          << BoxTexts().first().toStdString();
      // A refused shared file must not leave handle 1 open.
      EXPECT_FALSE(TextIsOpen(1));
      QFile::remove(real);
    }
  }
  // A file of exactly the bound is read.
  Write(kFile, QByteArray(kMaxTextFileBytes - 2, 'x') + "\r\n");
  qint16 result = 1;
  seams->boxes.seen.clear();
  OpenForInput(1, kFile, result);
  EXPECT_EQ(result, 0);
  QString line;
  EXPECT_TRUE(TextLineInput(1, line));
  EXPECT_EQ(line.size(), kMaxTextFileBytes - 2);
  Write(kFile, QByteArray(kMaxTextFileBytes + 1, '\n'));
  OpenForInput(1, kFile, result);
  EXPECT_EQ(result, 1);
}

}  // namespace
}  // namespace brq::test
