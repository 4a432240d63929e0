// Connecting to the record server: the setting that names it
// (BRQ_RECORD_SERVER), the lookup of its host name in a thread of its own,
// the choice of TLS, the session settings every connection gets, the
// remembered failure of a server that did not answer, the name a connection
// gives its program, and the wait for the connection in slices. What goes
// over a connection once it is made is server.cpp's.
#include "engine/serverconnect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/lines.h"
#include "engine/serverlink.h"
#include "engine/serverwait.h"

namespace brq::server {

namespace {

using namespace BtrStatus;

// The setting, read once from the environment unless set by SetRecordServer.
struct SettingState {
  std::mutex mutex;
  bool read = false;
  std::string value;
};
SettingState& TheSetting() {
  static SettingState* s = new SettingState;
  return *s;
}

std::string CurrentSetting() {
  SettingState& s = TheSetting();
  std::lock_guard guard(s.mutex);
  if (!s.read) {
    const char* env = std::getenv("BRQ_RECORD_SERVER");
    s.value = env ? env : "";
    s.read = true;
  }
  return s.value;
}

// How a connection started by PQconnectStartParams ended.
enum class Connecting { Made, Failed, NoAnswer, GivenUp };

// How long connecting may take, the lookup of the server's name included,
// unless the setting says otherwise (connect_timeout).
constexpr int kConnectSeconds = 10;

// What every connection of ours gets besides the bound of connecting unless
// the setting says otherwise: TCP probes that find a server gone dead
// (power, network) within about 35 s, as the server's side does (see
// ApplySessionSettings).
constexpr std::pair<const char*, const char*> kOurKeywords[] = {
    {"keepalives", "1"},       {"keepalives_idle", "15"},        {"keepalives_interval", "5"},
    {"keepalives_count", "3"}, {"tcp_user_timeout", "30000"},
};

// The bound of connecting a connect_timeout gives, as libpq reads it (at
// least 2 seconds). The setting may choose another bound, never none: what
// libpq takes for none (0, a negative number, nothing) is the engine's own.
int ConnectSeconds(const char* connectTimeout) {
  char* end = nullptr;
  errno = 0;
  const long given = std::strtol(connectTimeout, &end, 10);
  if (end == connectTimeout || errno == ERANGE || given <= 0) return kConnectSeconds;
  return static_cast<int>(std::clamp<long>(given, 2, std::numeric_limits<int>::max() / 1000));
}

// What connecting needs to know of the setting, as libpq reads it.
struct SettingSays {
  // The installation chose how TLS is used: in the setting, in a service
  // entry (which says it there) or in libpq's environment. Where none did,
  // a server on the network is reached only over TLS with its certificate
  // checked against the root certificate (verify-full): libpq's own default
  // (prefer) takes it without TLS, or with a certificate nobody checked. A
  // server's own socket takes no TLS whatever the mode.
  bool tlsChosen = true;
  // The bound of connecting, where the setting itself gives it.
  int seconds = kConnectSeconds;
  // The one host it names by a name that needs looking up: not an address,
  // not a socket folder, not one of several, not with its address given,
  // not from a service entry; "" when there is none.
  std::string hostToLookUp;
};

SettingSays ReadSetting(const std::string& setting) {
  SettingSays says;
  PQconninfoOption* options = PQconninfoParse(setting.c_str(), nullptr);
  if (!options) return says;  // libpq says what is wrong with it
  says.tlsChosen = false;
  std::string host, hostaddr, service;
  for (const PQconninfoOption* o = options; o->keyword; ++o) {
    const std::string_view keyword = o->keyword;
    const std::string value = o->val ? o->val : "";
    if (value.empty()) continue;
    if (keyword == "sslmode" || keyword == "requiressl" || keyword == "service") says.tlsChosen = true;
    if (keyword == "host") host = value;
    if (keyword == "hostaddr") hostaddr = value;
    if (keyword == "service") service = value;
    if (keyword == "connect_timeout") says.seconds = ConnectSeconds(value.c_str());
  }
  PQconninfoFree(options);
  const bool fromService = !service.empty() || std::getenv("PGSERVICE");
  if (fromService || std::getenv("PGSSLMODE") || std::getenv("PGREQUIRESSL")) says.tlsChosen = true;
  if (host.empty() && std::getenv("PGHOST")) host = std::getenv("PGHOST");
  if (hostaddr.empty() && std::getenv("PGHOSTADDR")) hostaddr = std::getenv("PGHOSTADDR");
  unsigned char address[sizeof(in6_addr)];
  if (!fromService && hostaddr.empty() && !host.empty() && host.front() != '/' && host.front() != '@' &&
      host.find(',') == std::string::npos && ::inet_pton(AF_INET, host.c_str(), address) != 1 &&
      ::inet_pton(AF_INET6, host.c_str(), address) != 1) {
    says.hostToLookUp = host;
  }
  return says;
}

// The addresses of a host name, from the system's resolver (SetHostLookup
// puts another in its place): numeric, in the resolver's order of
// preference; none with the reason in `error`.
std::vector<std::string> SystemHostLookup(const std::string& host, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::vector<std::string> out;
  if (const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found); rc != 0) {
    error = ::gai_strerror(rc);
    return out;
  }
  for (const addrinfo* a = found; a && out.size() < 8; a = a->ai_next) {
    char text[NI_MAXHOST];
    if (::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) continue;
    if (std::find(out.begin(), out.end(), text) == out.end()) out.emplace_back(text);
  }
  ::freeaddrinfo(found);
  if (out.empty()) error = "no address";
  return out;
}

std::atomic<std::vector<std::string> (*)(const std::string&, std::string&)> hostLookup{&SystemHostLookup};

// A host name looked up in a thread of its own while the call waits in its
// slices, so that a name server that does not answer holds the program's
// window no more than a server that does not answer: within the same bound,
// given up with it. A lookup left behind ends on its own; what it finds
// then goes nowhere.
struct HostLookupState {
  int done = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::mutex mutex;
  std::vector<std::string> addresses;
  std::string error;
  ~HostLookupState() {
    if (done >= 0) ::close(done);
  }
};

// The keywords that make libpq try each address of the setting's host as
// it would have after its own lookup: `hosts` the name once for each (it
// still checks the certificate and finds the password under it), `addrs`
// the addresses. Made (with both empty) when there is nothing to look up.
Connecting LookUpHost(const std::string& host, std::int64_t deadline, int seconds, std::string& hosts,
                      std::string& addrs, std::string& error) {
  if (host.empty()) return Connecting::Made;
  auto state = std::make_shared<HostLookupState>();
  if (state->done < 0) return Connecting::Made;  // libpq looks it up itself
  std::thread([state, host, lookup = hostLookup.load()] {
    std::string why;
    std::vector<std::string> found = lookup(host, why);
    {
      std::lock_guard guard(state->mutex);
      state->addresses = std::move(found);
      state->error = why;
    }
    const std::uint64_t one = 1;
    (void)!::write(state->done, &one, sizeof one);
  }).detach();
  switch (serverwait::Until(state->done, POLLIN, deadline)) {
    case serverwait::Outcome::Ready: break;
    case serverwait::Outcome::GivenUp: error = "connecting was given up (the program is leaving)"; return Connecting::GivenUp;
    default:
      error = "the server's name \"" + host + "\" was not found within " + std::to_string(seconds) + " s";
      return Connecting::NoAnswer;
  }
  std::lock_guard guard(state->mutex);
  if (state->addresses.empty()) {
    error = "could not translate host name \"" + host + "\" to address: " + state->error;
    return Connecting::Failed;
  }
  for (const std::string& a : state->addresses) {
    hosts += (hosts.empty() ? "" : ",") + host;
    addrs += (addrs.empty() ? "" : ",") + a;
  }
  return Connecting::Made;
}

// Waits until a connection started by PQconnectStartParams at `startMs` is
// made or has failed, at most its connect_timeout (a service entry's
// included) on the wait clock, in slices (serverwait). Anything but Made
// comes with a message in `error`.
Connecting Completed(PGconn* pg, std::int64_t startMs, std::string& error) {
  int seconds = kConnectSeconds;
  PQconninfoOption* options = PQconninfo(pg);
  for (const PQconninfoOption* o = options; o && o->keyword; ++o) {
    if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val) seconds = ConnectSeconds(o->val);
  }
  PQconninfoFree(options);
  const std::int64_t deadline = startMs + seconds * std::int64_t{1000};
  PostgresPollingStatusType st = PGRES_POLLING_WRITING;
  while (st != PGRES_POLLING_OK) {
    if (st == PGRES_POLLING_FAILED) {
      error = PQerrorMessage(pg);
      return Connecting::Failed;
    }
    if (const int fd = PQsocket(pg); fd >= 0) {
      switch (serverwait::Until(fd, st == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline)) {
        case serverwait::Outcome::TimedOut:
          error = "the server did not answer within " + std::to_string(seconds) + " s";
          return Connecting::NoAnswer;
        case serverwait::Outcome::GivenUp:
          error = "connecting was given up (the program is leaving)";
          return Connecting::GivenUp;
        default: break;
      }
    }
    st = PQconnectPoll(pg);
  }
  return Connecting::Made;
}

// The busy timeout of the engine (SetEngineBusyTimeout): how long a writer
// waits for another, the session's lock_timeout.
std::atomic<int> busyTimeoutMs{2000};

std::string LockTimeout(int ms) { return std::to_string(std::max(ms, 1)) + "ms"; }

// The session settings every connection gets: no statement runs past a
// bound, a writer waits for another only as long as the busy timeout, a
// session that leaves a transaction open does not keep others out for long,
// and the server's side of the connection finds a workstation gone dead
// (power, network) within about 35 s: probes after 15 s of quiet, three of
// them 5 s apart, and data left unacknowledged for 30 s, end it; a statement
// under way looks at the connection every 5 s. A server's socket has no TCP
// settings; there they are taken and have no effect. In the same round trip:
// whether the database holds the file catalog (`catalog`, when given), and
// who is connected and owns the database (`owner`, when given), and the
// session's advisory lock on `sharedKey` taken shared (when given).
bool ApplySessionSettings(PGconn* pg, bool* catalog, DatabaseOwner* owner, std::optional<std::int64_t> sharedKey) {
  const std::string lock = LockTimeout(busyTimeoutMs.load());
  const std::string statement = std::to_string(kStatementBound.count()) + "s";
  const struct {
    const char* name;
    const char* value;
  } settings[] = {
      {"statement_timeout", statement.c_str()},
      {"lock_timeout", lock.c_str()},
      {"idle_in_transaction_session_timeout", "60s"},
      {"tcp_keepalives_idle", "15s"},
      {"tcp_keepalives_interval", "5s"},
      {"tcp_keepalives_count", "3"},
      {"tcp_user_timeout", "30s"},
      {"client_connection_check_interval", "5s"},
  };
  std::string sql = CatalogThereSql();
  std::vector<const char*> values;
  for (const auto& setting : settings) {
    values.push_back(setting.value);
    sql += std::string(", set_config('") + setting.name + "', $" + std::to_string(values.size()) + ", false)";
  }
  const std::string key = sharedKey ? std::to_string(*sharedKey) : std::string();
  if (sharedKey) {
    values.push_back(key.c_str());
    sql += ", pg_advisory_lock_shared($" + std::to_string(values.size()) + "::bigint)::text";
  }
  // pg_has_role answers true for a superuser too: it has every role's rights.
  const int ownerColumn = static_cast<int>(values.size()) + 1;
  if (owner) {
    sql += ", current_user, pg_get_userbyid(d.datdba), pg_has_role(d.datdba, 'USAGE')::int"
           " FROM pg_database d WHERE d.datname = current_database()";
  }
  Exchanged();
  Result r(ExecParams(pg, sql.c_str(), static_cast<int>(values.size()), values.data(), 0));
  if (!r.Ok() || r.Rows() != 1) return false;
  if (catalog) *catalog = r.TextInt(0, 0) != 0;
  if (owner) {
    owner->connected = r.Text(0, ownerColumn);
    owner->owner = r.Text(0, ownerColumn + 1);
    owner->rights = r.TextInt(0, ownerColumn + 2) != 0;
  }
  return true;
}

void Quiet(void*, const char*) {}

std::string FirstLine(const char* path) {
  std::string line;
  if (FILE* f = std::fopen(path, "re")) {
    char buffer[128] = {};
    if (std::fgets(buffer, sizeof buffer, f)) line = buffer;
    std::fclose(f);
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}

std::string HostName() {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return host;
}

// This machine as its programs name it to the server: the head of its
// machine id (the boot id where it has none). The host name would not do:
// cloned workstations share it.
const std::string& MachineName() {
  static const std::string name = [] {
    std::string id = FirstLine("/etc/machine-id");
    if (id.empty()) id = FirstLine("/proc/sys/kernel/random/boot_id");
    std::erase(id, '-');
    return id.substr(0, 8);
  }();
  return name;
}

// A part of the application name: printable ASCII without the separator.
std::string NamePart(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == ':' || c < 0x21 || c > 0x7e) c = '_';
  }
  return out;
}

// The program's name, as the engine gives it to the server and to the
// journal: the name it was started under, without the ".EXE" of an
// installed program ("BRQV0100", "brqadmin"), as a part of the application
// name. Never destroyed: the journal keeps a pointer to it (openlog).
const std::string& ProgramName() {
  static const std::string* name = [] {
    std::string_view started = program_invocation_short_name;
    if (started.size() > 4 && started.ends_with(".EXE")) started.remove_suffix(4);
    return new std::string(NamePart(started));
  }();
  return *name;
}

// How a connection names its program to the server (what the server's
// views and brqadmin locks show): "brq:PID:MACHINE:PROGRAM:HOST", the
// program followed by the work the session is for, when given ("brqadmin
// restore"), cut to the 63 bytes the server keeps (the host name last, as
// the part to lose).
std::string ApplicationName(std::string_view command) {
  std::string program = ProgramName().substr(0, 16);
  if (!command.empty()) program += " " + NamePart(command.substr(0, 24));
  std::string name = "brq:" + std::to_string(::getpid()) + ":" + MachineName() + ":" + program + ":" +
                     NamePart(HostName());
  return name.substr(0, 63);
}

// A server that did not answer within the connect bound, remembered for a
// while by the user's programs (engine.h): a file of the user's own in the
// user's runtime folder, named by the setting, holding the wait clock's
// time of the failure. Only a regular file of the user's is read, and none
// is written or read through a symbolic link.
constexpr std::int64_t kNoAnswerRememberedMs = 60000;

// The user's runtime folder, open (-1 when there is none of the user's own,
// closed to others).
int RuntimeFolder() {
  const char* given = std::getenv("XDG_RUNTIME_DIR");
  const std::string path = given && *given ? given : "/run/user/" + std::to_string(::getuid());
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 022) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The file's name: the setting's FNV-1a hash.
std::string NoAnswerName(const std::string& setting) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : setting) h = (h ^ c) * 1099511628211ull;
  char name[64];
  std::snprintf(name, sizeof name, "brq-record-server-%016llx", static_cast<unsigned long long>(h));
  return name;
}

// When the server of `setting` was last found not answering, if it was.
std::optional<std::int64_t> NoAnswerSince(const std::string& setting) {
  const int folder = RuntimeFolder();
  if (folder < 0) return std::nullopt;
  std::optional<std::int64_t> since;
  const int fd = ::openat(folder, NoAnswerName(setting).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && st.st_size < 32) {
    char text[32] = {};
    if (::read(fd, text, sizeof text - 1) > 0) {
      char* end = nullptr;
      const long long value = std::strtoll(text, &end, 10);
      if (end != text && *end == '\n') since = value;
    }
  }
  if (fd >= 0) ::close(fd);
  ::close(folder);
  return since;
}

// Remembers that the server of `setting` did not answer (now), or forgets it.
void RememberNoAnswer(const std::string& setting, bool noAnswer) {
  const int folder = RuntimeFolder();
  if (folder < 0) return;
  const std::string name = NoAnswerName(setting);
  if (!noAnswer) {
    ::unlinkat(folder, name.c_str(), 0);
  } else {
    // Written whole under a name of its own, then put in place.
    const std::string part = name + "." + std::to_string(::getpid());
    const int fd = ::openat(folder, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      const std::string text = std::to_string(serverwait::NowMs()) + "\n";
      const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::close(fd);
      if (!written || ::renameat(folder, part.c_str(), folder, name.c_str()) != 0) ::unlinkat(folder, part.c_str(), 0);
    }
  }
  ::close(folder);
}

// The SQLSTATE in libpq's verbose message ("FATAL:  53300: too many ..."),
// "" when there is none.
std::string StateIn(const std::string& message) {
  for (std::size_t at = message.find(":  "); at != std::string::npos; at = message.find(":  ", at + 1)) {
    const std::size_t code = at + 3;
    if (code + 7 <= message.size() && message.compare(code + 5, 2, ": ") == 0 &&
        std::all_of(message.begin() + static_cast<std::ptrdiff_t>(code),
                    message.begin() + static_cast<std::ptrdiff_t>(code + 5),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'Z'); })) {
      return message.substr(code, 5);
    }
  }
  return "";
}

// libpq's message as one line for a person: without where in the server's
// code it arose, nor the setting's password.
std::string Readable(std::string message, const std::string& setting) {
  std::string out;
  ForEachLine(message, [&](std::string_view line) {
    const std::size_t text = line.find_first_not_of(" \t");
    if (text == std::string_view::npos) return;
    line.remove_prefix(text);
    if (line.starts_with("LOCATION:")) return;
    out += (out.empty() ? "" : " ") + std::string(line);
  });
  if (PQconninfoOption* options = PQconninfoParse(setting.c_str(), nullptr)) {
    for (const PQconninfoOption* o = options; o->keyword; ++o) {
      if (std::strcmp(o->keyword, "password") != 0 || !o->val || !*o->val) continue;
      for (std::size_t at; (at = out.find(o->val)) != std::string::npos;) out.replace(at, std::strlen(o->val), "***");
    }
    PQconninfoFree(options);
  }
  return out;
}

// Where the cause of a failed connection is written (SetConnectFailureLog).
std::atomic<void (*)(const std::string&, const std::string&)> connectFailureLog{nullptr};

// The cause of a failed connection, where an administrator finds it: the
// user's journal, tagged with the program's name (journalctl -t BRQV0100).
// Without openlog the C library would tag it with the executable's name
// ("BRQV0100.EXE"), which that command does not find.
void LogConnectFailure(const std::string& cause) {
  const std::string line = "record server: no connection: " + cause;
  if (auto* log = connectFailureLog.load()) {
    log(ProgramName(), line);
  } else {
    static const bool opened = (::openlog(ProgramName().c_str(), 0, LOG_USER), true);
    (void)opened;
    ::syslog(LOG_USER | LOG_WARNING, "%s", line.c_str());
  }
}

}  // namespace

bool InUse() { return !CurrentSetting().empty(); }
std::string Setting() { return CurrentSetting(); }

int Connect(const std::string& setting, PGconn*& pg, std::string& error, bool* catalog, DatabaseOwner* owner,
            std::optional<std::int64_t> sharedKey, std::string_view command) {
  pg = nullptr;
  if (const auto since = NoAnswerSince(setting)) {
    const std::int64_t ago = serverwait::NowMs() - *since;
    if (ago >= 0 && ago < kNoAnswerRememberedMs) {
      error = "the server did not answer within the connect bound " + std::to_string(ago / 1000) +
              " s ago; it is asked again once " + std::to_string(kNoAnswerRememberedMs / 1000) + " s have gone by";
      LogConnectFailure(error);
      return ServerGone;
    }
  }
  const std::string app = ApplicationName(command);
  // Ours first: the setting overrides any of them.
  const std::string timeout = std::to_string(kConnectSeconds);
  std::vector<const char*> keywords = {"connect_timeout"}, values = {timeout.c_str()};
  for (const auto& [keyword, value] : kOurKeywords) {
    keywords.push_back(keyword);
    values.push_back(value);
  }
  keywords.push_back("fallback_application_name");
  values.push_back(app.c_str());
  const SettingSays says = ReadSetting(setting);
  if (!says.tlsChosen) {
    keywords.push_back("sslmode");
    values.push_back("verify-full");
  }
  keywords.push_back("dbname");
  values.push_back(setting.c_str());
  // One bound for all of it; the host's name is looked up first, without
  // holding the program.
  const std::int64_t startMs = serverwait::NowMs();
  const std::int64_t deadline = startMs + says.seconds * std::int64_t{1000};
  std::string hosts, addrs;
  const Connecting looked = LookUpHost(says.hostToLookUp, deadline, says.seconds, hosts, addrs, error);
  if (!addrs.empty()) {
    keywords.insert(keywords.end(), {"host", "hostaddr"});
    values.insert(values.end(), {hosts.c_str(), addrs.c_str()});
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  PGconn* conn = looked == Connecting::Made ? PQconnectStartParams(keywords.data(), values.data(), 1) : nullptr;
  int status = Success;
  if (looked != Connecting::Made) {
    status = ServerGone;
    if (looked == Connecting::NoAnswer) RememberNoAnswer(setting, true);
  } else if (!conn) {
    error = "out of memory";
    status = ServerGone;
  } else {
    // The server's refusal with its SQLSTATE: a full server has a status of its own.
    PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
    const Connecting made =
        PQstatus(conn) == CONNECTION_BAD ? Connecting::Failed : Completed(conn, startMs, error);
    if (made != Connecting::Made) {
      if (error.empty()) error = PQerrorMessage(conn);
      status = StateIn(error) == "53300" ? ServerFull : ServerGone;
      if (made == Connecting::NoAnswer) RememberNoAnswer(setting, true);
    } else {
      PQsetErrorVerbosity(conn, PQERRORS_DEFAULT);
      PQsetNoticeProcessor(conn, Quiet, nullptr);
      if (!ApplySessionSettings(conn, catalog, owner, sharedKey)) {
        error = PQerrorMessage(conn);
        status = ServerGone;
      }
    }
  }
  if (status != Success) {
    error = Readable(error, setting);
    LogConnectFailure(error);
    PQfinish(conn);
    return status;
  }
  RememberNoAnswer(setting, false);
  pg = conn;
  return Success;
}

std::string DescribeClient(const std::string& app, int* localPid) {
  if (localPid) *localPid = 0;
  // "brq:PID:MACHINE:PROGRAM:HOST"
  std::vector<std::string> parts;
  for (std::size_t from = 0, to; parts.size() < 5; from = to + 1) {
    to = parts.size() == 4 ? app.size() : app.find(':', from);
    if (to == std::string::npos) break;
    parts.push_back(app.substr(from, to - from));
    if (to == app.size()) break;
  }
  if (parts.size() != 5 || parts[0] != "brq") return app;
  const std::string& pid = parts[1];
  const std::string& machine = parts[2];
  if (localPid && machine == MachineName()) *localPid = std::atoi(pid.c_str());
  return parts[3] + " (process " + pid + " on " + (parts[4].empty() ? "?" : parts[4]) + ", machine " + machine + ")";
}

std::string DescribeClientSql(const std::string& name, const std::string& pid) {
  // "brq:PID:MACHINE:PROGRAM:HOST", the host being the rest
  const auto part = [&](int n) { return "split_part(" + name + ", ':', " + std::to_string(n) + ")"; };
  const std::string host = "coalesce(nullif(regexp_replace(" + name + ", '^([^:]*:){4}', ''), ''), '?')";
  return "CASE WHEN " + name + " ~ '^brq:[^:]*:[^:]*:[^:]*:' THEN " + part(4) + " || ' (process ' || " + part(2) +
         " || ' on ' || " + host + " || ', machine ' || " + part(3) + " || ')' ELSE coalesce(nullif(" + name +
         ", ''), 'a session without a name') || ' (server process ' || " + pid + " || ')' END";
}

bool ClientSetting(const std::string& setting, std::string& conninfo, std::string& password, std::string& sslpassword,
                   std::string& error) {
  conninfo.clear();
  password.clear();
  sslpassword.clear();
  char* why = nullptr;
  PQconninfoOption* options = PQconninfoParse(setting.c_str(), &why);
  if (!options) {
    error = why ? Readable(why, setting) : "out of memory";
    PQfreemem(why);
    return false;
  }
  const SettingSays says = ReadSetting(setting);
  auto add = [&](std::string_view keyword, std::string_view value) {
    conninfo += (conninfo.empty() ? "" : " ") + std::string(keyword) + "='";
    for (char c : value) conninfo += c == '\\' || c == '\'' ? std::string{'\\', c} : std::string{c};
    conninfo += "'";
  };
  std::vector<std::string> given;
  for (const PQconninfoOption* o = options; o->keyword; ++o) {
    if (!o->val || !*o->val) continue;
    const std::string_view keyword = o->keyword;
    given.emplace_back(keyword);
    if (keyword == "password") {
      password = o->val;
    } else if (keyword == "sslpassword") {
      sslpassword = o->val;
    } else if (keyword != "connect_timeout") {
      add(keyword, o->val);
    }
  }
  PQconninfoFree(options);
  add("connect_timeout", std::to_string(says.seconds));
  for (const auto& [keyword, value] : kOurKeywords) {
    if (std::find(given.begin(), given.end(), keyword) == given.end()) add(keyword, value);
  }
  if (!says.tlsChosen) add("sslmode", "verify-full");
  return true;
}

bool HolderEnded(const std::string& applicationName) {
  int pid = 0;
  DescribeClient(applicationName, &pid);
  return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

void SetBusyTimeout(int milliseconds) { busyTimeoutMs.store(milliseconds); }

}  // namespace brq::server

namespace brq {

void SetRecordServer(const std::string& setting) {
  auto& s = server::TheSetting();
  std::lock_guard guard(s.mutex);
  s.value = setting;
  s.read = true;
}

std::string RecordServer() { return server::CurrentSetting(); }

void SetConnectFailureLog(void (*log)(const std::string& tag, const std::string& line)) {
  server::connectFailureLog.store(log);
}

void SetHostLookup(HostLookup lookup) { server::hostLookup.store(lookup ? lookup : &server::SystemHostLookup); }

}  // namespace brq
