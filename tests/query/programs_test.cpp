// The four programs as the installation runs them: each executable linked
// into the demo tree, started with a link record as tools/run-program writes
// it, through its start-up to its window.
#include <QFile>
#include <QImage>

#include "platform/colours.h"
#include "tests/query/query_support.h"

namespace brq::test {
namespace {

class InstalledProgramsTest : public LookupTestBase {};

TEST_F(InstalledProgramsTest, EachProgramStartsOnTheDemoTreeAndShowsItsWindow) {
  struct Case {
    const char* program;
    int width;   // twips
    int height;
  };
  const Case cases[] = {
      {"BRQF0100", 13500, 13755}, {"BRQF00TT", 3405, 3585}, {"BRQF00TS", 3405, 3580}, {"BRQF00BK", 3420, 3585}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const QString out = tree.filePath(QString::fromLatin1(c.program) + QStringLiteral(".png"));
    ASSERT_EQ(RunTool(QStringLiteral("screenshot"), {tree.path(), QString::fromLatin1(c.program), out}), 0);
    const QImage image(out);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), TwipsToPixels(c.width));
    EXPECT_EQ(image.height(), TwipsToPixels(c.height));
    // The program ran for real: it read and deleted the link record.
    EXPECT_FALSE(QFile::exists(RealPathOf(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT"))));
  }
}

}  // namespace
}  // namespace brq::test
