#pragma once
// The restore of a dump of the record server's database (pg_dump -Fc): its
// script run by psql in one transaction of the restore's own, committed
// only once pg_restore has read the dump whole and the database holds every
// file's records; refused before anything changes where the dump is not a
// whole one of a record server's database, while any other session is
// connected to the database or while another brqadmin is at work; once its
// COMMIT is sent, what became of it as the server tells. For brqadmin restore,
// and the tests of its script and its guard.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brq::server {

// Puts the record server's database back as the dump `dump` (pg_dump -Fc of it,
// made as its owner) holds it, as its owner, in one transaction whatever the
// dump holds: everything the owner has in the database is dropped and the
// dump's content made anew (pg_restore and psql, from PATH; their messages go
// to the standard error). RecordServer() must be set (ServerSet). Only the
// database's owner, a role with its rights or a superuser restores, always as
// the owner. Refused at once while another brqadmin is at work (naming it), and
// before anything changes while any other session is connected to the database
// (a program under any role, psql, pg_dump: each named; a brqadmin waiting for
// the restore to end does not count), and for a dump that pg_restore cannot
// read or that holds no record-file catalog or not its rows; a dump pg_restore
// cannot read whole, one without the record table of a file its catalog names,
// the restore's lock lost (as ServerWorkHeld's), an interruption (SIGINT,
// SIGTERM) before the COMMIT, or any other failure, leaves the database as it
// was. Once the COMMIT is sent, whatever ends psql, the server is asked what
// became of the transaction (waited for within the bound of a statement while
// it is under way): kept (true), or not, or not known. Where the restore's
// session has gone (the server restarted), the server is asked on a new one
// once it answers again, within the bound of a statement; only where it does
// not, or no longer knows the transaction, is that not known, and `error`
// says what tells it. The reason in `error`, which says "nothing was
// restored" only where the database is as it was (where the server cannot
// be asked, of a transaction whose COMMIT was never sent or that the server
// rolled back, saying so).
// `kept`, when given, runs once the restore was kept, while its lock is still
// held: what it reads of the database (its form) is what the dump put there,
// before a brqadmin that waited for the restore changes it.
struct Restored {
  // How many record files the database held before.
  std::size_t filesBefore = 0;
  // Once kept: every file the database held before that the restored one
  // no longer holds (the dump did not hold it), its name as the catalog
  // gave it, in byte order; where that cannot be told, why.
  std::vector<std::string> takenAway;
  std::string takenAwayUnknown;
};
bool Restore(const std::string& dump, Restored& restored, std::string& error, const std::function<void()>& kept);

// pg_restore's script, written for one transaction (--single-transaction),
// as psql runs it inside the restore's own: its BEGIN, before anything of
// the dump, is dropped, and its COMMIT, after all of it, with nothing but
// comments and psql's own commands following, is held back and dropped, so
// that the transaction ends with the restore's COMMIT or not at all. A
// COMMIT that more of the script follows is the dump's content (a line of
// a function's body or of a table's data) and goes on as it stands.
class RestoreScript {
 public:
  // What of the script, given in pieces of any size, psql may run now.
  std::string Feed(std::string_view chunk);
  // At the script's end: what psql is still to run, the dropped COMMIT
  // aside; false when the script was not one transaction from its start
  // to its end.
  bool End(std::string& rest);

 private:
  void Line(std::string_view line, std::string& out);
  std::string partial_;  // a line not ended yet
  bool begun_ = false;
  std::string held_;  // a COMMIT and what followed it
};

// What the restore runs once it holds the tables, before and after it drops
// what was there: a statement that fails (as RefusalSql raises it) while any
// session other than its own and the session `keptPid` (the restore's own,
// which holds the makers' lock) is connected to the database, naming how
// many programs and which (DescribeClientSql), and does nothing otherwise.
// A session that holds kMakerWaitKey (a brqadmin waiting for the restore to
// end) does not count; any other is waited for a moment (one that is just
// connecting or just leaving) before it does. What the server knows of its
// sessions is asked anew each time, within a transaction too.
std::string ProgramsConnectedGuard(int keptPid);

}  // namespace brq::server
