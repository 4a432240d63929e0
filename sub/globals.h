#pragma once
// The run-time globals of a program: set by `StartRuntime`/`InitGlobals` and
// shared by every module for the whole run. Fixed-width texts are QStrings
// kept at their width by the code that assigns them (`FixText`).
#include <QString>
#include <cstdint>

namespace brq {

class MainWindow;

// Blank-pads or cuts `text` to `width` characters.
QString FixText(const QString& text, int width);
// Columns from..from+width-1 (1-based) of a line, blank-filled where it is short.
QString FixedColumns(const QString& line, int from, int width);

// Names, separators, drive.
extern QString ProgramName;        // text 8, from argv[0]
extern QString DotSeparator;       // " · "
extern QString MiddleDot;          // "·"
extern QString ParagraphBreak;     // CR LF CR LF
extern QString LineBreak;          // CR LF
extern QString SystemDrive;        // text 2, env SystemDrive ("C:"), two blanks when unset

// Texts of the status line, boxes and reports.
extern QString SavedStatusText;
extern QString MessageText;
extern QString ReportText;
extern QString BaseCaption;

extern int SavedFormHeight;        // twips
extern int SavedFormWidth;
extern bool FileSystem;            // the file-system object was created
extern qint16 IdleLimit;           // 240 (the menu sets 1200)
extern qint32 MaxListIndex;        // 32765
extern qint16 CodeLength;          // 2
extern std::uint32_t InactiveFieldColour;  // &HD3D3D3, &HC0FFFF in busy mode

// States (see states.h).
extern qint16 SuppressEvents;
extern qint16 SuppressEventsTaken;
extern qint16 UnloadAllowed;
extern qint16 AbortFlag;
extern qint16 WaitPending;
extern qint16 BusyMode;
extern qint16 IdleTicks;
extern qint16 GridRowsCleared;

// Boxes.
extern qint16 DialogAnswer;        // message box 0 ST&ÄNG, 1 Av&Bryt; question box 6 Ja, 7 Nej, 2 ST&ÄNG
extern qint16 DefaultAnswer;
extern qint16 MessageKind;         // 1 information, 2 warning, 3 error, 4 error with Av&Bryt
extern qint16 QuestionCloseButton;

// Text files.
extern qint16 ShowFileErrors;      // 1: the text-file routines show their messages

// Date and time texts (RefreshDateTime).
extern QString TodayIso;           // "YYYY-MM-DD"
extern QString TodayYmd;           // "YYYYMMDD"
extern QString NowHour;            // "HH"
extern QString NowMinute;          // "MM"
extern QString NowTime;            // "HH:MM:SS"

// Reads the clock seam once into TodayIso, TodayYmd, NowHour, NowMinute,
// NowTime; every date stamp refreshes them right before it stamps.
void RefreshDateTime();

// The program's main window MASTER (registered by its constructor).
MainWindow* Master();  // nullptr before a window registered itself
void SetMaster(MainWindow* window);
// The Enabled property of MASTER (no-ops without a main window).
bool MasterEnabled();
void SetMasterEnabled(bool enabled);

// Message kinds.
constexpr qint16 KindInformation = 1;
constexpr qint16 KindWarning = 2;
constexpr qint16 KindError = 3;
constexpr qint16 KindLocked = 4;

}  // namespace brq
