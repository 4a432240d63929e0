// tools/demo, tools/demo-tree, tools/run-program and the stand-in for the
// suite's own programs, run as the README and the other tests run them.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/btrcall.h"
#include "platform/base/pathmap.h"
#include "tests/support/hangbound.h"
#include "tests/tools/shell.h"

namespace fs = std::filesystem;
using brq::test::Quote;
using brq::test::Result;
using brq::test::Shell;

namespace {

std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes, mode_t mode = 0600) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  chmod(path.c_str(), mode);
}

// Lines of a CR LF text file (without their line ends); false when a line end
// is anything but CR LF or the last line has none.
bool CrLfLines(const std::string& bytes, std::vector<std::string>& lines) {
  lines.clear();
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t lf = bytes.find('\n', pos);
    if (lf == std::string::npos || lf == pos || bytes[lf - 1] != '\r') return false;
    const std::string line = bytes.substr(pos, lf - 1 - pos);
    if (line.find('\r') != std::string::npos) return false;
    lines.push_back(line);
    pos = lf + 1;
  }
  return true;
}

// True when the bytes hold a UTF-8 sequence for a Latin-1 letter (C3 80..BF):
// text that was not converted to Windows-1252.
bool LooksLikeUtf8(const std::string& bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    if ((a == 0xC3 || a == 0xC2) && b >= 0x80 && b <= 0xBF) return true;
  }
  return false;
}

std::string Blanks(size_t n) { return std::string(n, ' '); }

// The record files under a folder and what the engine keeps beside them (a
// link of such a name counts as one), in order; through the links below the
// folder only as `options` says.
std::vector<std::string> RecordFilesAndSidecarsUnder(const std::string& dir,
                                                     fs::directory_options options = fs::directory_options::none) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir, options)) {
    if (entry.path().filename().string().find(".BTR") != std::string::npos) found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string Pad(const std::string& s, size_t width) { return s + Blanks(width - s.size()); }

// The demo user as the tree holds it (Windows-1252).
const std::string kSign = "BJ\xD6R";
const std::string kUserName = "Bj\xF6rn \xC5str\xF6m";
const std::string kInstallation = "Demo S\xE5gverket AB";

// One demo tree per test, built by the tool with a build folder of its own:
// the real stand-in and admin tool, plus BRQX0001 (a copy of the stand-in
// that plays a program of the module) and files whose names are no program
// names, which must not be installed.
class DemoTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = Env("BRQ_SOURCE_DIR", BRQ_TEST_SOURCE_DIR);
    const std::string build = Env("BRQ_BUILD_DIR", BRQ_TEST_BUILD_DIR);
    ASSERT_TRUE(fs::exists(build + "/brqadmin"));
    ASSERT_TRUE(fs::exists(build + "/bin/standin"));

    char pattern[] = "/tmp/brq-demo-tree-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    tmp_ = pattern;
    build_ = tmp_ + "/build";
    root_ = tmp_ + "/drives";
    fs::create_directories(build_ + "/bin");
    fs::create_symlink(build + "/brqadmin", build_ + "/brqadmin");
    fs::create_hard_link(build + "/bin/standin", build_ + "/bin/standin");
    for (const char* name : {"BRQX0001", "BRQx0001", "BRQV02001", "XBQV0200"}) {
      fs::copy_file(build + "/bin/standin", build_ + "/bin/" + name);
    }

    const Result run = Tool("demo-tree", Quote(root_));
    ASSERT_EQ(run.exit, 0);
    treeOutput_ = run.out;
    setenv("VENK_DRIVES", root_.c_str(), 1);
  }

  void TearDown() override {
    if (!tmp_.empty()) fs::remove_all(tmp_);
  }

  // Runs tools/<script> with the arguments (a shell word list) on this
  // test's build folder.
  Result Tool(const std::string& script, const std::string& args = "") const {
    return Shell("BRQ_BUILD_DIR=" + Quote(build_) + " " + Quote(source_ + "/tools/" + script) + " " + args);
  }

  // The real path of a logical path in the tree.
  std::string Real(const std::string& logical) const {
    auto real = brq::MapLogicalPath(logical, root_);
    EXPECT_TRUE(real.has_value()) << logical;
    return real.value_or("");
  }

  // Starts an installed file of the tree as a program of the suite would.
  int StartInTree(const std::string& logical) const {
    const std::string cmd = "VENK_DRIVES=" + Quote(root_) + " SystemDrive=C: " + Quote(Real(logical));
    return Shell(cmd).exit;
  }

  // Record length, key length and records of a record file, through the admin tool.
  void RecordFile(const std::string& path, int& recordLength, int& keyLength, std::vector<std::string>& records) const {
    const Result statOut = Shell(Quote(build_ + "/brqadmin") + " stat " + Quote(path));
    ASSERT_EQ(statOut.exit, 0) << path;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(statOut.out, m, std::regex("record[ _-]?length\\D*(\\d+)", std::regex::icase))) << statOut.out;
    recordLength = std::stoi(m[1]);
    ASSERT_TRUE(std::regex_search(statOut.out, m, std::regex("key[ _-]?length\\D*(\\d+)", std::regex::icase))) << statOut.out;
    keyLength = std::stoi(m[1]);
    const Result exported = Shell(Quote(build_ + "/brqadmin") + " export " + Quote(path));
    ASSERT_EQ(exported.exit, 0) << path;
    records.clear();
    std::istringstream lines(exported.out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      records.push_back(line);
    }
  }

  // A record of the user's own in the tree's business register, as a
  // program would have written it; whether it is there.
  bool AddOwnRecord() const {
    return Shell("printf '%-51s\\n' " + Quote(kOwnRecord) + " | " + Quote(build_ + "/brqadmin") + " import " +
                 Quote(Real(kDataFile)) + " >/dev/null")
               .exit == 0;
  }
  bool HasOwnRecord() const {
    return Shell(Quote(build_ + "/brqadmin") + " export " + Quote(Real(kDataFile))).out.find(kOwnRecord) !=
           std::string::npos;
  }
  // The files of the tree that are no record files (behind its links too),
  // as the tool counts them when it names what it replaces.
  int OtherFileCount() const {
    int count = 0;
    for (const char* drive : {"C", "D", "P", "W"}) {
      for (const auto& entry :
           fs::recursive_directory_iterator(root_ + "/" + drive, fs::directory_options::follow_directory_symlink)) {
        if (!entry.is_directory() && entry.path().extension() != ".BTR") ++count;
      }
    }
    return count;
  }

  // The record files of the tree and what the engine keeps beside them,
  // behind its links too.
  std::vector<std::string> RecordFilesAndSidecars() const {
    return RecordFilesAndSidecarsUnder(root_, fs::directory_options::follow_directory_symlink);
  }

  // The lines of the office document's block under "<!-- office-setup: NAME -->",
  // with this test's drive root for the user's and for that of the machine
  // that holds the registers, and this test's build for the office's.
  std::string DocumentBlock(const std::string& name) const {
    std::istringstream doc(ReadBytes(source_ + "/docs/record-server.md"));
    std::string block;
    int state = 0;  // 1: after the marker, 2: in its block
    for (std::string line; std::getline(doc, line);) {
      const bool fence = line.rfind("```", 0) == 0;
      if (state == 0 && line == "<!-- office-setup: " + name + " -->") state = 1;
      else if (state == 1 && fence) state = 2;
      else if (state == 2 && fence) break;
      else if (state == 2) block += line + "\n";
    }
    const std::pair<std::string, std::string> ours[] = {
        {"~/venk", Quote(root_)}, {"/srv/venk", Quote(root_)}, {"/opt/brq/build/", Quote(build_) + "/"}};
    for (const auto& [theirs, mine] : ours) {
      for (size_t at; (at = block.find(theirs)) != std::string::npos;) block.replace(at, theirs.size(), mine);
    }
    return block;
  }

  static constexpr const char* kOwnRecord = "ZZ01 MY OWN RECORD";
  static constexpr const char* kDataFile = "D:\\BRQDAT \\BRQ\\BRQ-DATA.BTR";

  std::string source_, tmp_, build_, root_, treeOutput_;
};

TEST_F(DemoTreeTest, PrintsTheEnvironmentOfTheTree) {
  EXPECT_EQ(treeOutput_, "VENK_DRIVES=" + root_ + "\nSystemDrive=C:\n");
}

TEST_F(DemoTreeTest, TextFilesHoldTheirExactBytes) {
  struct Case {
    const char* logical;
    std::string bytes;
  };
  const Case cases[] = {
      {"C:\\WINVENK\\SYSTEM\\DISKUNIT.DAT",
       "DISKUNITERA VNK\r\nP:\r\nD:\r\n01\r\nVENKPRG\r\nBRQDAT \r\nDEMO        \r\nW:N:\r\nJN\r\n"},
      {"C:\\WINVENK\\SYSTEM\\SKRIVARE.DAT", "01PDF\r\n"},
      {"W:\\WINVENK\\SYSTEM\\LANGUAGE.DAT",
       "Svenska\r\nEngelska\r\nTyska\r\nNederl\xE4ndska\r\nFinska\r\nNorsk bokm\xE5l\r\n"},
      {"W:\\WINVENK\\SYSTEM\\PREFIXEN.DAT", "VENKSYSTEM001J\r\n" + Pad(kInstallation, 30) +
                                                "\r\nDQX\r\nFZM\r\nGXW\r\nHJQ\r\nOXJ\r\nRZQ\r\nWXB\r\n***\r\nBXQ\r\nCZW\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadBytes(Real(c.logical)), c.bytes) << c.logical;
  }
}

TEST_F(DemoTreeTest, HelpTextsAreWindows1252WithCrLf) {
  for (const char* name : {"BRQV0100", "BRQV0200", "BRQV0300", "BRQV0500", "BRQS0200"}) {
    const std::string path = Real(std::string("W:\\WINVENK\\HELPTEXT\\BRQ\\") + name + ".PHT");
    const std::string bytes = ReadBytes(path);
    std::vector<std::string> lines;
    ASSERT_TRUE(CrLfLines(bytes, lines)) << path;
    EXPECT_FALSE(LooksLikeUtf8(bytes)) << path;
    // A first paragraph, an empty line, more text, and the tail the menu does not show.
    ASSERT_GE(lines.size(), 5u) << path;
    EXPECT_FALSE(lines[0].empty());
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[4], "Knappar");
  }
  EXPECT_NE(ReadBytes(Real("W:\\WINVENK\\HELPTEXT\\BRQ\\BRQV0300.PHT")).find("R\xE4ntesatser"), std::string::npos);
}

TEST_F(DemoTreeTest, RecordFilesLieWhereTheOpenersLookWithTheirLayout) {
  // The openers' paths: data drive (line 3) \ data root (line 6, all 7
  // characters, its padding blank included) \ folder \ file.
  std::vector<std::string> units;
  ASSERT_TRUE(CrLfLines(ReadBytes(Real("C:\\WINVENK\\SYSTEM\\DISKUNIT.DAT")), units));
  ASSERT_GE(units.size(), 6u);
  const std::string dataDrive = units[2].substr(0, 2);
  const std::string dataRoot = units[5].substr(0, 7);
  ASSERT_EQ(dataRoot, "BRQDAT ");

  struct Case {
    const char* folder;
    const char* file;
    int recordLength;
    int keyLength;
    size_t count;
  };
  const Case cases[] = {
      {"BRQ", "BRQ-DATA.BTR", 51, 4, 46},  {"BRQ", "BRQ-TEXT.BTR", 252, 3, 4},   {"SYS", "SYS-SIGN.BTR", 252, 4, 2},
      {"SYS", "SYS-LOGG.BTR", 42, 16, 4}, {"FZM", "FZM-LRTR.BTR", 100, 23, 3}, {"GXW", "GXW-KUND.BTR", 100, 23, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string logical = dataDrive + "\\" + dataRoot + "\\" + c.folder + "\\" + c.file;
    const std::string path = Real(logical);
    ASSERT_TRUE(fs::is_regular_file(path)) << logical;
    int recordLength = 0, keyLength = 0;
    std::vector<std::string> records;
    RecordFile(path, recordLength, keyLength, records);
    EXPECT_EQ(recordLength, c.recordLength);
    EXPECT_EQ(keyLength, c.keyLength);
    ASSERT_EQ(records.size(), c.count);
    for (const auto& r : records) {
      EXPECT_EQ(r.size(), static_cast<size_t>(c.recordLength)) << r;
      EXPECT_FALSE(LooksLikeUtf8(r)) << r;
    }
  }
}

TEST_F(DemoTreeTest, RecordsCarryTheirFieldsInTheirColumns) {
  int recordLength = 0, keyLength = 0;
  std::vector<std::string> records;

  // Business register: Kod, D1, D2, D3, Text, K1, K2, Signatur, Datum.
  RecordFile(Real("D:\\BRQDAT \\BRQ\\BRQ-DATA.BTR"), recordLength, keyLength, records);
  bool sawSweden = false, sawVat = false;
  for (const auto& r : records) {
    if (r.compare(0, 4, "VKSE") == 0) {
      sawSweden = true;
      EXPECT_EQ(r, "VKSE 1.0000SEK0J" + Pad("SVERIGE", 20) + "2SV" + kSign + "20221016");
    }
    if (r.compare(0, 4, "MVS1") == 0) {
      sawVat = true;
      EXPECT_EQ(r, "MVS1  25.00" + Blanks(5) + Pad("UTG\xC5" "ENDE MOMS 25%", 20) + Blanks(3) + kSign + "20221016");
    }
  }
  EXPECT_TRUE(sawSweden);
  EXPECT_TRUE(sawVat);

  // User register: the demo user may run every BRQ program; the guest may not.
  RecordFile(Real("D:\\BRQDAT \\SYS\\SYS-SIGN.BTR"), recordLength, keyLength, records);
  ASSERT_EQ(records.size(), 2u);
  const std::string* user = nullptr;
  const std::string* guest = nullptr;
  for (const auto& r : records) {
    if (r.compare(0, 4, kSign) == 0) user = &r;
    if (r.compare(0, 4, "G\xC4ST") == 0) guest = &r;
  }
  ASSERT_NE(user, nullptr);
  ASSERT_NE(guest, nullptr);
  auto col = [](const std::string& r, size_t from, size_t to) { return r.substr(from - 1, to - from + 1); };
  EXPECT_EQ(col(*user, 5, 34), Pad(kUserName, 30));
  EXPECT_EQ(col(*user, 43, 45), "JJJ");
  EXPECT_EQ(col(*user, 46, 48), "BRQ");
  EXPECT_EQ(col(*user, 76, 76), "A");
  EXPECT_EQ(col(*user, 89, 89), "J");
  EXPECT_EQ(col(*user, 117, 119), "BRQ");
  EXPECT_EQ(col(*user, 142, 142), "J");
  EXPECT_EQ(col(*user, 143, 154), "202210160800");
  EXPECT_EQ(col(*user, 155, 166), Blanks(12));
  EXPECT_EQ(col(*user, 167, 169), "001");
  EXPECT_EQ(col(*user, 200, 200), "N");
  EXPECT_EQ(col(*guest, 44, 44), "N");
  EXPECT_EQ(col(*guest, 46, 75).find("BRQ"), std::string::npos);

  // System log: key = the first 16 columns, the user's sign first; one key
  // may stand more than once.
  RecordFile(Real("D:\\BRQDAT \\SYS\\SYS-LOGG.BTR"), recordLength, keyLength, records);
  int userRecords = 0, sameKey = 0;
  for (const auto& r : records) {
    if (r.compare(0, 4, kSign) == 0) ++userRecords;
    if (r.compare(0, 16, kSign + "202210160800") == 0) ++sameKey;
  }
  EXPECT_EQ(userRecords, 3);
  EXPECT_EQ(sameKey, 2);

  // Supplier keys: link prefix, country code, number (23 characters).
  RecordFile(Real("D:\\BRQDAT \\FZM\\FZM-LRTR.BTR"), recordLength, keyLength, records);
  EXPECT_EQ(records.front().substr(0, 23), "001FI" + Pad("1002", 18));

  // Text records: page, group, ten texts of 24, reserved, date.
  RecordFile(Real("D:\\BRQDAT \\BRQ\\BRQ-TEXT.BTR"), recordLength, keyLength, records);
  EXPECT_EQ(records.front().substr(0, 3 + 48), "001" + Pad("FAKTURA", 24) + Pad("INVOICE", 24));
  EXPECT_EQ(records.front().substr(243), " 20221016");
}

// The programs' own way in: the engine opens each file by the opener's
// logical path and its Stat gives the lengths the record layer works with.
TEST_F(DemoTreeTest, EngineOpensEveryRecordFileByItsOpenersPath) {
  struct Case {
    const char* logical;
    std::uint16_t recordLength;
    std::uint16_t keyLength;
  };
  const Case cases[] = {
      {"D:\\BRQDAT \\BRQ\\BRQ-DATA.BTR", 51, 4},  {"D:\\BRQDAT \\BRQ\\BRQ-TEXT.BTR", 252, 3},
      {"D:\\BRQDAT \\SYS\\SYS-SIGN.BTR", 252, 4}, {"D:\\BRQDAT \\SYS\\SYS-LOGG.BTR", 42, 16},
      {"D:\\BRQDAT \\FZM\\FZM-LRTR.BTR", 100, 23}, {"D:\\BRQDAT \\GXW\\GXW-KUND.BTR", 100, 23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logical);
    unsigned char block[128];
    unsigned char data[1024] = {};
    unsigned char key[255] = {};
    std::memcpy(key, c.logical, std::strlen(c.logical));
    uint32_t length = 0;
    ASSERT_EQ(BTRCALL(0, block, data, &length, key, 255, 0), 0);
    std::memset(key, ' ', sizeof key);
    length = 32;
    ASSERT_EQ(BTRCALL(15, block, data, &length, key, 255, 0), 0);
    EXPECT_EQ(data[0] | data[1] << 8, c.recordLength);
    EXPECT_EQ(data[18] | data[19] << 8, c.keyLength);
    if (std::strstr(c.logical, "SYS-SIGN")) {
      std::memcpy(key, kSign.data(), 4);
      length = sizeof data;
      ASSERT_EQ(BTRCALL(5, block, data, &length, key, 4, 0), 0);
      EXPECT_EQ(length, 252u);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 4), kSign);
    }
    length = 0;
    EXPECT_EQ(BTRCALL(1, block, data, &length, key, 0, 0), 0);
  }
}

// Each stand-in and each program lies where the system starts it, as a hard
// link or a copy of the built file, never a symbolic link. Only files whose
// names are program names are installed.
TEST_F(DemoTreeTest, InstallsTheStandInsAndThePrograms) {
  const std::string standin = ReadBytes(build_ + "/bin/standin");
  for (const char* logical : {
           "C:\\WINVENK\\STARTAS\\HUVMENYN.EXE", "C:\\WINVENK\\STARTAS\\GRINDVAK.EXE",
           "C:\\WINVENK\\STARTAS\\BELMUNDA.EXE", "C:\\WINVENK\\STARTAS\\WORKS\\HALTOMAT.EXE",
           "C:\\WINVENK\\STARTAS\\WORKS\\STODVISA.EXE", "C:\\WINVENK\\STARTAS\\ERROR\\NODLARMA.EXE",
           "P:\\VENKPRG\\BRQ\\BRQTOOLS.EXE", "P:\\VENKPRG\\BRQ\\BRQ00000.EXE", "P:\\VENKPRG\\BRQ\\BRQX0001.EXE"}) {
    const std::string path = Real(logical);
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << logical;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << logical;
    EXPECT_EQ(access(path.c_str(), X_OK), 0) << logical;
    EXPECT_TRUE(ReadBytes(path) == standin) << logical;
  }
  for (const char* absent : {"BRQx0001.EXE", "BRQV02001.EXE", "XBQV0200.EXE", "standin.EXE"}) {
    EXPECT_FALSE(fs::exists(Real(std::string("P:\\VENKPRG\\BRQ\\") + absent))) << absent;
  }
  // Same file system here: the program is a hard link of the built file.
  EXPECT_TRUE(fs::equivalent(build_ + "/bin/BRQX0001", Real("P:\\VENKPRG\\BRQ\\BRQX0001.EXE")));
}

// Where no hard link of a built program can be made (another file system, or
// a file of another user: a user's own tree of a build in /opt), the program
// is copied without the build's debug information, and runs there; a build
// made without it (Release) is copied as well.
TEST_F(DemoTreeTest, CopiesProgramsWithoutTheirDebugInformationWhereNoLinkCanBeMade) {
  const std::string noLinks = tmp_ + "/no-links";
  fs::create_directories(noLinks);
  WriteBytes(noLinks + "/ln", "#!/bin/sh\nexit 1\n", 0700);
  const struct {
    const char* name;
    bool withoutDebugInformation;  // the test's build's programs copied without it first
  } builds[] = {{"as built", false}, {"built without debug information", true}};
  for (const auto& b : builds) {
    SCOPED_TRACE(b.name);
    if (b.withoutDebugInformation) {
      for (const char* built : {"standin", "BRQX0001"}) {
        const std::string path = build_ + "/bin/" + built;
        // A new file in the place of the built one (the stand-in is a hard
        // link of the build's own).
        ASSERT_EQ(Shell("objcopy --strip-debug " + Quote(path) + " " + Quote(path + ".new") + " && mv -f " +
                        Quote(path + ".new") + " " + Quote(path))
                      .exit,
                  0);
        ASSERT_EQ(ReadBytes(path).find(".debug_info"), std::string::npos);
      }
    }
    const std::string copies = tmp_ + "/copies-" + (b.withoutDebugInformation ? "without" : "as-built");
    const Result made = Shell("PATH=" + Quote(noLinks) + ":\"$PATH\" BRQ_BUILD_DIR=" + Quote(build_) + " " +
                              Quote(source_ + "/tools/demo-tree") + " " + Quote(copies) + " 2>&1");
    ASSERT_EQ(made.exit, 0) << made.out;
    const struct {
      const char* installed;
      const char* built;
      const char* started;  // what the program logs when started
    } cases[] = {
        {"C/WINVENK/STARTAS/WORKS/HALTOMAT.EXE", "standin", "HALTOMAT"},
        {"P/VENKPRG/BRQ/BRQ00000.EXE", "standin", "BRQ00000"},
        {"P/VENKPRG/BRQ/BRQX0001.EXE", "BRQX0001", "BRQX0001"},
    };
    std::string log;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.installed);
      const std::string path = copies + "/" + c.installed, built = build_ + "/bin/" + c.built;
      struct stat st {};
      ASSERT_EQ(lstat(path.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_FALSE(fs::equivalent(path, built));
      EXPECT_EQ(ReadBytes(path).find(".debug_info"), std::string::npos);
      // Smaller by what the build holds of it.
      if (ReadBytes(built).find(".debug_info") != std::string::npos) {
        EXPECT_LT(fs::file_size(path), fs::file_size(built));
      }
      ASSERT_EQ(Shell("VENK_DRIVES=" + Quote(copies) + " SystemDrive=C: " + Quote(path)).exit, 0);
      log += std::string(c.started) + "\r\n";
      EXPECT_EQ(ReadBytes(copies + "/C/WINVENK/STARTAS/STARTED.LOG"), log);
    }
  }
}

// The office document's removal of a drive root's local record files takes
// what `brqadmin copy-all` copies: the record files under the drive folders,
// behind a linked drive root and a linked drive folder too, each with what
// the engine keeps beside it; and nothing through a link below them (a folder
// outside the tree linked from a drive folder, a record file linked there, a
// backup of the registers linked from the drive root beside the drive
// folders), nor does a link that leads back into the tree stop it.
TEST_F(DemoTreeTest, TheDocumentsRemovalTakesWhatCopyAllCopiesAndNothingBehindALinkBelow) {
  const std::string disk = tmp_ + "/disk", dataDisk = tmp_ + "/data-disk", outside = tmp_ + "/outside",
                    backup = tmp_ + "/backup";
  const std::vector<std::string> registers = RecordFilesAndSidecarsUnder(root_ + "/D");
  ASSERT_EQ(registers.size(), 12u);  // each with its lock file
  fs::rename(root_ + "/D", dataDisk);
  fs::create_directory_symlink(dataDisk, root_ + "/D");
  fs::rename(root_, disk);
  fs::create_directory_symlink(disk, root_);
  fs::create_directories(outside + "/old");
  for (const char* name : {"old/UNRELATED.BTR", "old/UNRELATED.BTR.lck", "LINKED.BTR"}) {
    WriteBytes(outside + "/" + name, "not the tree's");
  }
  fs::create_directory_symlink(outside, root_ + "/C/archive");
  fs::create_symlink(outside + "/LINKED.BTR", root_ + "/C/WINVENK/LINKED.BTR");
  fs::copy(dataDisk, backup, fs::copy_options::recursive);
  fs::create_directory_symlink(backup, root_ + "/backup");
  fs::create_directory_symlink("..", root_ + "/C/WINVENK/loop");
  const std::vector<std::string> outsideFiles = RecordFilesAndSidecarsUnder(outside),
                                 backupFiles = RecordFilesAndSidecarsUnder(backup);
  ASSERT_EQ(backupFiles.size(), 12u);

  const std::string removeLocal = DocumentBlock("remove-local");
  ASSERT_NE(removeLocal, "");
  const Result run = Shell("{\n" + removeLocal + "} 2>&1");
  EXPECT_EQ(run.exit, 0) << removeLocal << run.out;
  EXPECT_EQ(run.out, "");
  // The tree's own are gone, behind its linked root and drive folder.
  EXPECT_EQ(RecordFilesAndSidecarsUnder(dataDisk), std::vector<std::string>());
  EXPECT_EQ(RecordFilesAndSidecarsUnder(disk), std::vector<std::string>{disk + "/C/WINVENK/LINKED.BTR"});
  EXPECT_TRUE(fs::exists(disk + "/C/WINVENK/SYSTEM/DISKUNIT.DAT"));
  // What lies behind a link below them stays, the links with it.
  EXPECT_EQ(RecordFilesAndSidecarsUnder(outside), outsideFiles);
  EXPECT_EQ(RecordFilesAndSidecarsUnder(backup), backupFiles);
  for (const char* link : {"", "/D", "/C/archive", "/C/WINVENK/LINKED.BTR", "/backup", "/C/WINVENK/loop"}) {
    EXPECT_TRUE(fs::is_symlink(root_ + link)) << link;
  }
}

// A record file that cannot be copied to the server (damaged) is told by
// the office document's `verify` and kept aside out of the tree as the
// document says, with what the engine keeps beside it; the removal of the
// local record files then leaves it where it is kept.
TEST_F(DemoTreeTest, ADamagedRecordFileIsToldAndKeptAsideAsTheDocumentSays) {
  const std::string file = Real("D:\\BRQDAT \\SYS\\SYS-LOGG.BTR"), damaged(4096, 'x');
  WriteBytes(file, damaged);
  const std::string lock = ReadBytes(file + ".lck");
  ASSERT_TRUE(fs::exists(file + ".lck"));

  const std::string verify = DocumentBlock("verify-local"), keepAside = DocumentBlock("keep-aside");
  ASSERT_NE(verify, "");
  ASSERT_NE(keepAside, "");
  const Result told = Shell("{\n" + verify + "} 2>&1");
  EXPECT_EQ(told.exit, 1);
  EXPECT_NE(told.out.find("brqadmin: " + file + ": "), std::string::npos) << told.out;
  // What SQLite left beside it (of a program that ended without closing it).
  WriteBytes(file + "-wal", "wal");
  WriteBytes(file + "-shm", "shm");
  const Result keptAside = Shell("{\n" + keepAside + "} 2>&1");
  ASSERT_EQ(keptAside.exit, 0) << keepAside << keptAside.out;
  const Result removed = Shell("{\n" + DocumentBlock("remove-local") + "} 2>&1");
  ASSERT_EQ(removed.exit, 0) << removed.out;

  // In a folder of its own, beside any kept aside before.
  std::vector<std::string> folders;
  for (const auto& entry : fs::directory_iterator(root_ + "-kept")) folders.push_back(entry.path().string());
  ASSERT_EQ(folders.size(), 1u);
  const std::string kept = folders.front() + "/D/BRQDAT/SYS/SYS-LOGG.BTR";
  EXPECT_EQ(RecordFilesAndSidecarsUnder(root_ + "-kept"),
            (std::vector<std::string>{kept, kept + "-shm", kept + "-wal", kept + ".lck"}));
  EXPECT_EQ(ReadBytes(kept), damaged);
  EXPECT_EQ(ReadBytes(kept + "-wal"), "wal");
  EXPECT_EQ(ReadBytes(kept + "-shm"), "shm");
  EXPECT_EQ(ReadBytes(kept + ".lck"), lock);
  EXPECT_EQ(RecordFilesAndSidecars(), std::vector<std::string>());
}

// An earlier tree is replaced only when --fresh says so, and then says what
// it replaced; without it the tree is left as it is, with a word of the two
// ways on, whether it holds its record files or they were removed from it as
// the office document says (a workstation's tree whose records went to the
// server). Record files behind a linked drive root or a linked drive folder
// count, and are removed by the document's line; a tree with a linked drive
// folder is not replaced (nothing behind the link, nor the link, is removed),
// while a linked drive root is the tree itself, and is.
enum class Linked { kNothing, kRoot, kDriveFolder };
enum class Outcome { kReplaced, kRefused, kRefusedForTheLink };
struct ReplaceCase {
  const char* name;
  Linked linked;
  bool records;        // the tree holds its record files (else they were removed, with what lies beside them)
  const char* option;  // after DIR
  Outcome outcome;
};
// The case's name where ctest lists it, not its bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class DemoTreeReplaceTest : public DemoTreeTest, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(DemoTreeReplaceTest, ReplacesItsOwnTreeOnlyWhenToldSoAndNeverThroughALink) {
  const ReplaceCase& c = GetParam();
  const std::string log = Real("C:\\WINVENK\\STARTAS\\STARTED.LOG");
  ASSERT_TRUE(AddOwnRecord());
  WriteBytes(log, "HALTOMAT\r\n");
  const std::string disk = tmp_ + "/disk", dataDisk = tmp_ + "/data-disk";
  if (c.linked == Linked::kRoot) {
    fs::rename(root_, disk);
    fs::create_directory_symlink(disk, root_);
  } else if (c.linked == Linked::kDriveFolder) {
    fs::rename(root_ + "/D", dataDisk);
    fs::create_directory_symlink(dataDisk, root_ + "/D");
  }
  if (!c.records) {
    const std::string removeLocal = DocumentBlock("remove-local");
    ASSERT_NE(removeLocal, "");
    ASSERT_EQ(Shell(removeLocal).exit, 0) << removeLocal;
    ASSERT_EQ(RecordFilesAndSidecars(), std::vector<std::string>()) << removeLocal;
  }
  const int otherFiles = OtherFileCount();
  const std::string tool = source_ + "/tools/demo-tree";

  const Result run = Tool("demo-tree", Quote(root_) + c.option + " 2>&1");
  switch (c.outcome) {
    case Outcome::kReplaced:
      EXPECT_EQ(run.exit, 0) << run.out;
      EXPECT_EQ(run.out, "demo-tree: replaced the demo tree in " + root_ + ": " + (c.records ? "6" : "0") +
                             " record files and " + std::to_string(otherFiles) + " other files removed\n" +
                             treeOutput_);
      EXPECT_FALSE(fs::exists(log));
      EXPECT_FALSE(HasOwnRecord());
      EXPECT_TRUE(fs::exists(Real(kDataFile)));
      break;
    case Outcome::kRefused:
      EXPECT_EQ(run.exit, 1);
      // The way on with --fresh is offered where --fresh takes it.
      EXPECT_EQ(run.out,
                "demo-tree: " + root_ + " holds a demo tree " +
                    (c.records ? std::string("with record files (D/BRQDAT/BRQ/BRQ-DATA.BTR and 5 more)")
                               : "(no record files, " + std::to_string(otherFiles) + " other files)") +
                    ": it is left as it is.\n"
                    "  " + tool + " " + root_ + " --keep   installs the programs of this build into it and keeps its files and records\n"
                    "  " + tool + " " + root_ +
                    (c.linked == Linked::kDriveFolder
                         ? " --fresh  does not replace it while " + root_ + "/D is a symbolic link (to " + dataDisk +
                               "): put the folder itself in the link's place, or remove the link, first\n"
                         : std::string(" --fresh  replaces it with a new demo tree: its files and records are lost\n")));
      break;
    case Outcome::kRefusedForTheLink:
      EXPECT_EQ(run.exit, 1);
      EXPECT_EQ(run.out, "demo-tree: " + root_ + "/D is a symbolic link (to " + dataDisk +
                             "): a new tree removes nothing behind a link, nor a link that leads out of the tree, so " +
                             root_ + " is left as it is.\n"
                             "  Put the folder itself in the link's place, or remove the link, and run this again.\n");
      break;
  }
  if (c.outcome != Outcome::kReplaced) {
    EXPECT_EQ(HasOwnRecord(), c.records);
    EXPECT_EQ(fs::exists(Real(kDataFile)), c.records);
    EXPECT_EQ(ReadBytes(log), "HALTOMAT\r\n");
    EXPECT_EQ(OtherFileCount(), otherFiles);
  }
  // The links stay links.
  EXPECT_EQ(fs::is_symlink(root_), c.linked == Linked::kRoot);
  EXPECT_EQ(fs::is_symlink(root_ + "/D"), c.linked == Linked::kDriveFolder);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, DemoTreeReplaceTest,
    ::testing::Values(ReplaceCase{"WithRecordsUntold", Linked::kNothing, true, "", Outcome::kRefused},
                      ReplaceCase{"WithRecordsFresh", Linked::kNothing, true, " --fresh", Outcome::kReplaced},
                      ReplaceCase{"UsedWithoutRecordsUntold", Linked::kNothing, false, "", Outcome::kRefused},
                      ReplaceCase{"UsedWithoutRecordsFresh", Linked::kNothing, false, " --fresh", Outcome::kReplaced},
                      ReplaceCase{"LinkedRootWithRecordsUntold", Linked::kRoot, true, "", Outcome::kRefused},
                      ReplaceCase{"LinkedRootWithoutRecordsUntold", Linked::kRoot, false, "", Outcome::kRefused},
                      ReplaceCase{"LinkedRootWithRecordsFresh", Linked::kRoot, true, " --fresh", Outcome::kReplaced},
                      ReplaceCase{"LinkedDriveWithRecordsUntold", Linked::kDriveFolder, true, "", Outcome::kRefused},
                      ReplaceCase{"LinkedDriveWithoutRecordsUntold", Linked::kDriveFolder, false, "",
                                  Outcome::kRefused},
                      ReplaceCase{"LinkedDriveWithRecordsFresh", Linked::kDriveFolder, true, " --fresh",
                                  Outcome::kRefusedForTheLink}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

// Any other folder than a demo tree is refused, whatever the option.
TEST_F(DemoTreeTest, RefusesAFolderThatHoldsNoDemoTree) {
  const std::string other = tmp_ + "/other";
  fs::create_directories(other);
  WriteBytes(other + "/keep.txt", "mine");
  for (const char* option : {"", " --fresh", " --keep"}) {
    EXPECT_EQ(Tool("demo-tree", Quote(other) + option + " 2>/dev/null").exit, 1) << option;
    EXPECT_EQ(ReadBytes(other + "/keep.txt"), "mine");
  }
}

// With --keep an earlier tree keeps every file and record; only the programs
// are installed again from the build (one rebuilt since, one gone).
TEST_F(DemoTreeTest, KeepLeavesTheFilesAndRecordsAndInstallsTheProgramsAgain) {
  ASSERT_TRUE(AddOwnRecord());
  const std::string log = Real("C:\\WINVENK\\STARTAS\\STARTED.LOG");
  WriteBytes(log, "HALTOMAT\r\n");
  const std::string program = Real("P:\\VENKPRG\\BRQ\\BRQX0001.EXE");
  fs::remove(program);
  fs::remove(build_ + "/bin/BRQX0001");
  fs::copy_file(build_ + "/bin/standin", build_ + "/bin/BRQX0001");  // rebuilt: a new file

  const Result run = Tool("demo-tree", Quote(root_) + " --keep");
  EXPECT_EQ(run.exit, 0);
  EXPECT_EQ(run.out, treeOutput_);
  EXPECT_TRUE(HasOwnRecord());
  EXPECT_EQ(ReadBytes(log), "HALTOMAT\r\n");
  EXPECT_TRUE(fs::equivalent(build_ + "/bin/BRQX0001", program));
}

// tools/demo on a folder that holds a demo tree uses it as it is and says so;
// --fresh (or a folder without one) makes a new one, and says so. The build
// named by BRQ_BUILD_DIR is used as it is; the stand-in BRQ00000 plays the
// program started.
TEST_F(DemoTreeTest, DemoKeepsTheRecordsEnteredUnlessToldToStartOver) {
  ASSERT_TRUE(AddOwnRecord());
  const auto demo = [&](const std::string& args) {
    return Shell("BRQ_BUILD_DIR=" + Quote(build_) + " BRQ_DEMO_PROGRAM=BRQ00000 QT_QPA_PLATFORM=offscreen " +
                 Quote(source_ + "/tools/demo") + " " + args + " 2>&1");
  };
  const std::string started = Real("C:\\WINVENK\\STARTAS\\STARTED.LOG");

  Result run = demo(Quote(root_));
  EXPECT_EQ(run.exit, 0) << run.out;
  EXPECT_EQ(run.out, "tools/demo: using the demo installation in " + root_ +
                         " as it is, with the records entered there (tools/demo --fresh starts over with a new one)\n");
  EXPECT_TRUE(HasOwnRecord());
  EXPECT_EQ(ReadBytes(started), "BRQ00000\r\n");

  const int otherFiles = OtherFileCount();
  run = demo("--fresh " + Quote(root_));
  EXPECT_EQ(run.exit, 0) << run.out;
  EXPECT_EQ(run.out, "tools/demo: a new demo installation in " + root_ + "\ndemo-tree: replaced the demo tree in " +
                         root_ + ": 6 record files and " + std::to_string(otherFiles) + " other files removed\n");
  EXPECT_FALSE(HasOwnRecord());
  EXPECT_EQ(ReadBytes(started), "BRQ00000\r\n");  // the new tree's log: this start only

  const std::string other = tmp_ + "/other";
  run = demo(Quote(other));
  EXPECT_EQ(run.exit, 0) << run.out;
  EXPECT_EQ(run.out, "tools/demo: a new demo installation in " + other + "\n");
  EXPECT_TRUE(fs::exists(other + "/D/BRQDAT/BRQ/BRQ-DATA.BTR"));
}

// Without a display for the programs, or with an X display that does not
// answer (a number no X server of this machine has: no socket, no lock file),
// tools/demo says so in one line and ends before it builds or makes anything.
TEST_F(DemoTreeTest, DemoWithoutADisplaySaysSoInOneLineAndMakesNothing) {
  const std::string dir = tmp_ + "/no-display";
  int silent = 150;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(silent)) ||
         fs::exists("/tmp/.X" + std::to_string(silent) + "-lock"))
    ++silent;
  const std::string silentDisplay = ":" + std::to_string(silent);
  const std::string none =
      "tools/demo: the demo needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set): run it on the "
      "desktop, or try it with xvfb-run tools/demo\n";
  const std::string silentOne = "tools/demo: the demo needs a graphical session, and the X display DISPLAY=" +
                                silentDisplay +
                                " does not answer: run it on the desktop, or try it with xvfb-run tools/demo\n";
  const struct {
    std::string env;
    std::string said;
  } cases[] = {
      {"", none},
      {"QT_QPA_PLATFORM=xcb ", none},
      {"DISPLAY=" + silentDisplay + " ", silentOne},
      {"DISPLAY=" + silentDisplay + " QT_QPA_PLATFORM=xcb ", silentOne},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env);
    const Result run = Shell("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + c.env +
                             "BRQ_BUILD_DIR=" + Quote(build_) + " " + Quote(source_ + "/tools/demo") + " " +
                             Quote(dir) + " 2>&1");
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.out, c.said);
    EXPECT_FALSE(fs::exists(dir));
  }
  const Result run = Tool("demo", "--fresh a b 2>&1");
  EXPECT_EQ(run.exit, 2);
  EXPECT_EQ(run.out, "usage: tools/demo [--fresh] [DIR]\n");
}

// The menu hands over to the program clicked and ends, and that program hands
// over to a fresh menu: tools/demo ends only once the last program of the
// demo has ended, so that a display made for the demo alone (xvfb-run
// tools/demo) stays up for every program. The menu's tests' driver plays the
// user at the menu and at BRQS0200; the last "&ÅTER" hands over to the top
// menu's stand-in, the last program of the demo.
TEST_F(DemoTreeTest, DemoEndsOnlyWhenTheLastProgramOfTheDemoHasEnded) {
  for (const char* name : {"BRQMENYN", "BRQS0200"}) fs::copy_file(MENU_DRIVER, build_ + "/bin/" + name);
  const std::string user = tmp_ + "/user";
  fs::create_directories(user);
  WriteBytes(user + "/SCRIPT", "BRQMENYN CmdS02\nBRQS0200 CmdExit\nBRQMENYN CmdÅter\n");
  // The demo on this test's tree, its programs installed again from the
  // build. The programs outlive the shell: their output goes to a file.
  const Result run =
      Shell("env -u BRQ_DEMO_PROGRAM BRQ_BUILD_DIR=" + Quote(build_) + " BRQ_DRIVE_DIR=" + Quote(user) +
            " QT_QPA_PLATFORM=offscreen timeout " + std::to_string(brq::test::kHangBoundMs / 1000) + " " +
            Quote(source_ + "/tools/demo") + " " + Quote(root_) + " >" + Quote(user + "/OUT") + " 2>&1");
  const std::string diagnosis = ReadBytes(user + "/OUT") + ReadBytes(user + "/BOXES");
  EXPECT_EQ(run.exit, 0) << diagnosis;
  EXPECT_EQ(ReadBytes(Real("C:\\WINVENK\\STARTAS\\STARTED.LOG")), "HUVMENYN\r\n") << diagnosis;
  for (const char* link : {"1-BRQMENYN.LINK", "2-BRQS0200.LINK", "3-BRQMENYN.LINK"}) {
    EXPECT_TRUE(fs::exists(user + "/" + link)) << link;
  }
  EXPECT_EQ(ReadBytes(user + "/BOXES"), "");
}

// The stand-ins: each records its start under its own name and copies the
// link file, the clipboard file and the help request beside STARTED.LOG; it
// deletes the link file only.
TEST_F(DemoTreeTest, StandInsRecordTheirStartAndWhatTheyWereHanded) {
  struct Case {
    const char* logical;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\WINVENK\\STARTAS\\HUVMENYN.EXE", "HUVMENYN"},    {"C:\\WINVENK\\STARTAS\\GRINDVAK.EXE", "GRINDVAK"},
      {"C:\\WINVENK\\STARTAS\\BELMUNDA.EXE", "BELMUNDA"},    {"C:\\WINVENK\\STARTAS\\WORKS\\HALTOMAT.EXE", "HALTOMAT"},
      {"C:\\WINVENK\\STARTAS\\WORKS\\STODVISA.EXE", "STODVISA"}, {"C:\\WINVENK\\STARTAS\\ERROR\\NODLARMA.EXE", "NODLARMA"},
      {"P:\\VENKPRG\\BRQ\\BRQTOOLS.EXE", "BRQTOOLS"},          {"P:\\VENKPRG\\BRQ\\BRQ00000.EXE", "BRQ00000"},
  };
  const std::string link = Real("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT");
  const std::string clip = Real("C:\\WINVENK\\SYSTEM\\CLIPTEXT.DAT");
  const std::string help = Real("C:\\WINVENK\\SYSTEM\\HELPTEXT.DAT");
  const std::string startas = Real("C:\\WINVENK\\STARTAS\\");
  std::string expectedLog;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string linkBytes = std::string("link for ") + c.name + "\r\n" + kSign + "\r\n";
    const std::string clipBytes = std::string("BRQV0200 \xB7 ") + kSign + "\r\n\r\nFel i " + c.name;
    WriteBytes(link, linkBytes);
    WriteBytes(clip, clipBytes);
    WriteBytes(help, "BRQV0200\r\n");
    ASSERT_EQ(StartInTree(c.logical), 0);
    expectedLog += std::string(c.name) + "\r\n";
    EXPECT_EQ(ReadBytes(startas + "STARTED.LOG"), expectedLog);
    EXPECT_EQ(ReadBytes(startas + c.name + ".LINK"), linkBytes);
    EXPECT_EQ(ReadBytes(startas + c.name + ".CLIP"), clipBytes);
    EXPECT_EQ(ReadBytes(startas + c.name + ".HELP"), "BRQV0200\r\n");
    EXPECT_FALSE(fs::exists(link));
    EXPECT_TRUE(fs::exists(clip));
    EXPECT_TRUE(fs::exists(help));
  }
}

TEST_F(DemoTreeTest, StandInHandedNothingOnlyRecordsItsStart) {
  ASSERT_EQ(StartInTree("C:\\WINVENK\\STARTAS\\WORKS\\STODVISA.EXE"), 0);
  const std::string startas = Real("C:\\WINVENK\\STARTAS\\");
  EXPECT_EQ(ReadBytes(startas + "STARTED.LOG"), "STODVISA\r\n");
  for (const char* copy : {"STODVISA.LINK", "STODVISA.CLIP", "STODVISA.HELP"}) {
    EXPECT_FALSE(fs::exists(startas + copy)) << copy;
  }
}

// A link file that is a symbolic link, or that others may write, is not read;
// the link file is removed all the same (not what it points to).
TEST_F(DemoTreeTest, StandInReadsNoLinkFileItMayNotTrust) {
  const std::string link = Real("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT");
  const std::string startas = Real("C:\\WINVENK\\STARTAS\\");
  const std::string secret = tmp_ + "/secret";
  WriteBytes(secret, "not for the stand-in");
  fs::create_symlink(secret, link);
  ASSERT_EQ(StartInTree("C:\\WINVENK\\STARTAS\\WORKS\\HALTOMAT.EXE"), 0);
  EXPECT_FALSE(fs::exists(startas + "HALTOMAT.LINK"));
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(secret), "not for the stand-in");

  WriteBytes(link, "writable by others\r\n", 0666);
  chmod(link.c_str(), 0666);
  ASSERT_EQ(StartInTree("C:\\WINVENK\\STARTAS\\WORKS\\HALTOMAT.EXE"), 0);
  EXPECT_FALSE(fs::exists(startas + "HALTOMAT.LINK"));
  EXPECT_FALSE(fs::exists(link));
  EXPECT_EQ(ReadBytes(startas + "STARTED.LOG"), "HALTOMAT\r\nHALTOMAT\r\n");
}

TEST_F(DemoTreeTest, StandInTakesItsNameFromTheNameItWasStartedUnder) {
  const std::string other = tmp_ + "/haltomat.exe";
  fs::create_hard_link(build_ + "/bin/standin", other);
  ASSERT_EQ(Shell("VENK_DRIVES=" + Quote(root_) + " SystemDrive=C: " + Quote(other)).exit, 0);
  EXPECT_EQ(ReadBytes(Real("C:\\WINVENK\\STARTAS\\STARTED.LOG")), "HALTOMAT\r\n");
}

// run-program writes the link record the menu writes before a start, private
// to the user, and replaces itself with the program.
TEST_F(DemoTreeTest, RunProgramHandsTheMenusLinkRecordToTheProgram) {
  const Result run = Tool("run-program", Quote(root_) + " BRQX0001");
  ASSERT_EQ(run.exit, 0);
  const std::string startas = Real("C:\\WINVENK\\STARTAS\\");
  EXPECT_EQ(ReadBytes(startas + "STARTED.LOG"), "BRQX0001\r\n");
  EXPECT_FALSE(fs::exists(Real("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT")));

  struct stat st {};
  ASSERT_EQ(stat((startas + "BRQX0001.LINK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::vector<std::string> lines;
  ASSERT_TRUE(CrLfLines(ReadBytes(startas + "BRQX0001.LINK"), lines));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_TRUE(std::regex_match(lines[0].substr(0, 18), std::regex("\\d{4}-\\d\\d-\\d\\d\\d\\d:\\d\\d:\\d\\d"))) << lines[0];
  EXPECT_EQ(lines[0].substr(18), "BRQMENYNBRQX0001" + Pad(kInstallation, 30) + Blanks(3));
  EXPECT_EQ(lines[1], " BRQ" + kSign + Pad(kUserName, 30) + "JBRQ");
  EXPECT_EQ(lines[2], "001" + Blanks(60) + Blanks(4) + "H");
  EXPECT_EQ(lines[3], "BRQX0001/0/0/0/0/0/0/ / /");
  EXPECT_EQ(lines[4], Blanks(8));
  EXPECT_EQ(lines[5], Blanks(3));
}

TEST_F(DemoTreeTest, ScriptsRefuseBadArgumentsWithTheirUsage) {
  const std::string missing = tmp_ + "/missing";
  const std::string notATree = tmp_ + "/build";
  const struct {
    const char* script;
    std::string args;
  } cases[] = {
      {"demo-tree", ""},
      {"demo-tree", Quote(root_) + " extra"},
      {"demo-tree", Quote(root_) + " --fresh --keep"},
      {"demo-tree", Quote(root_) + " --new"},
      {"run-program", Quote(root_)},
      {"run-program", Quote(root_) + " brqv0200"},
      {"run-program", Quote(root_) + " BRQV02000"},
      {"run-program", Quote(root_) + " ../X"},
      {"screenshot", Quote(root_) + " BRQS0200"},
      {"screenshot", Quote(root_) + " brqs0200 " + Quote(tmp_ + "/shot.png")},
  };
  for (const auto& c : cases) {
    const Result run = Tool(c.script, c.args + " 2>&1");
    EXPECT_EQ(run.exit, 2) << c.script << " " << c.args;
    EXPECT_NE(run.out.find(std::string("usage: tools/") + c.script + " DIR"), std::string::npos) << run.out;
  }
  EXPECT_EQ(Tool("run-program", Quote(root_) + " BRQX0002 2>/dev/null").exit, 1);

  // A folder that is no demo installation is named as such, in one line.
  const std::string shot = " " + Quote(tmp_ + "/shot.png");
  const struct {
    const char* script;
    std::string dir, rest;
  } folders[] = {
      {"run-program", missing, ""},
      {"run-program", notATree, ""},
      {"screenshot", missing, shot}, {"screenshot", notATree, shot},
  };
  for (const auto& f : folders) {
    SCOPED_TRACE(std::string(f.script) + " " + f.dir);
    const Result run = Tool(f.script, Quote(f.dir) + " BRQS0200" + f.rest + " 2>&1 >/dev/null");
    EXPECT_EQ(run.exit, 2);
    EXPECT_EQ(run.out, std::string(f.script) + ": " + f.dir +
                           " is not a demo installation (no C/WINVENK/SYSTEM/DISKUNIT.DAT there; tools/demo-tree DIR "
                           "makes one)\n");
  }
  EXPECT_FALSE(fs::exists(tmp_ + "/shot.png"));
}

}  // namespace
