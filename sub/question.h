#pragma once
// The yes/no question box QTFORM: ShowQuestion and its ready-made delete
// question. The answer is in DialogAnswer: 6 Ja, 7 Nej, 2 ST&ÄNG.
#include <QString>

#include "sub/globals.h"

namespace brq {

constexpr qint16 AnswerJa = 6;
constexpr qint16 AnswerNej = 7;
constexpr qint16 AnswerStang = 2;

// Asks `text` and returns once a button has been pressed. closeButton 1 (or
// more) also offers ST&ÄNG; defaultAnswer 1 &Ja, 2 &Nej, 3 ST&ÄNG gets the focus.
void ShowQuestion(const QString& text, qint16 closeButton, qint16 defaultAnswer);

// "Skall DATA-posten '<key without blanks>' tas BORT från <word>-registret?",
// &Ja and &Nej, &Nej the default. Delete only when DialogAnswer is 6.
void AskDeleteRecord(const QString& key, const QString& registerWord);
QString DeleteQuestionText(const QString& key, const QString& registerWord);

// The box's parameters as the box uses them: ST&ÄNG shown or not (above 1
// counts as 1), default 0 becomes &Ja, and a default beyond the buttons shown
// falls back to &Nej.
struct QuestionParameters {
  qint16 closeButton = 0;
  qint16 defaultAnswer = 1;
};
QuestionParameters NormaliseQuestion(qint16 closeButton, qint16 defaultAnswer);

// Box geometry in twips.
struct QuestionGeometry {
  int width = 0;
  int height = 0;
  int lineCount = 0;
  int barTop = 0;      // LblRam
  int progTop = 0;     // LblProg
  int buttonTop = 0;
  int exitLeft = 0;    // CmdExit (when shown)
  int noLeft = 0;      // CmdNej
  int yesLeft = 0;     // CmdJa
};
QuestionGeometry QuestionBoxGeometry(int longestLine, int lineFeeds, qint16 closeButton);

}  // namespace brq
