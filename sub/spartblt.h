#pragma once
// Field filling and string routines: bring a text to its field width (blanks
// or a chosen character after or before it), trim it and report its length,
// and round a decimal number written with a decimal point or comma.
// A routine that cannot fill gives back the overflow report; the caller shows
// it (ShowMessage, kind 3) and goes on: the text simply did not reach its width.
#include <QString>

#include "sub/notice.h"

namespace brq {

// Text loses its trailing (leading) blanks; length = the new length.
void TrimRightLength(QString& text, qint16& length);
void TrimLeftLength(QString& text, qint16& length);
// result = text with every blank removed; length = its length.
void RemoveBlanks(const QString& text, QString& result, qint16& length);

// Text loses its trailing blanks, then fillChar is appended up to width. A text
// longer than width stays trimmed and the "EFTER" report comes back.
Notice PadAfter(QString& text, const QString& fillChar, qint16 width);
// Text loses its leading blanks, then fillChar is put in front up to width
// ("FÖRE" report when it is longer).
Notice PadBefore(QString& text, const QString& fillChar, qint16 width);
// Text loses its trailing blanks, is cut to `length` characters, filled with
// fillChar up to `length` and with blanks up to width. length > width, a fill
// that is not one character, width 0 or a negative length: the "VALT" report
// and the text unchanged.
Notice PadWithLeader(QString& text, const QString& fillChar, qint16 length, qint16 width);
Notice PadAfterBlanks(QString& text, qint16 width);
Notice PadBeforeBlanks(QString& text, qint16 width);
Notice PadBeforeZeros(QString& text, qint16 width);
Notice ReportPaddingOverflow(const QString& fillChar, const QString& modeWord, qint16 width, qint16 length);

// Every "," becomes ".", then every blank is removed.
void NormalizeDecimalText(QString& text);

// resultText = text (decimal comma or point, blanks ignored) read as Val reads
// it and rounded to `decimals` with halves going up (Int(0.5 + v x 10^d) / 10^d),
// written as the run-time library writes numbers without its blank (".05", "-2").
// A value the run-time library's numbers cannot hold gives resultCode 1, the
// report back and resultText unchanged.
Notice RoundDecimal(const QString& text, QString& resultText, qint16 decimals, qint16& resultCode);

}  // namespace brq
