#pragma once
// The restore of a dump of the record server's database (pg_dump -Fc): its
// script run by psql in one transaction of the restore's own, committed
// only once pg_restore has read the dump whole and the database holds every
// file's records; refused before anything changes where the dump is not a
// whole one of a record server's database, while any other session is
// connected to the database or while another brqadmin is at work; once its
// COMMIT is sent, what became of it as the server tells. For recordfile.h's
// RestoreServerDump (brqadmin restore), and the tests of its script and
// its guard.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace brq::server {

// `kept`: as recordfile.h's `restored`.
bool Restore(const std::string& dump, std::size_t& filesBefore, std::string& error,
             const std::function<void()>& kept);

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
