#pragma once
// The program's message box MSFORM, the error reports and the small
// reporters of the message module.
#include <QString>

#include "sub/globals.h"

namespace brq {

// Shows `text` with the kind and returns when the box is closed; the answer
// is in DialogAnswer (0 ST&ÄNG, 1 Av&Bryt).
void ShowMessage(const QString& text, qint16 kind);

// The measure of MessageText that sets the box width (also used by QTFORM).
void MeasureMessageLines(qint16& longest);
int MeasureLines(const QString& text);       // the same, of any text
int CountLineFeeds(const QString& text);     // StrCount of LF

// Box geometry in twips from the measure and the number of LFs.
struct BoxGeometry {
  int width = 0;
  int height = 0;
  int lineCount = 0;      // after the cap's extra line
  int exitBarTop = 0;     // LblExit
  int progTop = 0;        // LblProg
  int buttonTop = 0;      // CmdExit, CmdBryt
  int exitLeft = 0;       // CmdExit
  int abortLeft = 0;      // CmdBryt
};
BoxGeometry MessageBoxGeometry(int longestLine, int lineFeeds);

// What the message and question boxes share: the width from the longest line
// (at least `minWidth`, at most 22125 twips, which costs one more line) and the
// height from the number of lines. Sets width, height and lineCount.
template <typename Geometry>
void SizeBoxFrame(Geometry& g, int longestLine, int lineFeeds, int minWidth) {
  g.lineCount = lineFeeds == 0 ? 1 : lineFeeds;
  g.width = longestLine * 120 + 800;
  if (g.width < minWidth) {
    g.width = minWidth;
  } else if (g.width > 22125) {
    g.width = 22125;
    g.lineCount += 1;
  }
  g.height = g.lineCount * 200 + 1300;
}

// Error reports.
void ReportRuntimeError(const QString& text);
void ShowErrorReport(const QString& text);
// The report texts without showing anything (for tests and the stop routine).
QString BuildRuntimeErrorText(const QString& text);   // paragraphs 1-6
QString CompleteErrorReport(const QString& text);     // adds 7-9 (dates as they stand)

// Puts text on the clipboard and in the per-user clipboard file beside the
// link file. False when neither could be written.
bool PutOnClipboard(const QString& text);
// The per-user clipboard file (logical path).
QString ClipboardFilePath();

void ShowStopStatus();
void AbortOnIndexLimit();
void FormatDate8(const QString& value, QString& result);
void ReportBadDateParameter(const QString& value);
void ReportFieldTooShort(int characters);

}  // namespace brq
