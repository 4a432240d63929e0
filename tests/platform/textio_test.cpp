/*
 * Exercises the text-file layer on logical drive paths mapped under a temporary folder: opening
 * numbered channels for input, output or append, reading lines, writing CR LF lines in
 * Windows-1252, deleting, and the pending error each failure leaves. Output is put under its name
 * only on close, after the file and then its folder are flushed; per-user files are written
 * private and checked on open. TestSeams lets a test mark paths unwritable, undeletable or
 * unsyncable, and records each flush.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/qcp1252.h"
#include "platform/runerror.h"
#include "platform/testdoubles.h"
#include "platform/textio.h"

namespace brq {
namespace {

class TextIoTest : public ::testing::Test {
 protected:
  // VENK_DRIVES points the logical drives at the temporary folder, so C:\T becomes its C/T
  // subfolder, made here because output into a missing folder fails.
  void SetUp() override {
    qputenv("VENK_DRIVES", QFile::encodeName(dir.path()));
    QDir(dir.path()).mkpath(QStringLiteral("C/T"));
  }
  void TearDown() override { TextClose(0); }
  // RealPath's result is dereferenced unchecked, so this is only called with logical paths that
  // map to a real one.
  QString RealOf(const char* logical) { return *RealPath(QString::fromLatin1(logical)); }
  void Put(const char* logical, const QByteArray& bytes) {
    QFile f(RealOf(logical));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray Get(const char* logical) {
    QFile f(RealOf(logical));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
  }
  QTemporaryDir dir;
  TestSeams seams;
};

TEST_F(TextIoTest, LineEndsAndWindows1252AreRead) {
  const struct {
    const char* name;
    QByteArray bytes;
    QStringList lines;
  } cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR", "a\rb\r", {"a", "b"}},
      {"mixed, no end on the last", "a\r\n\nb\rc", {"a", "", "b", "c"}},
      {"empty lines kept", "\r\n\r\n", {"", ""}},
      {"Windows-1252", "\xc5\xc4\xd6\xb7\x80\r\n", {QStringLiteral("ÅÄÖ·€")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put("C:\\T\\IN.DAT", c.bytes);
    ASSERT_TRUE(TextOpen(1, QStringLiteral("C:\\T\\IN.DAT"), FileMode::Input));
    QStringList got;
    QString line;
    while (TextLineInput(1, line)) got << line;
    // Reading stops when TextLineInput returns false, and running past the last line sets
    // ErrInputPastEnd.
    EXPECT_EQ(PendingError().Number, ErrInputPastEnd);
    EXPECT_EQ(got, c.lines);
    TextClose(1);
  }
}

TEST_F(TextIoTest, WrittenWithCrLfInWindows1252AndPutInPlaceOnClose) {
  ASSERT_TRUE(TextOpen(2, QStringLiteral("C:\\T\\UT.DAT"), FileMode::Output));
  ASSERT_TRUE(TextPrintLine(2, QStringLiteral("Åsa·1")));
  ASSERT_TRUE(TextPrintLine(2, QString()));
  EXPECT_EQ(Get("C:\\T\\UT.DAT"), QByteArray("<none>")) << "nothing in place before the close";
  ASSERT_TRUE(TextClose(2));
  EXPECT_EQ(Get("C:\\T\\UT.DAT"), QByteArray("\xc5sa\xb7" "1\r\n\r\n"));
  // Append reopens the finished file and adds its line after the existing bytes.
  ASSERT_TRUE(TextOpen(2, QStringLiteral("C:\\T\\UT.DAT"), FileMode::Append));
  ASSERT_TRUE(TextPrintLine(2, QStringLiteral("x")));
  ASSERT_TRUE(TextClose(2));
  EXPECT_EQ(Get("C:\\T\\UT.DAT"), QByteArray("\xc5sa\xb7" "1\r\n\r\nx\r\n"));
}

TEST_F(TextIoTest, PerUserFilesMustBeTheUsersOwnAndAreWrittenPrivate) {
  ASSERT_TRUE(TextOpen(1, QStringLiteral("C:\\T\\MY.DAT"), FileMode::Output, true));
  TextPrintLine(1, QStringLiteral("x"));
  ASSERT_TRUE(TextClose(1));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(RealOf("C:\\T\\MY.DAT")).constData(), &st), 0);
  // Per-user output is created with mode 0600, readable and writable by the owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(TextOpen(1, QStringLiteral("C:\\T\\MY.DAT"), FileMode::Input, true));
  TextClose(1);
  ::chmod(QFile::encodeName(RealOf("C:\\T\\MY.DAT")).constData(), 0622);
  EXPECT_FALSE(TextOpen(1, QStringLiteral("C:\\T\\MY.DAT"), FileMode::Input, true));
  EXPECT_TRUE(TextOpen(1, QStringLiteral("C:\\T\\MY.DAT"), FileMode::Input, false)) << "other files need no such care";
}

TEST_F(TextIoTest, FailuresSetThePendingError) {
  ClearPendingError();
  EXPECT_FALSE(TextOpen(1, QStringLiteral("C:\\T\\NONE.DAT"), FileMode::Input));
  EXPECT_EQ(PendingError().Number, ErrFileNotFound);
  // A ".." segment gives ErrPathNotFound rather than ErrFileNotFound.
  EXPECT_FALSE(TextOpen(1, QStringLiteral("C:\\T\\..\\X.DAT"), FileMode::Input));
  EXPECT_EQ(PendingError().Number, ErrPathNotFound);
  EXPECT_FALSE(TextOpen(1, QStringLiteral("C:\\NODIR\\X.DAT"), FileMode::Output));
  seams.files.unwritable.insert(RealOf("C:\\T\\LOCKED.DAT"));
  EXPECT_FALSE(TextOpen(1, QStringLiteral("C:\\T\\LOCKED.DAT"), FileMode::Output));
  QString line;
  // Channel 9 was never opened, so reading it gives ErrBadFileMode and printing to it fails too.
  EXPECT_FALSE(TextLineInput(9, line));
  EXPECT_EQ(PendingError().Number, ErrBadFileMode);
  EXPECT_FALSE(TextPrintLine(9, line));
}

TEST_F(TextIoTest, DrivesAndDeletes) {
  // Drive letters are taken with or without the colon and in either case; only C has a folder
  // under the temporary one, so Q is absent.
  EXPECT_TRUE(DriveExistsLogical(QStringLiteral("C:")));
  EXPECT_TRUE(DriveExistsLogical(QStringLiteral("c")));
  EXPECT_FALSE(DriveExistsLogical(QStringLiteral("Q:")));
  EXPECT_FALSE(DriveExistsLogical(QString()));
  Put("C:\\T\\DEL.DAT", "x");
  seams.files.undeletable.insert(RealOf("C:\\T\\DEL.DAT"));
  EXPECT_FALSE(TextDelete(QStringLiteral("C:\\T\\DEL.DAT")));
  seams.files.undeletable.clear();
  EXPECT_TRUE(TextDelete(QStringLiteral("C:\\T\\DEL.DAT")));
  EXPECT_FALSE(FileExistsLogical(QStringLiteral("C:\\T\\DEL.DAT")));
  EXPECT_TRUE(TextDelete(QStringLiteral("C:\\T\\DEL.DAT"))) << "a file that is not there is gone";
}

// A file written whole is flushed before it takes its name, and its folder
// after; a flush that fails leaves no file under the name and no temporary one.
TEST_F(TextIoTest, AFileWrittenWholeIsFlushedBeforeTheRenameAndTheFolderAfter) {
  const QString real = RealOf("C:\\T\\LINK.DAT");
  const QString folder = QFileInfo(real).absolutePath();
  for (const bool perUser : {true, false}) {
    SCOPED_TRACE(perUser);
    seams.files.synced.clear();
    ASSERT_TRUE(TextOpen(1, QStringLiteral("C:\\T\\LINK.DAT"), FileMode::Output, perUser));
    TextPrintLine(1, QStringLiteral("rad"));
    ASSERT_TRUE(TextClose(1));
    // With and without the per-user flag the file is flushed before its folder, and
    // WritePerUserFile keeps the same order.
    EXPECT_EQ(seams.files.synced, (QStringList{real, folder}));
    EXPECT_EQ(Get("C:\\T\\LINK.DAT"), QByteArray("rad\r\n"));
  }
  seams.files.synced.clear();
  ASSERT_TRUE(WritePerUserFile(RealOf("C:\\T\\CLIP.DAT"), "text"));
  EXPECT_EQ(seams.files.synced, (QStringList{RealOf("C:\\T\\CLIP.DAT"), folder}));

  for (const QString& failing : {real, folder}) {
    SCOPED_TRACE(failing.toStdString());
    QFile::remove(real);
    // Each pass makes one flush fail, first the file's, then the folder's; the file removed just
    // before lets its absence show that nothing was put in place.
    seams.files.unsyncable = {failing};
    ClearPendingError();
    ASSERT_TRUE(TextOpen(1, QStringLiteral("C:\\T\\LINK.DAT"), FileMode::Output, true));
    TextPrintLine(1, QStringLiteral("ny"));
    EXPECT_FALSE(TextClose(1));
    EXPECT_EQ(PendingError().Number, ErrDeviceIo);
    EXPECT_FALSE(QFile::exists(real));
    // CLIP.DAT, left by WritePerUserFile above, must be the only file, hidden ones included.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{QStringLiteral("CLIP.DAT")}))
        << "no temporary file is left";
  }
}

// Input never blocks and never reads without end: only regular files of at
// most the bound are read; a file opened for append is read whole.
TEST_F(TextIoTest, OnlyRegularFilesUpToTheBoundAreRead) {
  const QString in = QStringLiteral("C:\\T\\IN.DAT");
  const QByteArray real = QFile::encodeName(RealOf("C:\\T\\IN.DAT"));
  ASSERT_EQ(::mkfifo(real.constData(), 0644), 0);
  ClearPendingError();
  // A named pipe is refused with ErrPathFileAccess instead of blocking the open.
  EXPECT_FALSE(TextOpen(1, in, FileMode::Input)) << "a named pipe";
  EXPECT_EQ(PendingError().Number, ErrPathFileAccess);
  ::unlink(real.constData());
  ASSERT_EQ(::symlink("/dev/zero", real.constData()), 0);
  EXPECT_FALSE(TextOpen(1, in, FileMode::Input)) << "an endless device";
  EXPECT_FALSE(TextOpen(1, in, FileMode::Append)) << "an endless device";
  ::unlink(real.constData());

  Put("C:\\T\\IN.DAT", QByteArray(kMaxTextFileBytes, 'x'));
  EXPECT_TRUE(TextOpen(1, in, FileMode::Input)) << "exactly the bound";
  TextClose(1);
  Put("C:\\T\\IN.DAT", QByteArray(kMaxTextFileBytes + 1, 'x'));
  EXPECT_FALSE(TextOpen(1, in, FileMode::Input)) << "one byte more";
  EXPECT_EQ(PendingError().Number, ErrPathFileAccess);
  // Append accepts the over-bound file: kMaxTextFileBytes + 1 bytes plus "y" and CR LF gives
  // kMaxTextFileBytes + 4.
  ASSERT_TRUE(TextOpen(1, in, FileMode::Append));
  TextPrintLine(1, QStringLiteral("y"));
  ASSERT_TRUE(TextClose(1));
  EXPECT_EQ(Get("C:\\T\\IN.DAT").size(), kMaxTextFileBytes + 4);

  // A per-user file is not followed through a link.
  Put("C:\\T\\MINE.DAT", "x\r\n");
  ::unlink(real.constData());
  // The link leads to a regular file, so only the per-user flag tells the two opens apart.
  ASSERT_EQ(::symlink(QFile::encodeName(RealOf("C:\\T\\MINE.DAT")).constData(), real.constData()), 0);
  EXPECT_FALSE(TextOpen(1, in, FileMode::Input, true));
  EXPECT_TRUE(TextOpen(1, in, FileMode::Input, false));
}

}  // namespace
}  // namespace brq
