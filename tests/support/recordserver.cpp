#include "tests/support/recordserver.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace brq::test {

namespace {

const char* const kScript = BRQ_SOURCE_DIR_PATH "/tools/record-server";

// Runs the script with `args`, its standard input `in` (-1: none), and
// returns its exit status.
int RunScript(std::vector<std::string> args, int in = -1) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (in >= 0) ::dup2(in, 0);
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    std::vector<char*> argv;
    std::string script = kScript;
    argv.push_back(script.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(script.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Answers(const std::string& setting) {
  PGconn* pg = PQconnectdb(setting.c_str());
  const bool ok = PQstatus(pg) == CONNECTION_OK;
  PQfinish(pg);
  return ok;
}

std::string FolderSetting(const std::string& folder, const std::string& database) {
  return "host=" + folder + " user=brq dbname=" + database;
}

}  // namespace

PrivateRecordServer& PrivateRecordServer::Get() {
  static PrivateRecordServer* server = [] {
    auto* s = new PrivateRecordServer;
#ifdef BRQ_TEST_RECORD_SERVER_DIR
    // The ctest run's server, when it is up.
    if (Answers(FolderSetting(BRQ_TEST_RECORD_SERVER_DIR, "postgres"))) {
      s->folder_ = BRQ_TEST_RECORD_SERVER_DIR;
      return s;
    }
#endif
    std::string templ = (std::filesystem::temp_directory_path() / "brqrs.XXXXXX").string();
    if (!::mkdtemp(templ.data())) {
      std::fprintf(stderr, "record server: no temporary folder\n");
      std::abort();
    }
    s->folder_ = templ;
    // The guard first: whatever becomes of this process, the server goes.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) std::abort();
    s->guardPid_ = ::fork();
    if (s->guardPid_ == 0) {
      ::setsid();  // not in the test's process group: a kill of the group leaves the guard to clean up
      ::close(pipeFds[1]);
      ::dup2(pipeFds[0], 0);
      const int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, 1);
      ::execl(kScript, kScript, "watch", templ.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipeFds[0]);
    s->guard_ = pipeFds[1];
    if (RunScript({"start", s->folder_}) != 0) {
      std::fprintf(stderr, "record server: tools/record-server start %s failed\n", s->folder_.c_str());
      std::abort();
    }
    // At a normal end the server is stopped before the program ends.
    std::atexit([] { delete &Get(); });
    return s;
  }();
  return *server;
}

PrivateRecordServer::~PrivateRecordServer() {
  if (guard_ >= 0) {
    ::close(guard_);  // the guard stops the server and removes its folder
    int status = 0;
    ::waitpid(guardPid_, &status, 0);
  }
}

std::string PrivateRecordServer::Setting(const std::string& database) const { return FolderSetting(folder_, database); }

std::string PrivateRecordServer::Exec(const std::string& database, const std::string& sql) {
  PGconn* pg = PQconnectdb(Setting(database).c_str());
  std::string error;
  if (PQstatus(pg) != CONNECTION_OK) {
    error = PQerrorMessage(pg);
  } else {
    PGresult* r = PQexec(pg, sql.c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) error = PQerrorMessage(pg);
    PQclear(r);
  }
  PQfinish(pg);
  return error;
}

std::string PrivateRecordServer::CreateDatabase() {
  const std::string name = "brqt_" + std::to_string(::getpid()) + "_" + std::to_string(++databases_);
  const std::string error = Exec("postgres", "CREATE DATABASE " + name + " TEMPLATE template0");
  if (!error.empty()) throw std::runtime_error("record server: " + error);
  return name;
}

void PrivateRecordServer::DropDatabase(const std::string& name) {
  Exec("postgres", "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

}  // namespace brq::test
