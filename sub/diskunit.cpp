/*
 * Loads DISKUNIT.DAT into the shared DiskUnits table and sets the work drive from the mode letter.
 * ReadDiskUnits disables the main window and opens the file on text channel 1. When it opens,
 * eight lines are read and cut into fixed columns, and an optional ninth line gives the two flags.
 * Then the channel is closed and ResolveWorkDrive runs. The window is enabled again and the UI
 * gets a yield whether or not the file opened.
 */
#include "sub/diskunit.h"

#include "platform/textio.h"
#include "sub/openfile.h"
#include "sub/states.h"
#include "sub/mainwindow.h"

namespace brq {

// Each field gets blanks at the width its later FixedColumns read uses.
DiskUnitTable BlankDiskUnits() {
  DiskUnitTable t;
  auto blank = [](int n) { return QString(n, QLatin1Char(' ')); };
  t.HeaderText = blank(10);
  t.ModeLetter = blank(1);
  t.HeaderCode = blank(3);
  t.ProgramDrive = blank(2);
  t.DataDrive = blank(2);
  t.Line4Code = blank(2);
  t.ProgramRoot = blank(7);
  t.DataRoot = blank(7);
  t.SpareText = blank(12);
  t.WorkDriveA = blank(2);
  t.WorkDriveN = blank(2);
  t.DiskUnitFlag1 = blank(1);
  t.DiskUnitFlag2 = blank(1);
  t.WorkDrive = blank(2);
  return t;
}

namespace {

bool IsJN(const QString& flag) { return flag == QLatin1String("J") || flag == QLatin1String("N"); }

}  // namespace

DiskUnitTable DiskUnits = BlankDiskUnits();

QString DiskUnitPath() { return SystemFilePath(QStringLiteral("DISKUNIT.DAT")); }

void ReadDiskUnits(qint16& result) {
  SetMasterEnabled(false);
  const QString path = DiskUnitPath();
  // Result 1 means the open failed: the table keeps its contents and ResolveWorkDrive is not
  // called.
  OpenForInput(1, path, result);
  if (result != 1) {
    DiskUnitTable& t = DiskUnits;
    QString lines[8];
    bool readOk = true;
    // Stops at the first missing line; nothing is assigned until all eight are in, so a short file
    // leaves the table unchanged and is reported.
    for (QString& line : lines) {
      if (!TextLineInput(1, line)) {
        readOk = false;
        break;
      }
    }
    if (readOk) {
      // FixedColumns counts from 1: line one gives columns 1-10, 11, then 13-15, with column 12
      // skipped; "ABCDEFGHIJA XYZ" gives "ABCDEFGHIJ", "A", "XYZ".
      t.HeaderText = FixedColumns(lines[0], 1, 10);
      t.ModeLetter = FixedColumns(lines[0], 11, 1);
      t.HeaderCode = FixedColumns(lines[0], 13, 3);
      t.ProgramDrive = FixedColumns(lines[1], 1, 2);
      t.DataDrive = FixedColumns(lines[2], 1, 2);
      t.Line4Code = FixedColumns(lines[3], 1, 2);
      t.ProgramRoot = FixedColumns(lines[4], 1, 7);
      t.DataRoot = FixedColumns(lines[5], 1, 7);
      t.SpareText = FixedColumns(lines[6], 1, 12);
      t.WorkDriveA = FixedColumns(lines[7], 1, 2);
      t.WorkDriveN = FixedColumns(lines[7], 3, 2);
      // With exactly eight lines both flags become "*"; that is not J or N, so ResolveWorkDrive
      // then puts in the mode's defaults.
      if (TextAtEnd(1)) {
        t.DiskUnitFlag1 = QStringLiteral("*");
        t.DiskUnitFlag2 = QStringLiteral("*");
      } else {
        QString line9;
        TextLineInput(1, line9);
        // The first and last characters of line nine: "JN" gives J and N, a lone "J" sets both to
        // J, and an empty line gives blanks.
        t.DiskUnitFlag1 = line9.isEmpty() ? QStringLiteral(" ") : line9.left(1);
        t.DiskUnitFlag2 = line9.isEmpty() ? QStringLiteral(" ") : line9.right(1);
      }
    } else {
      ReportReadError(path, QStringLiteral("DISKUNIT"), result);
    }
    CloseTextFile(1);
    ResolveWorkDrive();
  }
  SetMasterEnabled(true);
  YieldToUi();
}

void ResolveWorkDrive() {
  DiskUnitTable& t = DiskUnits;
  // A mode other than A or N leaves WorkDrive and the flags as they were. Flags that are not J or
  // N get defaults: J,N under A and N,J under N.
  if (t.ModeLetter == QLatin1String("A")) {
    t.WorkDrive = t.WorkDriveA;
    if (!IsJN(t.DiskUnitFlag1)) t.DiskUnitFlag1 = QStringLiteral("J");
    if (!IsJN(t.DiskUnitFlag2)) t.DiskUnitFlag2 = QStringLiteral("N");
  } else if (t.ModeLetter == QLatin1String("N")) {
    t.WorkDrive = t.WorkDriveN;
    if (!IsJN(t.DiskUnitFlag1)) t.DiskUnitFlag1 = QStringLiteral("N");
    if (!IsJN(t.DiskUnitFlag2)) t.DiskUnitFlag2 = QStringLiteral("J");
  }
}

}  // namespace brq
