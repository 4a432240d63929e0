// The windows' Windows fonts are drawn with installed Linux fonts of the same
// metrics, and keep the design's size and weight.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fonts.h"
#include "platform/runerror.h"
#include "platform/textio.h"

namespace brq::test {
namespace {

TEST(FontsTest, WindowsFontsResolveToTheirMetricCompatibleSubstitutes) {
  const struct {
    const char* family;
    QStringList drawnWith;
  } cases[] = {
      {"MS Sans Serif", {"Liberation Sans"}},
      {"Arial", {"Liberation Sans"}},
      {"Calibri", {"Carlito", "Liberation Sans"}},
      {"Courier New", {"Liberation Mono"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family);
    const QFont f = SystemFont(QLatin1String(c.family), 9.75, true);
    const QFontInfo info(f);
    EXPECT_TRUE(c.drawnWith.contains(info.family())) << info.family().toStdString();
    EXPECT_EQ(f.pointSizeF(), 9.75);
    EXPECT_TRUE(info.bold());
  }
  EXPECT_TRUE(QFontInfo(FieldFont()).fixedPitch());
  EXPECT_FALSE(QFontInfo(LabelFont()).fixedPitch());
}

// The installed configuration beside the program is read as the system's
// shared text files are: only a regular file of at most the bound, never
// waiting on a named pipe or reading a device without end, and only one
// complete in itself (fontconfig would follow an include, or an entity, into a
// named pipe or a device); whatever it finds, the pending error stays as it was.
TEST(FontsTest, TheInstalledConfigurationIsReadOnlyFromARegularFileWithinTheBound) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray program = QFile::encodeName(dir.filePath(QStringLiteral("BRQS0200.EXE")));
  const QByteArray conf = QFile::encodeName(dir.filePath(QStringLiteral("FONTS.CONF")));
  const QByteArray elsewhere = QFile::encodeName(dir.filePath(QStringLiteral("fonts.xml")));
  // A configuration of `size` bytes: what `inside` says, and a comment to fill it up.
  const auto put = [](const QByteArray& path, qint64 size, const QByteArray& inside = {}) {
    const QByteArray head = "<?xml version=\"1.0\"?>\n<fontconfig>" + inside + "<!--", tail = "-->\n</fontconfig>\n";
    QFile f(QFile::decodeName(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(head + QByteArray(size - head.size() - tail.size(), 'x') + tail), size);
  };
  const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("pipe")));
  ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
  const struct {
    const char* what;
    std::function<void()> make;
    qint64 read;  // bytes read, -1: nothing
  } cases[] = {
      {"none", [] {}, -1},
      {"a regular file", [&] { put(conf, 300); }, 300},
      {"exactly the bound", [&] { put(conf, kMaxTextFileBytes); }, kMaxTextFileBytes},
      {"one byte over the bound", [&] { put(conf, kMaxTextFileBytes + 1); }, -1},
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo(conf.constData(), 0644), 0); }, -1},
      {"a link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", conf.constData()), 0); }, -1},
      {"a link to a regular file", [&] { put(elsewhere, 100); ASSERT_EQ(::symlink(elsewhere.constData(), conf.constData()), 0); }, 100},
      {"a folder", [&] { ASSERT_EQ(::mkdir(conf.constData(), 0755), 0); }, -1},
      {"including a named pipe", [&] { put(conf, 300, "<include>" + fifo + "</include>"); }, -1},
      {"including /dev/zero", [&] { put(conf, 300, "<include ignore_missing=\"yes\">/dev/zero</include>"); }, -1},
      {"including a regular file",
       [&] {
         put(elsewhere, 100);
         put(conf, 300, "<include>" + elsewhere + "</include>");
       },
       -1},
      {"an entity naming a file",
       [&] {
         QFile f(QFile::decodeName(conf));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig [<!ENTITY z SYSTEM \"/dev/zero\">]>\n"
                 "<fontconfig><dir>&z;</dir></fontconfig>\n");
       },
       -1},
      {"no XML",
       [&] {
         QFile f(QFile::decodeName(conf));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("<fontconfig><dir>");
       },
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(conf.constData());
    ::rmdir(conf.constData());
    ::unlink(elsewhere.constData());
    c.make();
    RaiseError(ErrInputPastEnd);
    const std::optional<QByteArray> text = InstalledFontConfiguration(program.constData());
    EXPECT_EQ(text ? text->size() : -1, c.read);
    EXPECT_EQ(PendingError().Number, ErrInputPastEnd);
  }
  // A program started by a bare name has no folder to look in.
  ::rmdir(conf.constData());
  put(conf, 300);
  EXPECT_FALSE(InstalledFontConfiguration("BRQS0200.EXE"));
  EXPECT_FALSE(InstalledFontConfiguration(nullptr));
}

}  // namespace
}  // namespace brq::test
