#pragma once
// LINKAREA.DAT, the one-shot link record between the programs of the suite:
// its fields (globals of every program), the reader that deletes it, the
// writer, and what the caption and exit button take from it.
#include <QString>

#include "sub/globals.h"

namespace brq {

struct LinkRecord {
  // Line 1
  QString LinkDate;          // 10
  QString LinkTime;          // 8
  QString CallerProgram;     // 8
  QString TargetProgram;     // 8
  QString InstallationName;  // 30
  QString Line1Reserve;      // 3
  // Line 2
  QString Line2Mark;         // 1
  QString TargetSystem;      // 3
  QString UserSign;          // 4
  QString UserName;          // 30
  QString HelpTextFlag;      // 1
  QString MenuSystem;        // 3
  // Line 3
  QString LinkPrefix;        // 3
  QString LinkParameter;     // 60
  QString Line3Mark;         // 1
  QString Line3Reserve;      // 3
  QString ExitCode;          // 1
  QString LinkTail;          // any length
  // Line 4
  QString ChainProgram;      // 8
  QString LinkString;        // any length, up to the first "/"
  qint16 Int1 = 0;
  qint16 Int2 = 0;
  float Single1 = 0;
  float Single2 = 0;
  double Double1 = 0;
  double Double2 = 0;
  QString Char1;             // 1
  QString Char2;             // 1
  // Line 5, 6
  QString ReturnProgram;     // 8
  QString Line6Code;         // 3
  // Derived
  QString ChainFlag;         // "J"/"N"
};

// Blank-filled to every width, numbers 0: the state at program start.
LinkRecord EmptyLinkRecord();

extern LinkRecord Link;
// Short names as the other modules use them.
inline QString& LinkDate = Link.LinkDate;
inline QString& LinkTime = Link.LinkTime;
inline QString& CallerProgram = Link.CallerProgram;
inline QString& TargetProgram = Link.TargetProgram;
inline QString& InstallationName = Link.InstallationName;
inline QString& TargetSystem = Link.TargetSystem;
inline QString& UserSign = Link.UserSign;
inline QString& UserName = Link.UserName;
inline QString& HelpTextFlag = Link.HelpTextFlag;
inline QString& MenuSystem = Link.MenuSystem;
inline QString& LinkPrefix = Link.LinkPrefix;
inline QString& LinkParameter = Link.LinkParameter;
inline QString& ExitCode = Link.ExitCode;
inline QString& LinkTail = Link.LinkTail;
inline QString& ChainProgram = Link.ChainProgram;
inline QString& LinkString = Link.LinkString;
inline QString& ReturnProgram = Link.ReturnProgram;
inline QString& ChainFlag = Link.ChainFlag;

// Line-4 scanning state.
extern qint16 LinkScanPos;
extern QString LinkToken;

QString LinkAreaPath();      // SystemDrive + "\WINVENK\SYSTEM\LINKAREA.DAT"

void ReadLinkArea(qint16& result);
void WriteLinkArea(qint16& result);
void PrintLinkRecord(qint16& result);   // into open file number 1
void NextLinkToken();
void ApplyLinkContext();
void SetExitButtonCaption();
void HintExitButton();

// The six lines as written (without line ends), and their parsing; pure.
QStringList FormatLinkLines(const LinkRecord& record);
QString LinkNumberText(double value);   // "," as the decimal sign, no leading blank
bool ParseLinkNumber(const QString& item, double& value);  // "." or ","

}  // namespace brq
