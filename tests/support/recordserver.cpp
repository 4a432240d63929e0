#include "tests/support/recordserver.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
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

// A TCP port of 127.0.0.1 free at the moment.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

}  // namespace

bool PrivateRecordServer::StartOwn(int port) {
  std::string templ = (std::filesystem::temp_directory_path() / "brqrs.XXXXXX").string();
  if (!::mkdtemp(templ.data())) return false;
  folder_ = templ;
  port_ = port;
  // The guard first: whatever becomes of this process, the server goes.
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  guardPid_ = ::fork();
  if (guardPid_ == 0) {
    ::setsid();  // not in the test's process group: a kill of the group leaves the guard to clean up
    ::close(pipeFds[1]);
    ::dup2(pipeFds[0], 0);
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    ::execl(kScript, kScript, "watch", templ.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[0]);
  guard_ = pipeFds[1];
  std::vector<std::string> args{"start", folder_};
  if (port != 0) args.push_back(std::to_string(port));
  return RunScript(args) == 0;
}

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
    if (!s->StartOwn(0)) {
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

std::string PrivateRecordServer::Setting(const std::string& database) const {
  if (port_ != 0) {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " user=brq dbname=" + database + " passfile=" + folder_ +
           "/pgpass sslmode=disable";
  }
  return FolderSetting(folder_, database);
}

std::string PrivateRecordServer::Exec(const std::string& database, const std::string& sql) {
  PGconn* pg = PQconnectdb(SocketSetting(database).c_str());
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

OwnRecordServer::OwnRecordServer(Reach reach) {
  const int port = reach == Reach::Tcp ? FreePort() : 0;
  if ((reach == Reach::Tcp && port == 0) || !StartOwn(port)) {
    throw std::runtime_error("record server: no server of the test's own");
  }
}

std::string PrivateRecordServer::SocketSetting(const std::string& database) const {
  // The socket's name carries the port.
  return FolderSetting(folder_, database) + (port_ != 0 ? " port=" + std::to_string(port_) : "");
}

bool OwnRecordServer::Halt(bool immediate) {
  return RunScript({"halt", folder_, immediate ? "immediate" : "fast"}) == 0;
}

bool OwnRecordServer::Resume() { return RunScript({"resume", folder_}) == 0; }

}  // namespace brq::test
