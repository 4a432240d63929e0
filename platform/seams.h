#pragma once
// The Windows services a program uses, each behind one small interface with a
// production implementation and a double that tests install at start-up:
// clock and sleeping, process start, process end, clipboard, file operations
// and the answering of boxes. Everything runs on the window thread.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace brq {

// Time of day, a steady count of milliseconds and the real wait of `Pause`.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime Now() = 0;
  // Milliseconds from an arbitrary start, never set back: what paced work
  // (events let through during long record work, a list shown in batches)
  // measures its intervals with. Cheap enough to read on every record call.
  virtual qint64 SteadyMs() = 0;
  // Waits `ms` milliseconds while the event loop runs.
  virtual void Sleep(int ms) = 0;
};

// Starts another executable without waiting for it (never through a shell).
class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // `program` is a real path. True when the process was started.
  virtual bool StartDetached(const QString& program, const QStringList& arguments) = 0;
};

// Ends the running process at once; no window events run afterwards.
class ProcessEnd {
 public:
  virtual ~ProcessEnd() = default;
  [[noreturn]] virtual void End(int exitCode) = 0;
};

// The desktop clipboard (text only).
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void Clear() = 0;
  virtual void SetText(const QString& text) = 0;
  virtual QString Text() = 0;
};

// File operations on real paths, as far as the runtime needs them. The double
// can make a file unreadable or undeletable, which file modes cannot do for
// root.
class FileOps {
 public:
  virtual ~FileOps() = default;
  virtual bool Exists(const QString& realPath) = 0;       // a file (not a directory)
  virtual bool DirExists(const QString& realPath) = 0;
  virtual bool CanRead(const QString& realPath) = 0;      // may it be opened for reading
  virtual bool Remove(const QString& realPath) = 0;       // true when it is gone
  virtual bool CanWrite(const QString& realPath) = 0;     // may it be created or replaced
  // Flushes an open file, or a folder after a rename in it, to the disk
  // (fsync). `realPath` names what `fd` is: the file's final path, or the folder.
  virtual bool Sync(int fd, const QString& realPath);
};

// What a box showed, as the box seam records it.
struct BoxSeen {
  QString box;            // "MSFORM", "QTFORM" or the standard box's title
  QString title;          // window caption
  QString text;           // the text shown
  int kind = 0;           // MessageKind of MSFORM/QTFORM; 0 for the standard box
  QStringList buttons;    // object names (MSFORM/QTFORM) or texts (standard box) of the visible buttons
};

// Chooses the button of a box once the box is up. Production has none: the
// user presses. Called from inside the box's wait, with the real box shown.
class BoxAnswerer {
 public:
  virtual ~BoxAnswerer() = default;
  // Returns the button to press: an object name for MSFORM/QTFORM, a button
  // text for the standard box. Empty: keep waiting (called again next wait).
  virtual QString Answer(QWidget* box, const BoxSeen& seen) = 0;
};

// The seams in use. Production implementations are installed unless a test
// has set its own; setting nullptr restores production.
Clock& TheClock();
ProcessLauncher& TheLauncher();
ProcessEnd& TheProcessEnd();
Clipboard& TheClipboard();
FileOps& TheFileOps();
BoxAnswerer* TheBoxAnswerer();  // nullptr in production

void SetClock(Clock* clock);
void SetLauncher(ProcessLauncher* launcher);
void SetProcessEnd(ProcessEnd* end);
void SetClipboard(Clipboard* clipboard);
void SetFileOps(FileOps* ops);
void SetBoxAnswerer(BoxAnswerer* answerer);

// Production implementations (exposed so doubles can delegate to them).
FileOps& ProductionFileOps();

}  // namespace brq
