// The font configuration the installation puts beside the programs
// (FONTS.CONF, made from platform/fonts.conf) promises the face every window
// text is drawn with, whatever other fonts the machine or its user has. A
// FONTS.CONF that is not a regular file of bounded size is passed over for the
// system's configuration, and no program waits for it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/textio.h"
#include "support/demotree.h"
#include "support/fontfiles.h"

namespace brq::test {
namespace {

// The face each family the windows ask for is drawn with under the installed
// configuration. A family a window asks for that is not here fails the test:
// the promise is to be extended together with the window.
const QMap<QString, QString>& PromisedFaces() {
  static const QMap<QString, QString> faces = {
      {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")},
      {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")},
      {QStringLiteral("Arial Black"), QStringLiteral("DejaVu Sans")},
      {QStringLiteral("Calibri"), QStringLiteral("Carlito")},
      {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")},
      {QStringLiteral("Courier"), QStringLiteral("Liberation Mono")},
      {QStringLiteral("Sans Serif"), QStringLiteral("DejaVu Sans")},  // the toolkit's own default
  };
  return faces;
}

// The families "other fonts" take: the ones the windows ask for and the faces
// they are drawn with (another version of Liberation, say, in another folder).
QStringList OtherFamilies() {
  QStringList families = PromisedFaces().keys();
  families.removeAll(QStringLiteral("Sans Serif"));
  for (const QString& face : PromisedFaces()) {
    if (!families.contains(face)) families.append(face);
  }
  return families;
}

// One program per window family.
const char* const kPrograms[] = {"BRQMENYN", "BRQS0200", "BRQS0500", "BRQV0700", "BRQF0100", "BRQF00TT",
                                 "BRQV0101", "BRQV0100", "BRQU0100", "BRQT0200", "BRQV0400", "BRQT0100"};

// An environment variable set, or removed for a null value, while the object lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value)
      : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  }
  ~ScopedEnv() {
    if (wasSet_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool wasSet_;
  QByteArray old_;
};

// The user's own folders, all inside `home`: fonts, font configuration and
// font cache (the user's real ones play no part).
class ScopedHome {
 public:
  explicit ScopedHome(const QString& home)
      : home_("HOME", QFile::encodeName(home)),
        data_("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share"))),
        config_("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config"))),
        cache_("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache"))) {}

 private:
  ScopedEnv home_, data_, config_, cache_;
};

struct Shot {
  QImage image;
  QMap<QString, QString> faces;  // family asked for -> family drawn with
  QStringList unclear;           // lines of the faces list that are not one pair
};

void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

class InstalledFontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    root = dir.filePath(QStringLiteral("tree"));
    QString error;
    ASSERT_TRUE(MakeDemoTree(root, error)) << error.toStdString();
    installed = root + QStringLiteral("/P/VENKPRG/BRQ/FONTS.CONF");
    ASSERT_TRUE(QFile::exists(installed))
        << "the demo tree has no FONTS.CONF: this machine lacks a font folder platform/fonts.conf names (tools/setup "
           "installs them)";
  }

  // The program's window as tools/screenshot saves it, with a home of its
  // own: `home` under the test's folder.
  Shot Take(const QString& program, const QString& home) {
    const QString homePath = dir.filePath(home);
    QDir().mkpath(homePath);
    ScopedHome scoped(homePath);
    const QString png = dir.filePath(program + QLatin1Char('-') + home + QLatin1Char('-') +
                                     QString::number(++shots_) + QStringLiteral(".png"));
    Shot shot;
    EXPECT_EQ(RunTool(QStringLiteral("screenshot"), {root, program, png}), 0) << program.toStdString();
    shot.image = QImage(png);
    for (const QString& line : shot.image.text(QStringLiteral("Faces")).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const QStringList pair = line.split(QLatin1Char('\t'));
      if (pair.size() == 2 && !shot.faces.contains(pair[0]))
        shot.faces.insert(pair[0], pair[1]);
      else
        shot.unclear.append(line);
    }
    return shot;
  }

  // Other fonts in the home `home`: a serif face under each family of
  // OtherFamilies, in the user's font folders and in a folder the user's font
  // configuration names, which also prefers them for the generic families.
  void PutOtherFonts(const QString& home) {
    const QString base = dir.filePath(home);
    const QString other = base + QStringLiteral("/other-fonts");
    QString liberation;
    for (const QString& folder : {QStringLiteral("/usr/share/fonts/truetype/liberation2")}) {
      if (QFile::exists(folder + QStringLiteral("/LiberationSerif-Regular.ttf"))) liberation = folder;
    }
    ASSERT_FALSE(liberation.isEmpty()) << "Liberation Serif is missing (fonts-liberation2)";
    for (const QString& folder : {base + QStringLiteral("/.local/share/fonts"), base + QStringLiteral("/.fonts"), other}) {
      ASSERT_TRUE(QDir().mkpath(folder));
      for (const QString& family : OtherFamilies()) {
        for (const char* style : {"Regular", "Bold"}) {
          const QString name = QString(family).remove(QLatin1Char(' ')) + QLatin1Char('-') + QLatin1String(style);
          QString error;
          ASSERT_TRUE(WriteRenamedFont(liberation + QStringLiteral("/LiberationSerif-") + QLatin1String(style) +
                                           QStringLiteral(".ttf"),
                                       family, folder + QLatin1Char('/') + name + QStringLiteral(".ttf"), error))
              << error.toStdString();
        }
      }
    }
    Write(base + QStringLiteral("/.config/fontconfig/fonts.conf"),
          "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n  <dir>" +
              QFile::encodeName(other) +
              "</dir>\n"
              "  <alias binding=\"strong\"><family>sans-serif</family><prefer><family>Arial</family></prefer></alias>\n"
              "  <alias binding=\"strong\"><family>monospace</family><prefer><family>Courier</family></prefer></alias>\n"
              "</fontconfig>\n");
  }

  QTemporaryDir dir;
  QString root;
  QString installed;
  int shots_ = 0;
};

void ExpectPromisedFaces(const Shot& shot) {
  ASSERT_FALSE(shot.image.isNull());
  EXPECT_FALSE(shot.faces.isEmpty()) << "the screenshot lists no faces";
  EXPECT_TRUE(shot.unclear.isEmpty()) << shot.unclear.join(QLatin1Char('|')).toStdString();
  for (auto it = shot.faces.cbegin(); it != shot.faces.cend(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    ASSERT_TRUE(PromisedFaces().contains(it.key())) << "a family the installation promises no face for";
    EXPECT_EQ(it.value(), PromisedFaces().value(it.key()));
  }
}

class EachWindowTest : public InstalledFontsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EachWindowTest, IsDrawnWithThePromisedFacesWhateverOtherFontsThereAre) {
  const QString program = QString::fromLatin1(GetParam());
  const Shot plain = Take(program, QStringLiteral("plain"));
  ExpectPromisedFaces(plain);
  PutOtherFonts(QStringLiteral("other"));
  const Shot other = Take(program, QStringLiteral("other"));
  ExpectPromisedFaces(other);
  EXPECT_TRUE(plain.image == other.image) << "the other fonts changed the window";
}

INSTANTIATE_TEST_SUITE_P(Programs, EachWindowTest, ::testing::ValuesIn(kPrograms));

// The comparison above sees other fonts where a configuration lets them in:
// the installed configuration with their folder added draws the print
// window's Courier with the other face.
TEST_F(InstalledFontsTest, OtherFontsLetIntoTheConfigurationChangeTheWindow) {
  const QString program = QStringLiteral("BRQU0100");
  const Shot plain = Take(program, QStringLiteral("plain"));
  PutOtherFonts(QStringLiteral("other"));
  const QString withOthers = dir.filePath(QStringLiteral("with-others.conf"));
  Write(withOthers, "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
                    "  <include>" + QFile::encodeName(installed) + "</include>\n  <dir>" +
                        QFile::encodeName(dir.filePath(QStringLiteral("other/other-fonts"))) + "</dir>\n</fontconfig>\n");
  ScopedEnv config("FONTCONFIG_FILE", QFile::encodeName(withOthers));
  const Shot let = Take(program, QStringLiteral("plain"));
  ASSERT_FALSE(let.image.isNull());
  EXPECT_EQ(let.faces.value(QStringLiteral("Courier")), QStringLiteral("Courier"));
  EXPECT_FALSE(plain.image == let.image);
}

// A FONTS.CONF that is not a regular file of at most the text files' bound,
// or one that includes another file, is not read: the program starts at once
// and draws as with no FONTS.CONF, with the system's configuration. Within
// the bound the same configuration is used (it draws otherwise).
TEST_F(InstalledFontsTest, OnlyARegularFileWithinTheBoundIsLoaded) {
  const QString program = QStringLiteral("BRQS0200");
  ASSERT_TRUE(QFile::remove(installed));
  const Shot system = Take(program, QStringLiteral("plain"));
  ASSERT_FALSE(system.image.isNull());
  // A configuration that draws everything with DejaVu, filled up to `size` bytes.
  const auto dejaVuOnly = [](qint64 size) {
    QByteArray text =
        "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
        "  <cachedir prefix=\"xdg\">fontconfig</cachedir>\n<!-- ";
    const QByteArray end = " -->\n</fontconfig>\n";
    text.append(QByteArray(size - text.size() - end.size(), 'x'));
    text.append(end);
    return text;
  };
  const QByteArray real = QFile::encodeName(installed);
  const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("pipe")));
  ASSERT_EQ(::mkfifo(pipe.constData(), 0644), 0);
  // The installed configuration with an include of `what` added.
  QFile shipped(SourceDir() + QStringLiteral("/platform/fonts.conf"));
  ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
  const QByteArray ours = shipped.readAll();
  const auto including = [&](const QByteArray& what) {
    QByteArray text = ours;
    text.replace("</fontconfig>", "  <include ignore_missing=\"yes\">" + what + "</include>\n</fontconfig>");
    Write(installed, text);
  };
  const struct {
    const char* what;
    std::function<void()> make;
    bool drawnAsTheSystems;
  } cases[] = {
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo(real.constData(), 0644), 0); }, true},
      {"a link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", real.constData()), 0); }, true},
      {"one byte over the bound", [&] { Write(installed, dejaVuOnly(kMaxTextFileBytes + 1)); }, true},
      {"including a named pipe", [&] { including(pipe); }, true},
      {"including /dev/zero", [&] { including("/dev/zero"); }, true},
      {"exactly the bound", [&] { Write(installed, dejaVuOnly(kMaxTextFileBytes)); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(real.constData());
    c.make();
    const Shot shot = Take(program, QStringLiteral("plain"));
    ASSERT_FALSE(shot.image.isNull());
    EXPECT_EQ(shot.image == system.image, c.drawnAsTheSystems);
  }
}

}  // namespace
}  // namespace brq::test
