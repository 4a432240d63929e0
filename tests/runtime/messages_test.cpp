#include <gtest/gtest.h>

#include "sub/messages.h"

namespace brq {
namespace {

TEST(MessageBoxGeometry, WidthsHeightsAndCaps) {
  const struct {
    int longest, lineFeeds, width, height;
  } cases[] = {
      {1, 0, 3720, 1500},      // empty text measures 1
      {31, 0, 4520, 1500},     // 30 characters
      {21, 0, 3720, 1500},     // 20 characters: 3320 raised to 3720
      {5, 2, 3720, 1700},      // AB, paragraph break, CDE
      {177, 0, 22040, 1500},   // widest without the cap
      {178, 0, 22125, 1700},   // capped: one more line
      {178, 3, 22125, 2100},
  };
  for (const auto& c : cases) {
    const BoxGeometry g = MessageBoxGeometry(c.longest, c.lineFeeds);
    EXPECT_EQ(g.width, c.width) << c.longest;
    EXPECT_EQ(g.height, c.height) << c.longest;
    EXPECT_EQ(g.exitBarTop, c.height - 885);
    EXPECT_EQ(g.progTop, c.height - 755);
    EXPECT_EQ(g.buttonTop, c.height - 835);
    EXPECT_EQ(g.exitLeft, c.width - 1310);
    EXPECT_EQ(g.abortLeft, c.width - 2525);
  }
}

TEST(MeasureLines, CountsAsTheBoxWidthNeedsIt) {
  const QString pb = QStringLiteral("\r\n\r\n");
  const struct {
    QString text;
    int measure;
  } cases[] = {
      {QString(), 1},
      {QString(30, QLatin1Char('x')), 31},
      {QString(20, QLatin1Char('x')), 21},
      {QStringLiteral("AB") + pb + QStringLiteral("CDE"), 5},
      {QStringLiteral("ABCDEF\r\nXY"), 7},          // first line counts one more
      {QStringLiteral("AB\r\nCDEFGH"), 6},          // a line after one CR LF counts its length
      {QStringLiteral("A") + pb + QStringLiteral("BCDEFGH"), 9},  // after a paragraph break, + 2
  };
  for (const auto& c : cases) EXPECT_EQ(MeasureLines(c.text), c.measure) << c.text.toStdString();
}

}  // namespace
}  // namespace brq
