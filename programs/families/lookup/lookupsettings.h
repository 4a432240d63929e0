#pragma once
// The three lookup programs as rows of one table: which code table of
// BRQ-DATA.BTR each shows, and how its small window reads.
#include <QList>
#include <QString>

namespace brq {

struct LookupSettings {
  QString program{};       // "BRQF00TT": executable name
  QString tableCode{};     // "IST": the keys shown begin with it
  QString caption{};       // the window's design caption
  QString title{};         // RubText
  QString titleFont{};     // RubText's font and size (bold)
  double titlePoints = 9.75;
  QString note{};          // Label1: where the table is kept
  int widthTwips = 3405;
  int heightTwips = 3585;
};

// Every row, in the order of the programs.
const QList<LookupSettings>& LookupPrograms();
// The row of a program; nullptr when no row has that name.
const LookupSettings* FindLookupProgram(const QString& program);

}  // namespace brq
