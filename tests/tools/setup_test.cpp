// tools/setup with stand-ins for the package manager on its PATH: it waits
// while another install holds the package manager's locks, says so once,
// gives up past its bound naming that install, and asks apt-get to wait for
// dpkg's lock too, within the same bound: one bound for all the waits. Where
// apt-get fails for another cause, it says apt-get's own reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/shell.h"

namespace brq::test {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

std::string Read(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stand-ins, each writing what it was asked to CALLS: dpkg-query (every
// package installed but those $MISSING names), lslocks (the lists' lock
// held by the daily upgrade while HELD counts down: "held" or "free"),
// apt-get (an update fails while UPDATE_FAILS counts down: with LOCK_TAKEN
// set, because another install took the lists' lock meanwhile, else because
// the mirror cannot be reached; with INSTALL_WAITS set, the install waits for
// dpkg's lock as long as it is told and gives up, another install holding
// it; with INSTALL_FAILS set, it fails for a package it cannot find while
// another install holds the lists' lock), each failure with apt-get's own
// words, a clock that only sleep moves (date +%s, sleep N), and a sudo that
// only goes on.
const char* const kStandIns[][2] = {
    {"dpkg-query", R"(#!/bin/sh
for name; do :; done
case " $MISSING " in *" $name "*) exit 1 ;; esac
printf 'install ok installed'
)"},
    {"lslocks", R"(#!/bin/sh
held=$(cat "$STUBS/HELD")
if [ "$held" -gt 0 ]; then
  echo $((held - 1)) >"$STUBS/HELD"
  echo held >>"$STUBS/CALLS"
  echo '/run/other.lock 5555 other'
  echo '/var/lib/apt/lists/lock unattended-upgr 812'
else
  echo free >>"$STUBS/CALLS"
  echo '/run/other.lock 5555 other'
fi
)"},
    {"apt-get", R"sh(#!/bin/sh
echo "apt-get $*" >>"$STUBS/CALLS"
fails=$(cat "$STUBS/UPDATE_FAILS")
if [ "$1" = update ] && [ "$fails" -gt 0 ]; then
  echo $((fails - 1)) >"$STUBS/UPDATE_FAILS"
  if [ -e "$STUBS/LOCK_TAKEN" ]; then
    echo 2 >"$STUBS/HELD"
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 812 (unattended-upgr)" >&2
  else
    echo "W: Some index files failed to download. They have been ignored, or old ones used instead." >&2
    echo "E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease  Temporary failure resolving" \
      "'deb.debian.org'" >&2
  fi
  exit 100
fi
if [ "$1" = install ] && [ -e "$STUBS/INSTALL_WAITS" ]; then
  timeout=${*##*DPkg::Lock::Timeout=}
  echo $(($(cat "$STUBS/CLOCK") + ${timeout%% *})) >"$STUBS/CLOCK"
  echo 1 >"$STUBS/HELD"
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 812 (unattended-upgr)" >&2
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
  exit 100
fi
if [ "$1" = install ] && [ -e "$STUBS/INSTALL_FAILS" ]; then
  echo 1 >"$STUBS/HELD"
  echo "E: Unable to locate package xvfb" >&2
  exit 100
fi
exit 0
)sh"},
    {"date", "#!/bin/sh\ncat \"$STUBS/CLOCK\"\n"},
    {"sleep", "#!/bin/sh\necho $(($(cat \"$STUBS/CLOCK\") + $1)) >\"$STUBS/CLOCK\"\n"},
    {"sudo", "#!/bin/sh\nexec \"$@\"\n"},
};

struct Case {
  const char* name;
  std::string missing;  // the packages not installed, in the script's order
  int heldLooks;        // looks at the locks that find the lists' one held
  int updateFails;
  bool lockTaken;  // each failed update: another install took the lock
  int exit;
  std::vector<std::string> aptGet;  // the commands apt-get was given, in order
  bool saysItWaits;
  int lockTimeout;          // what the install may wait for dpkg's lock (seconds)
  const char* bound = "";  // BRQ_SETUP_LOCK_WAIT_SECONDS ("": the script's own, an hour)
  bool givesUp = false;
  bool installWaits = false;  // the install waits for dpkg's lock until told to give up
  bool installFails = false;  // the install fails for another cause, a lock held meanwhile
  std::string aptSays = "";   // what apt-get says on its standard error
  std::string failedLine = "";  // the script's line for a failure of another cause
  bool aptSaysFirst = false;    // apt-get's words come before the script's wait line
};

const std::string kWaitLine =
    "tools/setup: another install is running (unattended-upgr, process 812 holds the package manager): waiting for "
    "it to finish\n";

std::string GiveUpLine(const std::string& after) {
  return "tools/setup: after " + after +
         " another install still holds the package manager (unattended-upgr, process 812): giving up; run "
         "tools/setup again once it has finished\n";
}

const std::string kListsLockTaken =
    "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 812 (unattended-upgr)\n";
const std::string kNoMirror =
    "Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease  Temporary failure resolving "
    "'deb.debian.org'";
const std::string kDpkgLockHeld =
    "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 812 (unattended-upgr)\n"
    "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?\n";

TEST(Setup, WaitsWhileAnotherInstallHoldsThePackageManagerAndSaysSoOnce) {
  // Each look that finds the lock held sleeps 2 s of the bound; the install
  // may wait what is left of it. A failure of apt-get for another cause is
  // told with apt-get's own reason, even while another install holds a lock.
  const Case cases[] = {
      {"nothing missing", "", 0, 0, false, 0, {}, false, 0},
      {"no other install", "xvfb poppler-utils", 0, 0, false, 0, {"update", "install"}, false, 3600},
      {"the daily upgrade running", "xvfb poppler-utils", 3, 0, false, 0, {"update", "install"}, true, 3594},
      {"an update starting after the look", "xvfb", 0, 1, true, 0, {"update", "update", "install"}, true, 3598, "",
       false, false, false, kListsLockTaken, "", true},
      {"an update failing otherwise", "xvfb", 0, 1, false, 100, {"update"}, false, 0, "", false, false, false,
       "W: Some index files failed to download. They have been ignored, or old ones used instead.\nE: " + kNoMirror +
           "\n",
       "tools/setup: apt-get update failed (exit code 100): " + kNoMirror + "\n"},
      {"the daily upgrade holding it past the bound", "xvfb", 1000, 0, false, 1, {}, true, 0, "10", true},
      {"the install waiting past the bound", "xvfb", 3, 0, false, 1, {"update", "install"}, true, 3594, "", true,
       true, false, kDpkgLockHeld},
      {"the install failing otherwise while a lock is held", "xvfb", 0, 0, false, 100, {"update", "install"}, false,
       3600, "", false, false, true, "E: Unable to locate package xvfb\n",
       "tools/setup: apt-get install failed (exit code 100): Unable to locate package xvfb\n"},
  };
  const std::string setup = std::string(BRQ_TEST_SOURCE_DIR) + "/tools/setup";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char pattern[] = "/tmp/brq-setup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path stubs = pattern;
    for (const auto& [name, text] : kStandIns) {
      Write(stubs / name, text);
      fs::permissions(stubs / name, fs::perms::owner_all);
    }
    Write(stubs / "HELD", std::to_string(c.heldLooks));
    Write(stubs / "UPDATE_FAILS", std::to_string(c.updateFails));
    if (c.lockTaken) Write(stubs / "LOCK_TAKEN", "");
    if (c.installWaits) Write(stubs / "INSTALL_WAITS", "");
    if (c.installFails) Write(stubs / "INSTALL_FAILS", "");
    Write(stubs / "CLOCK", "1000");
    Write(stubs / "CALLS", "");

    const std::string path = stubs.string() + ":" + std::getenv("PATH");
    const std::string bound = *c.bound ? " BRQ_SETUP_LOCK_WAIT_SECONDS=" + std::string(c.bound) : "";
    const Result run = Shell("STUBS=" + Quote(stubs) + " MISSING=" + Quote(c.missing) + " PATH=" + Quote(path) + bound +
                             " " + Quote(setup) + " 2>&1");
    EXPECT_EQ(run.exit, c.exit) << run.out;

    // Each apt-get update comes after a look that found the locks free; the
    // install asks apt-get to wait for dpkg's lock what is left of the bound.
    std::istringstream calls(Read(stubs / "CALLS"));
    std::vector<std::string> aptGet;
    std::string look = "(none)";
    for (std::string line; std::getline(calls, line);) {
      if (line == "held" || line == "free") {
        look = line;
        continue;
      }
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, std::regex("apt-get (update|install) (.*)"))) << line;
      aptGet.push_back(m[1]);
      if (m[1] == "update") {
        EXPECT_EQ(look, "free") << "an update while another install holds the lists' lock";
      } else {
        EXPECT_NE(line.find(" -o DPkg::Lock::Timeout=" + std::to_string(c.lockTimeout) + " "), std::string::npos)
            << line;
      }
    }
    EXPECT_EQ(aptGet, c.aptGet);

    const std::string installing = c.missing.empty() ? "" : "Installing: " + c.missing + "\n";
    const std::string after = *c.bound ? std::string(c.bound) + " seconds" : "60 minutes";
    const std::string waits = c.saysItWaits ? kWaitLine : "";
    EXPECT_EQ(run.out, installing + (c.aptSaysFirst ? c.aptSays + waits : waits + c.aptSays) + c.failedLine +
                           (c.givesUp ? GiveUpLine(after) : ""));
    fs::remove_all(stubs);
  }
}

}  // namespace
}  // namespace brq::test
