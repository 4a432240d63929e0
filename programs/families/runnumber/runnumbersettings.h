#pragma once
// The transaction texts and run numbers of the installed systems (BRQT0100)
// as a row of settings: what the window shows. RunNumberWindow runs the row.
#include <QList>
#include <QString>
#include <QStringList>

namespace brq {

struct RunNumberSettings {
  QString program{};         // "BRQT0100": design caption, executable name
  QString title{};           // RubText
  QString prefixWord{};      // hint of the prefix list
  QString listWord{};        // hint of the code list
  QString runNumberText{};   // the fixed text of code "0", followed by the prefix
  QStringList notes{};       // the labels of the frame "Notera", top to bottom
  QStringList helpTexts{};   // HlpText1, HlpText2, HlpText3
  QString prefixCaption{};   // Label4
  QString listCaption{};     // Label1
  QString codeCaption{};     // Label2
  QString runNumberCaption{};  // Label3
  QString textCaption{};     // Label11
  QString codeNote{};        // Label5, beside the text caption
  int widthTwips = 7350;
  int heightTwips = 5520;
};

const QList<RunNumberSettings>& RunNumberPrograms();
// The row of a program; nullptr when no row has that name.
const RunNumberSettings* FindRunNumberProgram(const QString& program);

}  // namespace brq
