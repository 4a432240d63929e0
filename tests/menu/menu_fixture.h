#pragma once
// The module menu started in this process on its own demo installation, with
// every platform seam replaced by its test double; today is 2022-10-17 09:30.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "platform/qcp1252.h"
#include "platform/testdoubles.h"
#include "programs/families/menu/menuwindow.h"
#include "sub/linkarea.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "tests/register/register_support.h"
#include "tests/support/demofixture.h"

namespace brq::test {

class MenuFixture : public DemoWindowFixture<MenuWindow> {
 protected:
  // The menu's window for the user, loaded: true when it is ready (a start-up
  // that returned to the top menu has ended the program: ProgramEnded).
  bool Start(const QString& user = QStringLiteral("BJÖR")) {
    PrepareProgramStart(QStringLiteral("BRQMENYN"), user);
    window.reset();
    CloseAllChannels();
    window = std::make_unique<MenuWindow>();
    if (!window->Load()) return false;
    return Activate(window.get());
  }

  QPushButton* Button(const char* code) const { return window->Button(QLatin1String(code)); }
  // The program the launcher double was last asked to start, as a logical
  // tail ("/P/VENKPRG/BRQ/BRQS0200.EXE").
  QString LastStart() const {
    return seams->launcher.starts.empty() ? QString() : seams->launcher.starts.back().program;
  }

  // Every record of a record file of the tree, through the engine's admin tool.
  static QStringList Export(const QString& logical) { return ExportRecords(RealPathOf(logical)); }
  static bool Import(const QString& logical, const QStringList& records) {
    return ImportRecords(RealPathOf(logical), records);
  }
  // Writes a text file of the tree in Windows-1252 with CR LF line ends.
  static bool WriteLines(const QString& logical, const QStringList& lines) {
    QFile f(RealPathOf(logical));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    for (const QString& l : lines) f.write(ToCp1252(l) + "\r\n");
    return true;
  }
};

inline const QString kSignFile = QStringLiteral("D:\\BRQDAT\\SYS\\SYS-SIGN.BTR");
inline const QString kLogFile = QStringLiteral("D:\\BRQDAT\\SYS\\SYS-LOGG.BTR");
inline const QString kPrefixFile = QStringLiteral("W:\\WINVENK\\SYSTEM\\PREFIXEN.DAT");
inline const QString kLinkFile = QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT");

}  // namespace brq::test
