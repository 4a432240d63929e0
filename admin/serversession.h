#pragma once
// A session on the record server for one piece of the admin tool's work (a
// file's description or records, a file made, the catalog's form),
// connected with the installation's setting: whether its database held the
// catalog, and whether the role connected has the database owner's rights,
// as connecting found. A maker's session waits for the makers' lock
// (makerlock.h) as a maker does. For the work on the server in admin/.
#include <libpq-fe.h>

#include <optional>
#include <string>

#include "admin/makerlock.h"
#include "engine/engine.h"
#include "engine/serverconnect.h"

namespace brq::server {

class Conn {
 public:
  // `maker`: for a maker of the catalog, which waits for the makers' lock
  // on this session (holding kMakerWaitKey from its first statement on),
  // unless this process holds it for its whole work.
  bool Open(std::string& error, bool maker = false) {
    const auto waiting = maker && MakerLockPid() == 0 ? std::optional(kMakerWaitKey) : std::nullopt;
    if (Connect(Setting(), pg_, error, &catalog_, &owner_, waiting) == BtrStatus::Success) return true;
    error = "record server: " + error;
    return false;
  }
  ~Conn() { PQfinish(pg_); }
  PGconn* get() const { return pg_; }
  // Whether the database held the catalog when connected: a database where
  // no file was ever made has none, and is not asked for it. A maker asks
  // again once it holds the makers' lock (a restore may have come between).
  bool catalog() const { return catalog_; }
  // Whether the role connected may make files and change the database's
  // form: its owner's work (or the work of a role with the owner's
  // rights), as connecting found. Every other role, the programs' above
  // all, is refused before that work begins, with who is connected and who
  // owns the database: the rights that work needs are never the programs'.
  bool OwnerConnected(std::string& error) const {
    if (owner_.rights) return true;
    error = owner_.Refused("creating files, copying them to the server and upgrading are the owner's work");
    return false;
  }
  // A read of the database's form that failed for a role that is not its
  // owner: the owner reads all of it.
  void NotTheOwnersRead(std::string& error) const {
    if (owner_.rights) return;
    error += " (connected as " + owner_.connected + ", which may not read all of it: the database's owner " +
             owner_.owner + " reads it whole)";
  }

 private:
  PGconn* pg_ = nullptr;
  bool catalog_ = false;
  DatabaseOwner owner_;
};

}  // namespace brq::server
