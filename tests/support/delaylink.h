#pragma once
// A link with delay, to run the record server "over a network" on one
// machine (no root, no traffic control): a TCP port on 127.0.0.1 whose every
// connection is forwarded to the private record server's Unix socket, each
// chunk of bytes handed on a set delay after it arrived, in order, each way.
// Qt-free, for the tests and the benchmarks alike.
#include <chrono>
#include <memory>
#include <string>

namespace brq::test {

class DelayLink {
 public:
  // `socketFolder`: the folder of the server's Unix socket (the record
  // server's folder, its "host"); `delay`: added each way.
  DelayLink(std::string socketFolder, std::chrono::microseconds delay);
  ~DelayLink();  // stops it
  DelayLink(const DelayLink&) = delete;
  DelayLink& operator=(const DelayLink&) = delete;

  // Listens on a free port of 127.0.0.1 and forwards from a thread of its
  // own; false with the reason when it cannot.
  bool Start(std::string& error);
  // Closes every connection through it and the port; the thread has ended
  // when it returns. Harmless when not started.
  void Stop();

  // While silent, the link takes every connection and never answers it: a
  // server that accepts and does not answer. Those it took so are closed
  // once it speaks again (at its next connection).
  void SetSilent(bool silent);
  // While held, the link hands nothing on, either way, on any connection
  // (those it has and those it takes meanwhile), and keeps every one open:
  // an answer that never comes, over a connection that stays up, as from a
  // server whose storage hangs. Once let go, everything held is handed on.
  void SetHeld(bool held);

  int port() const { return port_; }
  // The setting (BRQ_RECORD_SERVER) that reaches database `database` over
  // the link.
  std::string Setting(const std::string& database) const;

 private:
  struct Forwarder;
  std::string socketPath_;
  std::chrono::microseconds delay_;
  int port_ = 0;
  std::unique_ptr<Forwarder> forwarder_;
};

}  // namespace brq::test
