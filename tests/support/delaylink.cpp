/*
 * Relays each TCP connection accepted on a loopback port to a Unix socket in a given folder,
 * holding every received chunk for a fixed delay before passing it on. Start binds the listener
 * and runs Forwarder::Run on its own thread. Each pass of Run hands due chunks on with Give, polls
 * with a timeout set by the earliest due chunk, reads arrivals with Take, then accepts new
 * clients. SetSilent and SetHeld change the loop from the caller's thread through atomics. Stop
 * wakes the loop, joins the thread and closes every descriptor.
 */
#include "tests/support/delaylink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <thread>
#include <vector>

namespace brq::test {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes that arrived on one side, due on the other at `due`.
struct Chunk {
  Clock::time_point due;
  std::vector<char> bytes;
  // Bytes of this chunk already sent, so a partial send resumes from here.
  std::size_t sent = 0;
};

// One way of a connection: what `from` sent, on its way to `to`.
struct Way {
  int from = -1;
  int to = -1;
  std::deque<Chunk> chunks;
  bool ended = false;    // `from` sent its last byte
  bool shut = false;     // ... and `to` has been told
  bool blocked = false;  // `to` takes no more for now
};

struct Connection {
  Way up, down;  // client to server, server to client
  bool broken = false;
  // Only `up` is closed because `down` holds the same two sockets the other way round.
  ~Connection() {
    if (up.from >= 0) ::close(up.from);
    if (up.to >= 0) ::close(up.to);
  }
};

constexpr std::size_t kReadChunk = 64 * 1024;

int ConnectUnix(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // At most size-1 bytes are copied, so the zeroed last byte ends the path.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

// Reads what `w.from` has; false when the connection broke.
bool Take(Way& w, std::chrono::microseconds delay) {
  // One recv per call, up to 64 KiB, becomes one chunk due at now plus delay; with a 500 µs delay,
  // bytes read at t go out at t+0.5 ms.
  std::vector<char> buffer(kReadChunk);
  const ssize_t n = ::recv(w.from, buffer.data(), buffer.size(), 0);
  if (n > 0) {
    buffer.resize(static_cast<std::size_t>(n));
    w.chunks.push_back({Clock::now() + delay, std::move(buffer), 0});
    return true;
  }
  // An orderly end is not a break: the other way keeps flowing, and Give later passes the end on.
  if (n == 0) {
    w.ended = true;
    return true;
  }
  // Nothing to read yet is not an error; any other failure ends this way and breaks the
  // connection.
  if (errno == EAGAIN || errno == EINTR) return true;
  w.ended = true;
  return false;
}

// Hands on what is due; false when the connection broke.
bool Give(Way& w, Clock::time_point now) {
  // Cleared on every call and set again only when a send would block, which makes Run poll for
  // POLLOUT instead of timing on `due`.
  w.blocked = false;
  while (!w.chunks.empty() && w.chunks.front().due <= now) {
    Chunk& c = w.chunks.front();
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE.
    const ssize_t n = ::send(w.to, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) {
        w.blocked = true;
        return true;
      }
      return false;
    }
    c.sent += static_cast<std::size_t>(n);
    if (c.sent == c.bytes.size()) w.chunks.pop_front();
  }
  // The half-close is passed on only after every pending byte, so the end keeps its place behind
  // the delayed data.
  if (w.ended && w.chunks.empty() && !w.shut) {
    ::shutdown(w.to, SHUT_WR);
    w.shut = true;
  }
  return true;
}

}  // namespace

struct DelayLink::Forwarder {
  int listener = -1;
  int wake = -1;
  int nudge = -1;  // SetHeld's: the loop looks at `held` again
  std::thread thread;
  std::list<Connection> connections;
  std::atomic<bool> silent{false};
  std::atomic<bool> held{false};
  std::vector<int> unanswered;  // taken while silent

  // The thread is stopped and joined before connections and descriptors are closed, because the
  // loop uses them.
  ~Forwarder() {
    if (wake >= 0) {
      const std::uint64_t one = 1;
      (void)!::write(wake, &one, sizeof one);
    }
    if (thread.joinable()) thread.join();
    connections.clear();
    for (int fd : unanswered) ::close(fd);
    if (listener >= 0) ::close(listener);
    if (wake >= 0) ::close(wake);
    if (nudge >= 0) ::close(nudge);
  }

  void Run(const std::string& socketPath, std::chrono::microseconds delay) {
    ::prctl(PR_SET_TIMERSLACK, 1UL);  // a wait of half a millisecond is kept to the microsecond
    std::vector<pollfd> fds;
    for (;;) {
      const Clock::time_point now = Clock::now();
      Clock::time_point next = Clock::time_point::max();
      // Read once per pass, so the giving and the poll set agree.
      const bool holding = held;
      for (Connection& c : connections) {
        if (holding) continue;
        for (Way* w : {&c.up, &c.down}) {
          if (!c.broken && !Give(*w, now)) c.broken = true;
          // A blocked way adds no deadline; it waits for POLLOUT instead.
          if (!w->blocked && !w->chunks.empty()) next = std::min(next, w->chunks.front().due);
        }
      }
      // Removing a connection runs its destructor, which closes both sockets.
      connections.remove_if([](const Connection& c) { return c.broken || (c.up.shut && c.down.shut); });

      fds.clear();
      // Indices 0 to 2 are fixed; each connection then adds a pair, read back in the same order
      // below.
      fds.push_back({wake, POLLIN, 0});
      fds.push_back({listener, POLLIN, 0});
      fds.push_back({nudge, POLLIN, 0});
      for (Connection& c : connections) {
        // A side is read while it has not ended; written when it took no
        // more. Neither while held (a negative descriptor is not polled).
        const short client = static_cast<short>((c.up.ended ? 0 : POLLIN) | (c.down.blocked ? POLLOUT : 0));
        const short server = static_cast<short>((c.down.ended ? 0 : POLLIN) | (c.up.blocked ? POLLOUT : 0));
        fds.push_back({holding ? -1 : c.up.from, client, 0});
        fds.push_back({holding ? -1 : c.down.from, server, 0});
      }
      timespec wait{};
      timespec* timeout = nullptr;
      if (next != Clock::time_point::max()) {
        // An overdue chunk gives a zero wait so ppoll returns at once; with no chunk pending the
        // timeout stays null and ppoll waits without limit.
        const auto ns = std::max<std::int64_t>(
            0, std::chrono::duration_cast<std::chrono::nanoseconds>(next - Clock::now()).count());
        wait.tv_sec = static_cast<time_t>(ns / 1000000000);
        wait.tv_nsec = static_cast<long>(ns % 1000000000);
        timeout = &wait;
      }
      if (::ppoll(fds.data(), fds.size(), timeout, nullptr) < 0 && errno != EINTR) return;
      if (fds[0].revents != 0) return;  // Stop
      // The nudge eventfd is non-blocking and is drained so it stops waking ppoll.
      if (fds[2].revents != 0) {
        std::uint64_t count = 0;
        (void)!::read(nudge, &count, sizeof count);
      }
      // No connection is added or removed between building `fds` and here, since Accept runs last,
      // so the indices line up.
      std::size_t i = 3;
      for (Connection& c : connections) {
        const short client = fds[i++].revents, server = fds[i++].revents;
        // Hang-up and error also go to recv, which reports them as an end or a break.
        if ((client & (POLLIN | POLLHUP | POLLERR)) && !c.up.ended && !Take(c.up, delay)) c.broken = true;
        if ((server & (POLLIN | POLLHUP | POLLERR)) && !c.down.ended && !Take(c.down, delay)) c.broken = true;
      }
      if (fds[1].revents & POLLIN) Accept(socketPath);
    }
  }

  void Accept(const std::string& socketPath) {
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) return;
    // While silent, clients are accepted but never connected onward.
    if (silent) {
      unanswered.push_back(client);
      return;
    }
    // The next answered accept closes those held clients.
    for (int fd : unanswered) ::close(fd);
    unanswered.clear();
    const int server = ConnectUnix(socketPath);
    if (server < 0) {
      ::close(client);
      return;
    }
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Connection& c = connections.emplace_back();
    c.up.from = client;
    c.up.to = server;
    c.down.from = server;
    c.down.to = client;
  }
};

DelayLink::DelayLink(std::string socketFolder, std::chrono::microseconds delay)
    : socketPath_(std::move(socketFolder) + "/.s.PGSQL.5432"), delay_(delay) {}

DelayLink::~DelayLink() { Stop(); }

bool DelayLink::Start(std::string& error) {
  // A second Start replaces the running forwarder.
  Stop();
  auto f = std::make_unique<Forwarder>();
  f->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  f->wake = ::eventfd(0, EFD_CLOEXEC);
  f->nudge = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname reads the chosen port back.
  addr.sin_port = 0;  // a free port
  socklen_t length = sizeof addr;
  if (f->listener < 0 || f->wake < 0 || f->nudge < 0 || ::bind(f->listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(f->listener, 64) != 0 ||
      ::getsockname(f->listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    error = std::string("delay link: ") + std::strerror(errno);
    return false;
  }
  port_ = ntohs(addr.sin_port);
  Forwarder* raw = f.get();
  // The thread gets a raw pointer; forwarder_ owns the object, and its destructor joins the thread
  // before it is freed.
  f->thread = std::thread([raw, path = socketPath_, delay = delay_] { raw->Run(path, delay); });
  forwarder_ = std::move(f);
  return true;
}

void DelayLink::SetSilent(bool silent) {
  if (forwarder_) forwarder_->silent = silent;
}

void DelayLink::SetHeld(bool held) {
  if (!forwarder_) return;
  forwarder_->held = held;
  const std::uint64_t one = 1;
  (void)!::write(forwarder_->nudge, &one, sizeof one);
}

void DelayLink::Stop() {
  forwarder_.reset();
  port_ = 0;
}

std::string DelayLink::Setting(const std::string& database) const {
  // Uses port_, which is 0 before Start and after Stop.
  return "host=127.0.0.1 port=" + std::to_string(port_) + " user=brq dbname=" + database + " sslmode=disable";
}

}  // namespace brq::test
