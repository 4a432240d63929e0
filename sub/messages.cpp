/*
 * Shows texts in the message box and builds the error reports. MeasureLines and CountLineFeeds
 * give the longest line and the line count, which SizeBoxFrame and MessageBoxGeometry turn into
 * twips. ShowMessage saves the status line and stores the text and kind in MessageText and
 * MessageKind. It then runs the box presenter, or sets DialogAnswer to 0 when there is none.
 * ReportRuntimeError builds the runtime-error paragraphs, and ShowErrorReport adds the contact,
 * time and program lines, puts the report on the clipboard and shows it as an error.
 */
#include "sub/messages.h"

#include <QStringBuilder>

#include "platform/qcp1252.h"
#include "platform/runerror.h"
#include "platform/seams.h"
#include "platform/textio.h"
#include "sub/autoload.h"
#include "sub/openfile.h"
#include "sub/states.h"
#include "sub/vbstr.h"
#include "sub/mainwindow.h"
#include "sub/boxes.h"
#include "platform/colours.h"

namespace brq {

// The measure is the largest 1-based position of a CR in the working copy. A single line "ab"
// becomes "ab\r" with the CR at position 3, so a line counts its length plus one. After each CR
// the first p+2 characters are dropped before the next search.
int MeasureLines(const QString& text) {
  QString work = text + QLatin1Char('\r');
  int measure = 0;
  while (true) {
    const qsizetype p = work.indexOf(QLatin1Char('\r')) + 1;
    if (p == 0) break;
    if (p > measure) measure = int(p);
    const qsizetype count = work.size() - p - 2;
    if (count < 0) break;
    work = work.right(count);
  }
  if (measure == 0) measure = int(text.size());
  return measure;
}

void MeasureMessageLines(qint16& longest) {
  // Capped so that a very long line still fits in qint16.
  longest = qint16(qMin(MeasureLines(MessageText), 32767));
  YieldToUi();
}

int CountLineFeeds(const QString& text) { return int(text.count(QLatin1Char('\n'))); }

// A 30-character measure with 2 line feeds gives width 4400 and height 1700. The exit bar is then
// at 815, LblProg at 945 and the buttons at 865, with CmdExit at 3090 and CmdBryt at 1875. A
// 10-character measure would give 2000, so the 3720 minimum applies.
BoxGeometry MessageBoxGeometry(int longestLine, int lineFeeds) {
  BoxGeometry g;
  SizeBoxFrame(g, longestLine, lineFeeds, 3720);
  g.exitBarTop = g.height - 885;
  g.progTop = g.height - 755;
  g.buttonTop = g.height - 835;
  g.exitLeft = g.width - 1310;
  g.abortLeft = g.width - 2525;
  return g;
}

void ShowMessage(const QString& text, qint16 kind) {
  MainWindow* w = Master();
  // Under the wait notice the saved text is the one to come back to.
  if (WaitPending == 0) SavedStatusText = (w && w->Mf) ? w->Mf->text() : QString();
  // RunMessageBox takes no arguments, so the text and kind are stored first.
  MessageText = text;
  MessageKind = kind;
  IdleTicks = 0;
  {
    // With no presenter the answer is 0, as if the box had been closed.
    if (BoxPresenter* boxes = TheBoxPresenter())
      boxes->RunMessageBox();
    else
      DialogAnswer = 0;
    RestoreStatusLine();  // puts the wait notice back when one is pending
  }
}

QString BuildRuntimeErrorText(const QString& text) {
  // The dash line under the project line is as long as the first paragraph. With no break, or a
  // break at the very start, it is as long as the whole text.
  qsizetype n = text.indexOf(ParagraphBreak);
  if (n <= 0) n = text.size();
  const RuntimeError& e = PendingError();
  const QString source = e.Source.isEmpty() ? ProgramName.trimmed() : e.Source;
  return text + ParagraphBreak + QStringLiteral("Projekt: ") + source + ParagraphBreak +
         QString(n, QLatin1Char('-')) + ParagraphBreak + QStringLiteral("Fel: ") + StrNum(e.Number) +
         ParagraphBreak + e.Description + ParagraphBreak + QString(47, QLatin1Char('-'));
}

QString CompleteErrorReport(const QString& text) {
  return text + ParagraphBreak + QStringLiteral("Kontakta VENK för HJÄLP enligt SUPPORT-avtalet!") + ParagraphBreak +
         QStringLiteral("Inträffat: ") + TodayIso + DotSeparator + NowHour + QStringLiteral(":") + NowMinute +
         ParagraphBreak + QStringLiteral("Program: ") + ProgramName;
}

void ReportRuntimeError(const QString& text) {
  // This partial report is replaced by the completed one inside ShowErrorReport.
  ReportText = BuildRuntimeErrorText(text);
  ShowErrorReport(ReportText);
}

void ShowErrorReport(const QString& text) {
  RefreshDateTime();
  ReportText = CompleteErrorReport(text);
  PutOnClipboard(ReportText);
  ShowMessage(ReportText, KindError);
}

QString ClipboardFilePath() { return SystemFilePath(QStringLiteral("CLIPTEXT.DAT")); }

// The clipboard is set first. The per-user file is written only when the logical path resolves.
// The result is false only when the file was not written and the clipboard does not read back the
// same text; StopProgram relies on that false.
bool PutOnClipboard(const QString& text) {
  Clipboard& c = TheClipboard();
  c.Clear();
  c.SetText(text);
  bool fileOk = false;
  if (auto real = RealPath(ClipboardFilePath())) fileOk = WritePerUserFile(*real, ToCp1252(text));
  return fileOk || c.Text() == text;
}

void ShowStopStatus() {
  MainWindow* w = Master();
  if (w && w->Mf) {
    // Under the wait notice the saved text is the one to come back to.
    if (WaitPending == 0) SavedStatusText = w->Mf->text();
    QString name = ProgramName;
    name.remove(QLatin1Char(' '));
    w->Mf->setText(QStringLiteral("Program ") + name + QStringLiteral(" utför STOPP för FORTSATT bearbetning!"));
    SetForeColour(w->Mf, colour::Red);
  }
  if (w && w->Mb) SetBackColour(w->Mb, colour::White);
  YieldToUi();
}

void AbortOnIndexLimit() {
  // The message is shown only when no abort is already under way; busy mode is left in every case.
  if (AbortFlag == 0) ShowMessage(QStringLiteral("Utförd INDEXERING ger MAX och BEARBETNING avbryts!"), KindError);
  LeaveBusyMode();
}

// Dashes and blanks are removed first, so "1234-56-78" and "12345678" both give "1234-56-78". An
// empty or blank value gives ten blanks without a message; any other length is reported and also
// gives ten blanks.
void FormatDate8(const QString& value, QString& result) {
  QString d = value;
  d.remove(QLatin1Char('-'));
  d.remove(QLatin1Char(' '));
  if (d.size() == 8) {
    // In one piece: a listing formats the date of every record.
    const QStringView v(d);
    result = v.first(4) % QLatin1Char('-') % v.sliced(4, 2) % QLatin1Char('-') % v.sliced(6, 2);
    return;
  }
  if (!d.isEmpty()) ReportBadDateParameter(value);
  result = QString(10, QLatin1Char(' '));
  YieldToUi();
}

void ReportBadDateParameter(const QString& value) {
  ShowMessage(QStringLiteral("Modulen AUTOLOAD för DATUM och TID får FELAKTIG parameter!") + ParagraphBreak +
                  QStringLiteral("IdString: ") + value,
              KindError);
}

void ReportFieldTooShort(int characters) {
  ShowMessage(QStringLiteral("Detta FÄLT måste ANGES med MAX antal TECKEN för GODKÄNT indata!") + ParagraphBreak +
                  QStringLiteral("Max antal tecken: ") + QString::number(characters),
              KindWarning);
}

}  // namespace brq
