/*
 * Defines the run-time globals with their start values, the fixed-width text helpers, the
 * main-window registration and the date-time refresh. FixText and FixedColumns keep texts at a set
 * width. Master stays null until SetMaster, and the enabled calls do nothing without it.
 */
#include "sub/globals.h"

#include "platform/seams.h"
#include "sub/mainwindow.h"
#include "sub/states.h"

namespace brq {

// From is 1-based: FixedColumns("AB", 2, 3) takes "B" and pads it to "B  "; a start past the end
// gives all blanks.
QString FixedColumns(const QString& line, int from, int width) { return FixText(line.mid(from - 1, width), width); }

QString FixText(const QString& text, int width) {
  return text.size() >= width ? text.left(width) : text.leftJustified(width, QLatin1Char(' '));
}

// Eight blanks, the width ProgramName keeps.
QString ProgramName = QStringLiteral("        ");
QString DotSeparator = QStringLiteral(" \u00B7 ");
QString MiddleDot = QStringLiteral("\u00B7");
QString ParagraphBreak = QStringLiteral("\r\n\r\n");
QString LineBreak = QStringLiteral("\r\n");
QString SystemDrive = QStringLiteral("  ");

QString SavedStatusText;
QString MessageText;
QString ReportText;
QString BaseCaption;

int SavedFormHeight = 0;
int SavedFormWidth = 0;
bool FileSystem = false;
qint16 IdleLimit = 240;
qint32 MaxListIndex = 32765;
qint16 CodeLength = 2;
std::uint32_t InactiveFieldColour = 0xD3D3D3;

qint16 SuppressEvents = 1;
qint16 SuppressEventsTaken = 0;
qint16 UnloadAllowed = 0;
qint16 AbortFlag = 0;
qint16 WaitPending = 0;
qint16 BusyMode = 0;
qint16 IdleTicks = 0;
qint16 GridRowsCleared = 0;

qint16 DialogAnswer = 0;
qint16 DefaultAnswer = 0;
qint16 MessageKind = 0;
qint16 QuestionCloseButton = 0;

qint16 ShowFileErrors = 1;

QString TodayIso;
QString TodayYmd;
QString NowHour;
QString NowMinute;
QString NowTime;

namespace {
MainWindow* master = nullptr;
}

MainWindow* Master() { return master; }
void SetMaster(MainWindow* window) { master = window; }

// False while no main window is registered.
bool MasterEnabled() { return master && master->IsFormEnabled(); }

void SetMasterEnabled(bool enabled) {
  if (master) master->SetFormEnabled(enabled);
}

void RefreshDateTime() {
  const QDateTime now = TheClock().Now();
  TodayIso = now.date().toString(QStringLiteral("yyyy-MM-dd"));
  NowTime = now.time().toString(QStringLiteral("HH:mm:ss"));
  // Dashes and colons are removed, and the hour and minute are cut from the bare time: "13:45:07"
  // becomes "134507", giving "13" and "45".
  TodayYmd = QString(TodayIso).remove(QLatin1Char('-'));
  const QString hms = QString(NowTime).remove(QLatin1Char(':'));
  NowHour = hms.mid(0, 2);
  NowMinute = hms.mid(2, 2);
  YieldToUi();
}

}  // namespace brq
