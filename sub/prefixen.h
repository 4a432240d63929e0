#pragma once
// PREFIXEN.DAT: the systems and options the installation has. Each line is
// classified by its length: 10, 13 and 14 characters are header lines, 30 a
// name line, "***" starts the option list, 3 characters are a code of the
// list being read; any other length is skipped.
#include <QString>
#include <array>

#include "sub/globals.h"

namespace brq {

struct InstalledModuleList {
  std::array<QString, 15> ModuleCodes;  // system codes in file order (entries 0 to ModuleCount - 1)
  qint16 ModuleCount = 0;
  std::array<QString, 6> OptionCodes;   // option codes in file order
  qint16 OptionCount = 0;
  qint16 OptionListMark = 0;            // 1 once "***" has been read
  QString ModuleHeader;                 // 10
  QString ModuleHeaderCode;             // 3
  qint16 ModuleHeaderFlag = 0;          // 1 when column 14 of a header line is "J"
  QString ModuleName;                   // 30
};
extern InstalledModuleList InstalledModules;

// Installed flags, 1 when a line of their list equals the code (exactly).
// First list.
extern qint16 InstalledDQX, InstalledFZM, InstalledGXW, InstalledHJQ, InstalledJWZ, InstalledNQY, InstalledOXJ,
    InstalledRZQ, InstalledUQW, InstalledWXB, InstalledYZJ, InstalledZQD;
// Second list.
extern qint16 InstalledBXQ, InstalledCZW, InstalledDZJ, InstalledFQX, InstalledGZY, InstalledHXZ;

// WorkDrive + "\WINVENK\SYSTEM\PREFIXEN.DAT".
QString PrefixFilePath();

// 0 read (also a file without codes, after its messages), 1 not read or faulty.
void LoadInstalledModules(qint16& result);
// Flags, header flag, counts and the list mark to 0 (entries and header texts stay).
void ResetModuleFlags(qint16& result);

}  // namespace brq
