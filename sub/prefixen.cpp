/*
 * Reads the installation's PREFIXEN.DAT into InstalledModules and sets one installed flag for each
 * known code found. LoadInstalledModules first clears the flags and counts through
 * ResetModuleFlags. It then reads the file line by line on channel 1. Three-character lines go to
 * the module list until a "***" line switches them to the option list. The two KnownCode tables
 * link each code to its flag, so resetting and setting use the same loops.
 */
#include "sub/prefixen.h"

#include "sub/diskunit.h"
#include "sub/messages.h"
#include "sub/openfile.h"
#include "sub/states.h"

namespace brq {

InstalledModuleList InstalledModules;

qint16 InstalledDQX = 0, InstalledFZM = 0, InstalledGXW = 0, InstalledHJQ = 0, InstalledJWZ = 0, InstalledNQY = 0,
       InstalledOXJ = 0, InstalledRZQ = 0, InstalledUQW = 0, InstalledWXB = 0, InstalledYZJ = 0, InstalledZQD = 0;
qint16 InstalledBXQ = 0, InstalledCZW = 0, InstalledDZJ = 0, InstalledFQX = 0, InstalledGZY = 0, InstalledHXZ = 0;

namespace {

// Pairs a code with the address of its flag, so that one table serves both for clearing and for
// setting.
struct KnownCode {
  const char* code;
  qint16* flag;
};

const KnownCode kModuleFlags[] = {
    {"DQX", &InstalledDQX}, {"FZM", &InstalledFZM}, {"GXW", &InstalledGXW}, {"HJQ", &InstalledHJQ},
    {"JWZ", &InstalledJWZ}, {"NQY", &InstalledNQY}, {"OXJ", &InstalledOXJ}, {"RZQ", &InstalledRZQ},
    {"UQW", &InstalledUQW}, {"WXB", &InstalledWXB}, {"YZJ", &InstalledYZJ}, {"ZQD", &InstalledZQD},
};
const KnownCode kOptionFlags[] = {
    {"BXQ", &InstalledBXQ}, {"CZW", &InstalledCZW}, {"DZJ", &InstalledDZJ},
    {"FQX", &InstalledFQX}, {"GZY", &InstalledGZY}, {"HXZ", &InstalledHXZ},
};

// The comparison is exact and case-sensitive. A code that is not in the table is still stored in
// its list but sets no flag.
template <size_t N>
void SetFlagOf(const KnownCode (&known)[N], const QString& line) {
  for (const KnownCode& k : known)
    if (line == QLatin1String(k.code)) *k.flag = 1;
}

// Adds a code to its list; false when the list is already full.
template <size_t N>
bool AddCode(std::array<QString, N>& codes, qint16& count, const QString& line) {
  // The lists hold 15 module codes and 6 option codes, so a 16th module code is refused.
  if (count >= qint16(N)) return false;
  codes[size_t(count)] = line;
  ++count;
  return true;
}

void ShowRegistrationNote() {
  // HAMTNING skips the registration hint; every other program shows it.
  if (ProgramName == QLatin1String("HAMTNING")) return;
  ShowMessage(QStringLiteral("Skall REGISTRERAS via REDSKAP-menyns SYSTEMET-program!") + ParagraphBreak +
                  QStringLiteral("Notera NÄTVERK eller LOKAL bearbetning!"),
              KindWarning);
}

}  // namespace

QString PrefixFilePath() { return WorkDrive + QStringLiteral("\\WINVENK\\SYSTEM\\PREFIXEN.DAT"); }

// Only the counts go back to 0, so new codes overwrite the old entries from index 0 onward.
void ResetModuleFlags(qint16& result) {
  for (const KnownCode& k : kModuleFlags) *k.flag = 0;
  for (const KnownCode& k : kOptionFlags) *k.flag = 0;
  InstalledModules.ModuleHeaderFlag = 0;
  InstalledModules.ModuleCount = 0;
  InstalledModules.OptionCount = 0;
  InstalledModules.OptionListMark = 0;
  result = 0;
}

void LoadInstalledModules(qint16& result) {
  ResetModuleFlags(result);
  const QString path = PrefixFilePath();
  InstalledModuleList& m = InstalledModules;
  OpenForInput(1, path, result);
  // A missing file or a failed open ends with the registration hint and `result` 1.
  if (result == 1) {
    ShowRegistrationNote();
    CloseTextFile(1);
    return;
  }
  while (!TextAtEnd(1)) {
    QString line;
    if (!TextLineInput(1, line)) {
      ReportReadError(path, QStringLiteral("PREFIXEN"), result);
      CloseTextFile(1);
      return;
    }
    bool yield = false;
    // A 13-character line such as ten header characters followed by "ABC" splits into the header
    // and the code "ABC". A 14-character line also sets the flag from its last character. A
    // 13-character line leaves the flag as the reset or an earlier line left it.
    switch (line.size()) {
      case 10:
        m.ModuleHeader = line;
        break;
      case 13:
      case 14:
        m.ModuleHeader = line.left(10);
        m.ModuleHeaderCode = line.mid(10, 3);
        if (line.size() == 14) m.ModuleHeaderFlag = line.at(13) == QLatin1Char('J') ? 1 : 0;
        break;
      case 30:
        m.ModuleName = line;
        break;
      case 3:
        // After "***", every later 3-character line is an option code. A repeated "***" changes
        // nothing.
        if (line == QLatin1String("***")) {
          m.OptionListMark = 1;
        } else {
          const bool options = m.OptionListMark == 1;
          const bool added = options ? AddCode(m.OptionCodes, m.OptionCount, line)
                                     : AddCode(m.ModuleCodes, m.ModuleCount, line);
          // An overflowing list is treated as a faulty file: the message is shown, `result`
          // becomes 1, and reading stops.
          if (!added) {
            ShowMessage(QStringLiteral("Filen '") + path + QStringLiteral("' har FELAKTIGA poster!"), KindError);
            result = 1;
            CloseTextFile(1);
            return;
          }
          if (options) {
            SetFlagOf(kOptionFlags, line);
          } else {
            SetFlagOf(kModuleFlags, line);
            // The loop yields to the UI after each module code and each skipped line, but not
            // after header, name or option lines.
            yield = true;
          }
        }
        break;
      default:
        yield = true;
        break;
    }
    if (yield) YieldToUi();
  }
  // A file with no codes keeps `result` 0 from the open, but both messages are shown.
  if (m.ModuleCount + m.OptionCount == 0) {
    ReportEmptyFile(path, QStringLiteral("PREFIXEN"));
    ShowRegistrationNote();
  }
  CloseTextFile(1);
}

}  // namespace brq
