#include "platform/seams.h"

#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace brq {
namespace {

class SystemClock : public Clock {
 public:
  QDateTime Now() override { return QDateTime::currentDateTime(); }
  qint64 SteadyMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void Sleep(int ms) override {
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  }
};

// One posix_spawn with an argument list (never a shell): the child runs in a
// session of its own with its input from /dev/null, default signal handling
// and no blocked signals. A thread of this process waits for that one child,
// so a program that keeps running leaves no zombie; a program that ends
// right after hands the child to init.
class SystemLauncher : public ProcessLauncher {
 public:
  bool StartDetached(const QString& program, const QStringList& arguments) override {
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> args{path};
    for (const QString& a : arguments) args.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGCHLD, SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, path.constData(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return true;
  }
};

class SystemProcessEnd : public ProcessEnd {
 public:
  [[noreturn]] void End(int exitCode) override {
    std::fflush(nullptr);
    ::_exit(exitCode);
  }
};

class SystemClipboard : public Clipboard {
 public:
  void Clear() override {
    if (auto* c = QGuiApplication::clipboard()) c->clear();
  }
  void SetText(const QString& text) override {
    if (auto* c = QGuiApplication::clipboard()) c->setText(text);
  }
  QString Text() override {
    auto* c = QGuiApplication::clipboard();
    return c ? c->text() : QString();
  }
};

class SystemFileOps : public FileOps {
 public:
  bool Exists(const QString& p) override {
    QFileInfo fi(p);
    return fi.exists() && !fi.isDir();
  }
  bool DirExists(const QString& p) override { return QFileInfo(p).isDir(); }
  bool CanRead(const QString& p) override { return ::access(QFile::encodeName(p).constData(), R_OK) == 0; }
  bool Remove(const QString& p) override {
    if (::unlink(QFile::encodeName(p).constData()) == 0) return true;
    return errno == ENOENT;
  }
  bool CanWrite(const QString& p) override {
    QFileInfo fi(p);
    QString dir = fi.absolutePath();
    return ::access(QFile::encodeName(dir).constData(), W_OK) == 0;
  }
};

SystemClock systemClock;
SystemLauncher systemLauncher;
SystemProcessEnd systemEnd;
SystemClipboard systemClipboard;
SystemFileOps systemFileOps;

Clock* clock_ = nullptr;
ProcessLauncher* launcher_ = nullptr;
ProcessEnd* end_ = nullptr;
Clipboard* clipboard_ = nullptr;
FileOps* fileOps_ = nullptr;
BoxAnswerer* answerer_ = nullptr;

}  // namespace

// EINVAL: the file system cannot flush this kind of file (some cannot flush a
// folder); there is nothing more a writer can do, so it counts as flushed.
bool FileOps::Sync(int fd, const QString&) { return ::fsync(fd) == 0 || errno == EINVAL; }

Clock& TheClock() { return clock_ ? *clock_ : systemClock; }
ProcessLauncher& TheLauncher() { return launcher_ ? *launcher_ : systemLauncher; }
ProcessEnd& TheProcessEnd() { return end_ ? *end_ : systemEnd; }
Clipboard& TheClipboard() { return clipboard_ ? *clipboard_ : systemClipboard; }
FileOps& TheFileOps() { return fileOps_ ? *fileOps_ : systemFileOps; }
BoxAnswerer* TheBoxAnswerer() { return answerer_; }
FileOps& ProductionFileOps() { return systemFileOps; }

void SetClock(Clock* c) { clock_ = c; }
void SetLauncher(ProcessLauncher* l) { launcher_ = l; }
void SetProcessEnd(ProcessEnd* e) { end_ = e; }
void SetClipboard(Clipboard* c) { clipboard_ = c; }
void SetFileOps(FileOps* f) { fileOps_ = f; }
void SetBoxAnswerer(BoxAnswerer* a) { answerer_ = a; }

}  // namespace brq
