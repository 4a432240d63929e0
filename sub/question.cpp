/*
 * Prepares and shows the yes/no question box. It normalises the button parameters, computes the
 * box layout in twips, and runs the box through the box presenter, with the answer left in
 * DialogAnswer.
 */
#include "sub/question.h"

#include "sub/messages.h"
#include "sub/states.h"
#include "sub/boxes.h"

namespace brq {

QuestionParameters NormaliseQuestion(qint16 closeButton, qint16 defaultAnswer) {
  QuestionParameters p;
  // For example, closeButton 3 becomes 1, while 0 and negative values pass through unchanged.
  p.closeButton = closeButton >= 1 ? 1 : closeButton;
  p.defaultAnswer = defaultAnswer == 0 ? 1 : defaultAnswer;
  // With closeButton 0, a default of 3 exceeds 2 and falls back to 2, &Nej. With closeButton 1, 3
  // is allowed.
  if (p.defaultAnswer > p.closeButton + 2) p.defaultAnswer = 2;
  return p;
}

QuestionGeometry QuestionBoxGeometry(int longestLine, int lineFeeds, qint16 closeButton) {
  QuestionGeometry g;
  SizeBoxFrame(g, longestLine, lineFeeds, 5100);
  g.barTop = g.height - 885;
  g.progTop = g.height - 755;
  g.buttonTop = g.height - 835;
  if (closeButton == 1) {
    // The buttons are placed from the right edge, about 1215 twips apart, and ST&ÄNG takes the
    // rightmost place when it is shown.
    g.exitLeft = g.width - 1310;
    g.noLeft = g.width - 2525;
    g.yesLeft = g.width - 3740;
  } else {
    g.noLeft = g.width - 1310;
    g.yesLeft = g.width - 2525;
  }
  return g;
}

void ShowQuestion(const QString& text, qint16 closeButton, qint16 defaultAnswer) {
  MessageText = text;
  IdleTicks = 0;
  QuestionCloseButton = closeButton;
  DefaultAnswer = defaultAnswer;
  if (BoxPresenter* boxes = TheBoxPresenter())
    boxes->RunQuestionBox();
  else
    DialogAnswer = 2;
  RestoreStatusLine();
}

QString DeleteQuestionText(const QString& key, const QString& registerWord) {
  return QStringLiteral("Skall DATA-posten '") + QString(key).remove(QLatin1Char(' ')) +
         QStringLiteral("' tas BORT från ") + registerWord + QStringLiteral("-registret?");
}

void AskDeleteRecord(const QString& key, const QString& registerWord) {
  ShowQuestion(DeleteQuestionText(key, registerWord), 0, 2);
}

}  // namespace brq
