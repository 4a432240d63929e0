#include "sub/linkarea.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <limits>

#include "platform/colours.h"
#include "platform/seams.h"
#include "platform/runerror.h"
#include "platform/textio.h"
#include "sub/autoload.h"
#include "sub/messages.h"
#include "sub/openfile.h"
#include "sub/states.h"
#include "sub/mainwindow.h"

namespace brq {

// Each fixed field is filled with blanks to its width. LinkTail and LinkString stay empty and
// every number is 0.
LinkRecord EmptyLinkRecord() {
  LinkRecord r;
  auto blank = [](int n) { return QString(n, QLatin1Char(' ')); };
  r.LinkDate = blank(10);
  r.LinkTime = blank(8);
  r.CallerProgram = blank(8);
  r.TargetProgram = blank(8);
  r.InstallationName = blank(30);
  r.Line1Reserve = blank(3);
  r.Line2Mark = blank(1);
  r.TargetSystem = blank(3);
  r.UserSign = blank(4);
  r.UserName = blank(30);
  r.HelpTextFlag = blank(1);
  r.MenuSystem = blank(3);
  r.LinkPrefix = blank(3);
  r.LinkParameter = blank(60);
  r.Line3Mark = blank(1);
  r.Line3Reserve = blank(3);
  r.ExitCode = blank(1);
  r.ChainProgram = blank(8);
  r.Char1 = blank(1);
  r.Char2 = blank(1);
  r.ReturnProgram = blank(8);
  r.Line6Code = blank(3);
  r.ChainFlag = blank(1);
  return r;
}

LinkRecord Link = EmptyLinkRecord();
qint16 LinkScanPos = 0;
QString LinkToken;

namespace {

QString line4;  // the line NextLinkToken scans

const QString kModule = QStringLiteral("LINKAREA");

// The error is raised before the report is shown, and result always ends as 1.
void ReportLinkError(const QString& what, int error, qint16& result) {
  RaiseError(error);
  ReportRuntimeError(what + ParagraphBreak + QStringLiteral("Modulen: LINKAREA"));
  result = 1;
}

// Reads the six lines into Link; false when reading stopped on a fault (the
// message has been shown and result set to 1).
bool ReadLinkLines(const QString& path, qint16& result) {
  QString line;
  // Reads the next line into line. On failure the read error is reported through ReportReadError
  // and false stops the whole read.
  auto next = [&]() {
    if (TextLineInput(1, line)) return true;
    ReportReadError(path, kModule, result);
    return false;
  };
  LinkRecord& r = Link;
  if (!next()) return false;
  r.LinkDate = FixedColumns(line, 1, 10);
  r.LinkTime = FixedColumns(line, 11, 8);
  r.CallerProgram = FixedColumns(line, 19, 8);
  r.TargetProgram = FixedColumns(line, 27, 8);
  r.InstallationName = FixedColumns(line, 35, 30);
  r.Line1Reserve = FixedColumns(line, 65, 3);
  if (!next()) return false;
  r.Line2Mark = FixedColumns(line, 1, 1);
  r.TargetSystem = FixedColumns(line, 2, 3);
  r.UserSign = FixedColumns(line, 5, 4);
  r.UserName = FixedColumns(line, 9, 30);
  r.HelpTextFlag = FixedColumns(line, 39, 1);
  r.MenuSystem = FixedColumns(line, 40, 3);
  if (!next()) return false;
  r.LinkPrefix = FixedColumns(line, 1, 3);
  r.LinkParameter = FixedColumns(line, 4, 60);
  r.Line3Mark = FixedColumns(line, 64, 1);
  r.Line3Reserve = FixedColumns(line, 65, 3);
  r.ExitCode = FixedColumns(line, 68, 1);
  // Everything from column 69 on; a 70-character line gives a 2-character tail, and a line of 68
  // or fewer gives an empty one.
  r.LinkTail = line.size() < 69 ? QString() : line.mid(68);
  if (!next()) return false;
  line4 = line;
  r.ChainProgram = FixedColumns(line, 1, 8);
  const qsizetype slash = line.indexOf(QLatin1Char('/'));
  // indexOf is 0-based and gives -1 when there is no "/", so both cases fail this test. A slash at
  // index 8 or later lies after the 8-character program name.
  if (slash < 8) {  // no "/" at all, or one inside the program name
    ReportLinkError(QStringLiteral("Spara STRÄNGEN från LINKDATA kan EJ utföras!"), ErrInvalidCall, result);
    return false;
  }
  // The position just past the slash, counted from 1. A slash at index 12 gives 14, which
  // NextLinkToken turns back into index 13.
  LinkScanPos = qint16(slash + 2);
  // For "PROGNAMEabc/..." the slash is at index 11, so LinkString is "abc".
  r.LinkString = line.mid(8, slash - 8);
  // Each number in turn into its field; the first that does not convert
  // (or does not fit its type) stops the reading.
  auto number = [&](double lowest, double highest, double& value) {
    NextLinkToken();
    if (!ParseLinkNumber(LinkToken, value)) {
      ReportLinkError(QStringLiteral("Avsedd KONVERTERING från LINKDATA kan EJ utföras!"), ErrTypeMismatch, result);
      return false;
    }
    if (value < lowest || value > highest) {
      ReportLinkError(QStringLiteral("Avsedd KONVERTERING från LINKDATA kan EJ utföras!"), ErrOverflow, result);
      return false;
    }
    return true;
  };
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  constexpr double kDoubleMax = std::numeric_limits<double>::max();
  double v = 0;
  for (qint16* field : {&r.Int1, &r.Int2}) {
    // The wider bounds let halves through to the rounding; with the default rounding mode 32767.5
    // rounds to 32768, which the next check rejects, while -32768.5 rounds to -32768 and is kept.
    if (!number(-32768.5, 32767.5, v)) return false;
    const double rounded = std::nearbyint(v);  // to even, as the run-time library rounds
    if (rounded < -32768 || rounded > 32767) {
      ReportLinkError(QStringLiteral("Avsedd KONVERTERING från LINKDATA kan EJ utföras!"), ErrOverflow, result);
      return false;
    }
    *field = qint16(rounded);
  }
  for (float* field : {&r.Single1, &r.Single2}) {
    // Only the range is checked; extra digits are rounded away by the conversion to float.
    if (!number(-kFloatMax, kFloatMax, v)) return false;
    *field = float(v);
  }
  for (double* field : {&r.Double1, &r.Double2}) {
    if (!number(-kDoubleMax, kDoubleMax, v)) return false;
    *field = v;
  }
  // The two characters get no check. A missing token leaves LinkToken empty, and the field is
  // built from an empty string.
  NextLinkToken();
  r.Char1 = FixText(LinkToken.left(1), 1);
  NextLinkToken();
  r.Char2 = FixText(LinkToken.left(1), 1);
  if (!next()) return false;
  r.ReturnProgram = FixedColumns(line, 1, 8);
  if (!next()) return false;
  r.Line6Code = FixedColumns(line, 1, 3);
  return true;
}

}  // namespace

QString LinkAreaPath() { return SystemFilePath(QStringLiteral("LINKAREA.DAT")); }

// Blanks are removed anywhere and "," becomes ".", so " 1 234,5" reads as 1234.5. An empty or
// blank item is false. A match that overflows, such as "1E400", fails the conversion or the
// finiteness test.
bool ParseLinkNumber(const QString& item, double& value) {
  QString t = item;
  t.remove(QLatin1Char(' '));
  if (t.isEmpty()) return false;
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  // Digits with an optional sign, one decimal sign and an exponent.
  static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
  if (!re.match(t).hasMatch()) return false;
  bool ok = false;
  value = t.toDouble(&ok);
  return ok && std::isfinite(value);
}

QString LinkNumberText(double value) {
  // Fifteen significant digits in the shortest form. 0.1 gives "0,1" and 1e20 gives "1E+20", which
  // ParseLinkNumber reads back.
  QString s = QString::number(value, 'g', 15);
  s.replace(QLatin1Char('.'), QLatin1Char(','));
  s.replace(QLatin1Char('e'), QLatin1Char('E'));
  return s;
}

namespace {
// The same form with seven significant digits for the float fields.
QString SingleText(float value) {
  QString s = QString::number(double(value), 'g', 7);
  s.replace(QLatin1Char('.'), QLatin1Char(','));
  s.replace(QLatin1Char('e'), QLatin1Char('E'));
  return s;
}
}  // namespace

QStringList FormatLinkLines(const LinkRecord& r) {
  const QChar slash = QLatin1Char('/');
  QStringList lines;
  lines << FixText(r.LinkDate, 10) + FixText(r.LinkTime, 8) + FixText(r.CallerProgram, 8) +
               FixText(r.TargetProgram, 8) + FixText(r.InstallationName, 30) + FixText(r.Line1Reserve, 3);
  lines << FixText(r.Line2Mark, 1) + FixText(r.TargetSystem, 3) + FixText(r.UserSign, 4) + FixText(r.UserName, 30) +
               FixText(r.HelpTextFlag, 1) + FixText(r.MenuSystem, 3);
  lines << FixText(r.LinkPrefix, 3) + FixText(r.LinkParameter, 60) + FixText(r.Line3Mark, 1) +
               FixText(r.Line3Reserve, 3) + FixText(r.ExitCode, 1) + r.LinkTail;
  lines << FixText(r.ChainProgram, 8) + r.LinkString + slash + QString::number(r.Int1) + slash +
               QString::number(r.Int2) + slash + SingleText(r.Single1) + slash + SingleText(r.Single2) + slash +
               LinkNumberText(r.Double1) + slash + LinkNumberText(r.Double2) + slash + FixText(r.Char1, 1) + slash +
               FixText(r.Char2, 1) + slash;
  lines << FixText(r.ReturnProgram, 8);
  lines << FixText(r.Line6Code, 3);
  return lines;
}

void ReadLinkArea(qint16& result) {
  SetMasterEnabled(false);
  const QString path = LinkAreaPath();
  OpenForInput(1, path, result, /*perUser=*/true);
  if (result == 1) {
    // Missing or not to be trusted: a file that is there goes all the same,
    // so that it never reaches another program.
    TextDelete(path);
  } else {
    // A partial read still closes and deletes the file. Result becomes 1 when the delete failed or
    // the read stopped early, and ApplyLinkContext then works from whatever fields were read.
    const bool whole = ReadLinkLines(path, result);
    RefreshDateTime();
    qint16 deleted = 0;
    CloseAndDeleteFile(1, path, deleted);
    if (deleted == 1 || !whole) result = 1;
    ApplyLinkContext();
  }
  SetMasterEnabled(true);
  // The pause after the link file: events let through, no wait. Nothing on
  // this system waits on it (the link file is complete and flushed before the
  // next program is started) and a wait cannot order two processes. Only the
  // hand-over benchmark asks for the old 10 ms wait, to measure a start with
  // it beside one without (BRQ_BENCH_LINK_PAUSE, read only under BRQ_BENCH).
  YieldToUi();
  if (qEnvironmentVariableIsSet("BRQ_BENCH")) {
    if (const int ms = qEnvironmentVariableIntValue("BRQ_BENCH_LINK_PAUSE"); ms > 0) TheClock().Sleep(ms);
  }
  YieldToUi();
}

void WriteLinkArea(qint16& result) {
  // True only when the window was enabled on entry, so only a window this call disabled is enabled
  // again.
  const bool disabledHere = MasterEnabled();
  if (disabledHere) SetMasterEnabled(false);
  const QString path = LinkAreaPath();
  CreateForOutput(1, path, result, /*perUser=*/true);
  if (result != 1) {
    RefreshDateTime();
    // The date and time are stamped only once the file is created, just before printing.
    LinkDate = FixText(TodayIso, 10);
    LinkTime = FixText(NowTime, 8);
    PrintLinkRecord(result);
    YieldToUi();
    // A failed print abandons the file rather than closing it.
    if (result == 1) {
      TextAbandon(1);
    } else {
      CloseOutputFile(1, path, kModule, result);
    }
  }
  if (disabledHere) SetMasterEnabled(true);
  YieldToUi();
}

void PrintLinkRecord(qint16& result) {
  result = 0;
  // Stops at the first line that fails, leaving a partly written file for the caller to abandon.
  for (const QString& line : FormatLinkLines(Link)) {
    if (!TextPrintLine(1, line)) {
      ReportWriteError(LinkAreaPath(), kModule, result);
      return;
    }
  }
}

void NextLinkToken() {
  // The search starts at the 0-based index of LinkScanPos. With line4 "PROGNAME/12/ 3/", the read
  // leaves position 10, this call gives "12" and moves to 13, and the next call gives "3".
  const qsizetype from = qMax<qsizetype>(LinkScanPos - 1, 0);
  const qsizetype p = line4.indexOf(QLatin1Char('/'), from);
  // With no further slash the token is empty and the position stays put. A number read then fails
  // in ParseLinkNumber.
  if (p < 0) {
    LinkToken.clear();
    return;
  }
  LinkToken = line4.mid(from, p - from);
  LinkToken.remove(QLatin1Char(' '));
  LinkScanPos = qint16(p + 2);
}

void ApplyLinkContext() {
  // Only a non-blank user sign changes the caption: every "VENK" in BaseCaption is replaced by the
  // sign.
  if (!UserSign.trimmed().isEmpty()) {
    BaseCaption.replace(QStringLiteral("VENK"), UserSign);
    if (MainWindow* w = Master()) w->Window()->setWindowTitle(BaseCaption);
  }
  // "J" when the chain program matches this program's name, both taken at width 8.
  ChainFlag = FixText(ChainProgram, 8) == FixText(ProgramName, 8) ? QStringLiteral("J") : QStringLiteral("N");
}

void SetExitButtonCaption() {
  MainWindow* w = Master();
  if (w && w->CmdExit) {
    // A chain back to this program takes precedence over a return program. A blank return program
    // gives the close caption.
    if (ChainFlag == QLatin1String("J"))
      w->CmdExit->setText(QStringLiteral("MEN&YN"));
    else if (!ReturnProgram.trimmed().isEmpty())
      w->CmdExit->setText(QStringLiteral("&ÅTER"));
    else
      w->CmdExit->setText(QStringLiteral("ST&ÄNG"));
  }
  YieldToUi();
}

void HintExitButton() {
  if (ChainFlag == QLatin1String("J"))
    HintMenuButton(ProgramName.left(3));
  else if (FixText(ReturnProgram, 8) > QString(8, QLatin1Char(' ')))
    HintReturnButton(ReturnProgram);
  else
    HintCloseButton();
}

}  // namespace brq
