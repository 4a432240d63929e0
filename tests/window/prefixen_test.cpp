/*
 * Tests how LoadInstalledModules reads the installed-systems file into InstalledModules and the
 * Installed flags. Each case writes the file as CR LF lines, loads it, and compares the module
 * codes before the "***" line, the option codes after it, the flags that end up set, the boxes
 * shown and the result. Leftovers from the previous read are planted before each load so that
 * every read must reset them. Other tests check that header and name lines are kept, and that the
 * collecting program is shown no registration note.
 */
#include "sub/prefixen.h"
#include "window/window_fixture.h"

namespace brq::test {
namespace {

class PrefixTest : public WindowFixture {
 protected:
  // The logical path; WriteLines and Real map it onto the test's drive.
  QString Path() { return QStringLiteral("W:\\WINVENK\\SYSTEM\\PREFIXEN.DAT"); }
};

// Every installed flag by its code.
QStringList FlagsSet() {
  // The order of this table sets the order of FlagsSet's result. For example, a file listing WXB
  // before RZQ still gives {"RZQ", "WXB"}.
  const std::pair<const char*, qint16*> flags[] = {
      {"DQX", &InstalledDQX}, {"FZM", &InstalledFZM}, {"GXW", &InstalledGXW}, {"HJQ", &InstalledHJQ},
      {"JWZ", &InstalledJWZ}, {"NQY", &InstalledNQY}, {"OXJ", &InstalledOXJ}, {"RZQ", &InstalledRZQ},
      {"UQW", &InstalledUQW}, {"WXB", &InstalledWXB}, {"YZJ", &InstalledYZJ}, {"ZQD", &InstalledZQD},
      {"BXQ", &InstalledBXQ}, {"CZW", &InstalledCZW}, {"DZJ", &InstalledDZJ}, {"FQX", &InstalledFQX},
      {"GZY", &InstalledGZY}, {"HXZ", &InstalledHXZ}};
  QStringList set;
  for (const auto& [code, flag] : flags) {
    // A flag may hold only 0 or 1; any other value fails, naming the code.
    EXPECT_TRUE(*flag == 0 || *flag == 1) << code;
    if (*flag == 1) set << QLatin1String(code);
  }
  return set;
}

TEST_F(PrefixTest, FilesOfInstalledSystems) {
  const QString path = QStringLiteral("W:\\WINVENK\\SYSTEM\\PREFIXEN.DAT");
  const QString note = QStringLiteral("Skall REGISTRERAS via REDSKAP-menyns SYSTEMET-program!\r\n\r\n"
                                      "Notera NÄTVERK eller LOKAL bearbetning!");
  const QString missing = QStringLiteral("Filen '") + path + QStringLiteral("' finns EJ skapad!");
  const QString empty = QStringLiteral("Filen '") + path + QStringLiteral("' har EJ några DATA-poster!\r\n\r\nAnropat: PREFIXEN");
  const QString faulty = QStringLiteral("Filen '") + path + QStringLiteral("' har FELAKTIGA poster!");
  // The last three codes are in no flag table, so these fifteen set only the twelve flags in
  // allFirst.
  const QStringList fifteen = {"DQX", "FZM", "GXW", "HJQ", "JWZ", "NQY", "OXJ", "RZQ",
                               "UQW", "WXB", "YZJ", "ZQD", "AAA", "BBB", "CCC"};
  const QStringList allFirst = {"DQX", "FZM", "GXW", "HJQ", "JWZ", "NQY", "OXJ", "RZQ", "UQW", "WXB", "YZJ", "ZQD"};
  // A file of std::nullopt means no file is written, which is the missing-file case.
  const struct {
    const char* what;
    std::optional<QStringList> file;
    qint16 result;
    QStringList modules, options, flags, boxes;
  } cases[] = {
      {"two lists", QStringList{"DQX", "RZQ", "***", "BXQ"}, 0, {"DQX", "RZQ"}, {"BXQ"}, {"DQX", "RZQ", "BXQ"}, {}},
      {"lower case fills the lists, sets no flag", QStringList{"dqx", "rzq", "***", "bxq"}, 0, {"dqx", "rzq"},
       {"bxq"}, {}, {}},
      {"headers, names, other lengths and a code with a trailing blank are skipped",
       QStringList{"VENK-SUITE", "VENK-SUITEABC", "VENK-SUITEABCJ", QString(30, QLatin1Char('N')), "HJQ ", "HJ", "",
                   "WXB", "*** ", "RZQ"},
       0, {"WXB", "RZQ"}, {}, {"RZQ", "WXB"}, {}},
      {"unknown codes fill entries without flags", QStringList{"XYZ", "***", "QQQ", "HXZ"}, 0, {"XYZ"},
       {"QQQ", "HXZ"}, {"HXZ"}, {}},
      {"a second *** changes nothing", QStringList{"HJQ", "***", "CZW", "***", "DZJ"}, 0, {"HJQ"}, {"CZW", "DZJ"},
       {"HJQ", "CZW", "DZJ"}, {}},
      {"only options", QStringList{"***", "GZY"}, 0, {}, {"GZY"}, {"GZY"}, {}},
      {"fifteen systems are accepted", fifteen, 0, fifteen, {}, allFirst, {}},
      {"a sixteenth is faulty; the first fifteen stay", fifteen + QStringList{"DDD", "***", "BXQ"}, 1, fifteen, {},
       allFirst, {faulty}},
      {"a seventh option is faulty", QStringList{"***", "BXQ", "CZW", "DZJ", "FQX", "GZY", "HXZ", "EEE"}, 1, {},
       {"BXQ", "CZW", "DZJ", "FQX", "GZY", "HXZ"}, {"BXQ", "CZW", "DZJ", "FQX", "GZY", "HXZ"}, {faulty}},
      {"headers only: empty, with the note", QStringList{"VENK-SUITE", QString(30, QLatin1Char('N')), "***"}, 0, {},
       {}, {}, {empty, note}},
      {"empty file", QStringList{}, 0, {}, {}, {}, {empty, note}},
      {"missing file", std::nullopt, 1, {}, {}, {}, {missing, note}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the real file first keeps a file from an earlier case from standing in for the
    // missing one.
    QFile::remove(Real(Path()));
    if (c.file) WriteLines(Path(), *c.file);
    // Flags and counts of an earlier read are reset; entries are overwritten.
    InstalledZQD = 1;
    InstalledModules.OptionListMark = 1;
    seams->boxes.seen.clear();
    // No case expects 9, so every path through the load must set the result.
    qint16 result = 9;
    LoadInstalledModules(result);
    EXPECT_EQ(result, c.result);
    const InstalledModuleList& m = InstalledModules;
    QStringList modules, options;
    for (int i = 0; i < m.ModuleCount; ++i) modules << m.ModuleCodes[size_t(i)];
    for (int i = 0; i < m.OptionCount; ++i) options << m.OptionCodes[size_t(i)];
    EXPECT_EQ(modules, c.modules);
    EXPECT_EQ(options, c.options);
    EXPECT_EQ(FlagsSet(), c.flags);
    EXPECT_EQ(BoxTexts(), c.boxes);
    // No path, the faulty and missing cases included, may leave text channel 1 open.
    EXPECT_FALSE(TextIsOpen(1));
  }
}

TEST_F(PrefixTest, HeaderAndNameLinesAreKept) {
  // "VENK-SUITEABCJ" is split after ten characters into the header and the code "ABC", and its
  // last character gives the flag. The 30-character name line is kept with its trailing blanks.
  WriteLines(Path(), {"VENK-SUITEABCJ", QStringLiteral("Sågverket i Norrland AB       "), "HJQ"});
  qint16 result = 0;
  LoadInstalledModules(result);
  EXPECT_EQ(InstalledModules.ModuleHeader, QStringLiteral("VENK-SUITE"));
  EXPECT_EQ(InstalledModules.ModuleHeaderCode, QStringLiteral("ABC"));
  EXPECT_EQ(InstalledModules.ModuleHeaderFlag, 1);
  EXPECT_EQ(InstalledModules.ModuleName, QStringLiteral("Sågverket i Norrland AB       "));
  // A last character of N gives a flag of 0.
  WriteLines(Path(), {"VENK-SUITEXYZN", "HJQ"});
  LoadInstalledModules(result);
  EXPECT_EQ(InstalledModules.ModuleHeaderCode, QStringLiteral("XYZ"));
  EXPECT_EQ(InstalledModules.ModuleHeaderFlag, 0);
}

TEST_F(PrefixTest, TheCollectingProgramGetsNoRegistrationNote) {
  // The program name is set before InitGlobals, and the work drive after it, so that the expected
  // path in the box starts with W:. With no file present, this program gets only the missing-file
  // box, with no note, and a result of 1.
  SetProgramNameFrom(QStringLiteral("/x/HAMTNING.EXE"));
  InitGlobals();
  WorkDrive = QStringLiteral("W:");
  qint16 result = 0;
  LoadInstalledModules(result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Filen 'W:\\WINVENK\\SYSTEM\\PREFIXEN.DAT' finns EJ skapad!")});
}

}  // namespace
}  // namespace brq::test
