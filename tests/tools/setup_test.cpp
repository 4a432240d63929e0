// tools/setup with stand-ins for the package manager on its PATH: it waits
// while another install holds the package manager's locks, says so once,
// gives up past its bound naming that install, and asks apt-get to wait for
// dpkg's lock too.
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
// apt-get (an update fails while UPDATE_FAILS counts down; with LOCK_TAKEN
// set, because another install took the lists' lock meanwhile) and a sleep
// and sudo that only go on.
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
    {"apt-get", R"(#!/bin/sh
echo "apt-get $*" >>"$STUBS/CALLS"
fails=$(cat "$STUBS/UPDATE_FAILS")
if [ "$1" = update ] && [ "$fails" -gt 0 ]; then
  echo $((fails - 1)) >"$STUBS/UPDATE_FAILS"
  [ -e "$STUBS/LOCK_TAKEN" ] && echo 2 >"$STUBS/HELD"
  exit 100
fi
exit 0
)"},
    {"sleep", "#!/bin/sh\n"},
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
  const char* bound = "";  // BRQ_SETUP_LOCK_WAIT_SECONDS ("": the script's own)
  bool givesUp = false;
};

const std::string kWaitLine =
    "tools/setup: another install is running (unattended-upgr, process 812 holds the package manager): waiting for "
    "it to finish\n";

const std::string kGiveUpLine =
    "tools/setup: after 0 seconds another install still holds the package manager (unattended-upgr, process 812): "
    "giving up; run tools/setup again once it has finished\n";

TEST(Setup, WaitsWhileAnotherInstallHoldsThePackageManagerAndSaysSoOnce) {
  const Case cases[] = {
      {"nothing missing", "", 0, 0, false, 0, {}, false},
      {"no other install", "xvfb poppler-utils", 0, 0, false, 0, {"update", "install"}, false},
      {"the daily upgrade running", "xvfb poppler-utils", 3, 0, false, 0, {"update", "install"}, true},
      {"an update starting after the look", "xvfb", 0, 1, true, 0, {"update", "update", "install"}, true},
      {"an update failing otherwise", "xvfb", 0, 1, false, 100, {"update"}, false},
      // The bound is past at the first look: no clock runs here.
      {"the daily upgrade holding it past the bound", "xvfb", 1000, 0, false, 1, {}, true, "0", true},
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
    Write(stubs / "CALLS", "");

    const std::string path = stubs.string() + ":" + std::getenv("PATH");
    const std::string bound = *c.bound ? " BRQ_SETUP_LOCK_WAIT_SECONDS=" + std::string(c.bound) : "";
    const Result run = Shell("STUBS=" + Quote(stubs) + " MISSING=" + Quote(c.missing) + " PATH=" + Quote(path) + bound +
                             " " + Quote(setup) + " 2>&1");
    EXPECT_EQ(run.exit, c.exit) << run.out;

    // Each apt-get update comes after a look that found the locks free; the
    // install asks apt-get to wait for dpkg's lock.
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
        EXPECT_TRUE(std::regex_search(line, std::regex(" -o DPkg::Lock::Timeout=[1-9][0-9]* "))) << line;
      }
    }
    EXPECT_EQ(aptGet, c.aptGet);

    const std::string installing = c.missing.empty() ? "" : "Installing: " + c.missing + "\n";
    EXPECT_EQ(run.out, installing + (c.saysItWaits ? kWaitLine : "") + (c.givesUp ? kGiveUpLine : ""));
    fs::remove_all(stubs);
  }
}

}  // namespace
}  // namespace brq::test
