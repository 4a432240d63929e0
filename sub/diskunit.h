#pragma once
// DISKUNIT.DAT: where programs, record files and work files lie.
#include <QString>

#include "sub/globals.h"

namespace brq {

struct DiskUnitTable {
  QString HeaderText;     // 10
  QString ModeLetter;     // 1: "A" or "N"
  QString HeaderCode;     // 3
  QString ProgramDrive;   // 2
  QString DataDrive;      // 2
  QString Line4Code;      // 2
  QString ProgramRoot;    // 7, as stored (padding blanks kept)
  QString DataRoot;       // 7
  QString SpareText;      // 12
  QString WorkDriveA;     // 2
  QString WorkDriveN;     // 2
  QString DiskUnitFlag1;  // 1: "J"/"N", "*" when line 9 is missing
  QString DiskUnitFlag2;  // 1
  QString WorkDrive;      // 2, from the mode
};

// Every field blank: the state at program start.
DiskUnitTable BlankDiskUnits();

extern DiskUnitTable DiskUnits;
// Short names as the other modules use them.
inline QString& ProgramDrive = DiskUnits.ProgramDrive;
inline QString& ProgramRoot = DiskUnits.ProgramRoot;
inline QString& DataDrive = DiskUnits.DataDrive;
inline QString& DataRoot = DiskUnits.DataRoot;
inline QString& WorkDrive = DiskUnits.WorkDrive;
inline QString& ModeLetter = DiskUnits.ModeLetter;

void ReadDiskUnits(qint16& result);
void ResolveWorkDrive();
QString DiskUnitPath();   // SystemDrive + "\WINVENK\SYSTEM\DISKUNIT.DAT"

}  // namespace brq
