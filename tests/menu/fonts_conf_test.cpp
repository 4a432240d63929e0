// The font configuration installed beside the programs draws their windows
// exactly as the system's whole configuration does.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/demotree.h"

namespace brq::test {
namespace {

QByteArray Shot(const QString& root, const QString& program, const QString& png) {
  EXPECT_EQ(RunTool(QStringLiteral("screenshot"), {root, program, png}), 0) << program.toStdString();
  QFile f(png);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(InstalledFontConfiguration, DrawsTheWindowsAsTheSystemsConfiguration) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.filePath(QStringLiteral("tree"));
  QString error;
  ASSERT_TRUE(MakeDemoTree(root, error)) << error.toStdString();
  const QString installed = root + QStringLiteral("/P/VENKPRG/BRQ/FONTS.CONF");
  if (!QFile::exists(installed)) GTEST_SKIP() << "this machine lacks a font folder FONTS.CONF names";
  const QByteArray saved = qgetenv("FONTCONFIG_FILE");
  const bool wasSet = qEnvironmentVariableIsSet("FONTCONFIG_FILE");
  // The menu (Arial Black, Calibri, MS Sans Serif), a register (Courier New, Arial) and the print window
  // (Courier, which the toolkit leaves to the font configuration's aliases).
  for (const QString& program : {QStringLiteral("BRQMENYN"), QStringLiteral("BRQS0200"), QStringLiteral("BRQU0100")}) {
    SCOPED_TRACE(program.toStdString());
    qunsetenv("FONTCONFIG_FILE");
    const QByteArray withInstalled = Shot(root, program, dir.filePath(program + QStringLiteral("-own.png")));
    qputenv("FONTCONFIG_FILE", "/etc/fonts/fonts.conf");
    const QByteArray withSystems = Shot(root, program, dir.filePath(program + QStringLiteral("-system.png")));
    ASSERT_FALSE(withInstalled.isEmpty());
    EXPECT_TRUE(withInstalled == withSystems);
  }
  if (wasSet) qputenv("FONTCONFIG_FILE", saved); else qunsetenv("FONTCONFIG_FILE");
}

}  // namespace
}  // namespace brq::test
