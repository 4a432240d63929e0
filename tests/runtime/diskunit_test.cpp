#include "runtime/runtime_fixture.h"

namespace brq::test {
namespace {

const QString kUnits = QStringLiteral("C:\\WINVENK\\SYSTEM\\DISKUNIT.DAT");

// Appends end after every line, the last included, and encodes the text as Latin-1.
QByteArray Crlf(const QStringList& lines, const char* end = "\r\n") {
  QByteArray b;
  for (const QString& l : lines) b += l.toLatin1() + end;
  return b;
}

QStringList EightLines(const QString& mode, const QString& line8 = QStringLiteral("F:G:")) {
  return {QStringLiteral("VENKHUVUD ") + mode + QStringLiteral(" XYZ"),
          QStringLiteral("P:\\PROG"),
          QStringLiteral("D:"),
          QStringLiteral("L4"),
          QStringLiteral("BRQPRG "),
          QStringLiteral("DATA"),
          QStringLiteral("RESERVTEXT12"),
          line8};
}

class DiskUnitTest : public RuntimeFixture {};

TEST_F(DiskUnitTest, ModesAndLineNineFlags) {
  const struct {
    const char* name;
    QByteArray file;
    QString workDrive, flag1, flag2;
  } cases[] = {
      {"8 lines, mode A", Crlf(EightLines(QStringLiteral("A"))), QStringLiteral("F:"), QStringLiteral("J"), QStringLiteral("N")},
      {"8 lines, mode N", Crlf(EightLines(QStringLiteral("N"))), QStringLiteral("G:"), QStringLiteral("N"), QStringLiteral("J")},
      {"8 lines, mode X", Crlf(EightLines(QStringLiteral("X"))), QStringLiteral("  "), QStringLiteral("*"), QStringLiteral("*")},
      {"line 9 J..N", Crlf(EightLines(QStringLiteral("N")) << QStringLiteral("JxyzN")), QStringLiteral("G:"), QStringLiteral("J"),
       QStringLiteral("N")},
      {"empty line 9, mode A", Crlf(EightLines(QStringLiteral("A")) << QString()), QStringLiteral("F:"), QStringLiteral("J"),
       QStringLiteral("N")},
      {"empty line 9, mode X", Crlf(EightLines(QStringLiteral("X")) << QString()), QStringLiteral("  "), QStringLiteral(" "),
       QStringLiteral(" ")},
      {"LF line ends", Crlf(EightLines(QStringLiteral("A")) << QStringLiteral("NJ"), "\n"), QStringLiteral("F:"), QStringLiteral("N"),
       QStringLiteral("J")},
      {"CR line ends", Crlf(EightLines(QStringLiteral("A")), "\r"), QStringLiteral("F:"), QStringLiteral("J"), QStringLiteral("N")},
      {"lines after 9 ignored", Crlf(EightLines(QStringLiteral("A")) << QStringLiteral("NN") << QStringLiteral("JJ")),
       QStringLiteral("F:"), QStringLiteral("N"), QStringLiteral("N")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the record keeps fields from an earlier case from meeting this case's expectations.
    DiskUnits = BlankDiskUnits();
    Write(kUnits, c.file);
    qint16 result = 0;
    ReadDiskUnits(result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(BoxTexts().isEmpty());
    EXPECT_EQ(WorkDrive, c.workDrive);
    EXPECT_EQ(DiskUnits.DiskUnitFlag1, c.flag1);
    EXPECT_EQ(DiskUnits.DiskUnitFlag2, c.flag2);
    EXPECT_EQ(ProgramDrive, QStringLiteral("P:")) << "only the drive of a line holding a directory";
    EXPECT_EQ(DataDrive, QStringLiteral("D:"));
    EXPECT_EQ(ProgramRoot, QStringLiteral("BRQPRG "));
    EXPECT_EQ(DataRoot, QStringLiteral("DATA   ")) << "a short root keeps its padding";
    EXPECT_EQ(DiskUnits.HeaderText, QStringLiteral("VENKHUVUD "));
    EXPECT_EQ(DiskUnits.HeaderCode, QStringLiteral("XYZ"));
    EXPECT_EQ(DiskUnits.Line4Code, QStringLiteral("L4"));
    EXPECT_EQ(DiskUnits.SpareText, QStringLiteral("RESERVTEXT12"));
    EXPECT_EQ(DiskUnits.WorkDriveA, QStringLiteral("F:"));
    EXPECT_EQ(DiskUnits.WorkDriveN, QStringLiteral("G:"));
  }
}

TEST_F(DiskUnitTest, MissingAndShortFilesGiveResultOneAndTheirMessage) {
  const QString path = QStringLiteral("'C:\\WINVENK\\SYSTEM\\DISKUNIT.DAT'");
  qint16 result = 0;
  ReadDiskUnits(result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Filen ") + path + QStringLiteral(" finns EJ skapad!")});
  EXPECT_EQ(seams->boxes.seen.front().kind, KindError);

  seams->boxes.seen.clear();
  Write(kUnits, Crlf(EightLines(QStringLiteral("A")).mid(0, 7)));
  result = 0;
  ReadDiskUnits(result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Filen ") + path + QStringLiteral(" kan EJ läsas!\r\n\r\nFel: 62 · Anropat: DISKUNIT\r\n\r\nInput past end of file")});
  EXPECT_EQ(ProgramDrive, QStringLiteral("P:")) << "lines 1 to 7 keep what they gave";
  EXPECT_EQ(DataDrive, QStringLiteral("D:"));
  EXPECT_EQ(ProgramRoot, QStringLiteral("BRQPRG "));
  EXPECT_EQ(DataRoot, QStringLiteral("DATA   "));
  EXPECT_EQ(DiskUnits.ModeLetter, QStringLiteral("A"));
  EXPECT_EQ(DiskUnits.SpareText, QStringLiteral("RESERVTEXT12"));
  EXPECT_EQ(DiskUnits.WorkDriveA, QStringLiteral("  ")) << "line 8 was never read";

  seams->boxes.seen.clear();
  DiskUnits = BlankDiskUnits();
  Write(kUnits, Crlf(EightLines(QStringLiteral("A")).mid(0, 3)));
  result = 0;
  ReadDiskUnits(result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(BoxTexts().size(), 1);
  EXPECT_EQ(ProgramDrive, QStringLiteral("P:"));
  EXPECT_EQ(DataDrive, QStringLiteral("D:"));
  EXPECT_EQ(ProgramRoot, QStringLiteral("       ")) << "the reading stops at the first line missing";

  seams->boxes.seen.clear();
  Write(kUnits, Crlf(EightLines(QStringLiteral("A"))));
  // The file exists but the files seam makes opening it fail, which gives error 70 instead of the
  // "not created" message.
  seams->files.unreadable.insert(Real(kUnits));
  ReadDiskUnits(result);
  EXPECT_EQ(result, 1);
  ASSERT_EQ(BoxTexts().size(), 1);
  EXPECT_TRUE(BoxTexts().first().startsWith(QStringLiteral("Filen ") + path + QStringLiteral(" kan EJ öppnas!\r\n\r\nFel: 70")));
}

TEST_F(DiskUnitTest, UnsetSystemDriveFindsNoFile) {
  qunsetenv("SystemDrive");
  // With SystemDrive unset, InitGlobals uses two blanks, so the path becomes "
  // \WINVENK\SYSTEM\DISKUNIT.DAT" and no such file is found.
  InitGlobals();
  EXPECT_EQ(SystemDrive, QStringLiteral("  "));
  qint16 result = 0;
  ReadDiskUnits(result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Filen '  \\WINVENK\\SYSTEM\\DISKUNIT.DAT' finns EJ skapad!")});
}

}  // namespace
}  // namespace brq::test
