// Buttons are drawn flat in the design's back colours, whatever the window
// toolkit's style would do with them: the face is the colour itself (enabled
// &HE0E0E0, disabled &H959595 ...), the focus frame shows whenever the button
// has the focus, however it came there, the mnemonic is underlined and a
// pressed button looks pressed.
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "platform/colours.h"
#include "template/fieldcheck.h"
#include "template/layout.h"
#include "tests/support/hangbound.h"
#include "window/window_fixture.h"

namespace brq::test {
namespace {

class ButtonsTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    CmdKlar = MakeFramedButton(window.get(), "CmdKlar", QStringLiteral("&OK"), 600, 600, colour::Teal, "FraKlar");
    CmdBryt = MakeFramedButton(window.get(), "CmdBryt", QStringLiteral("OK"), 600, 1200, colour::Teal, "FraBryt");
    EnableButton(CmdBryt, colour::PanelGrey);
    CmdKlar->show();
    CmdBryt->show();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangBoundMs));
  }
  QPushButton* CmdKlar = nullptr;
  QPushButton* CmdBryt = nullptr;
};

QImage Face(QPushButton* b) { return b->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Pixels of the column `x` from row `top` to the row `bottom` from below.
QList<QColor> Column(const QImage& image, int x, int top, int bottom) {
  QList<QColor> pixels;
  for (int y = top; y < image.height() - bottom; ++y) pixels.append(image.pixelColor(x, y));
  return pixels;
}

// How many pixels of the image have the colour.
qsizetype Count(const QImage& image, const QColor& colour) {
  qsizetype n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
  return n;
}

TEST_F(ButtonsTest, TheFaceIsTheDesignsColourWithTheFocusFrameWhenFocused) {
  const struct {
    const char* what;
    std::uint32_t colour;
    bool enabled;
    bool focused;
  } cases[] = {
      {"enabled", colour::PanelGrey, true, false},
      {"enabled, with the focus", colour::PanelGrey, true, true},
      {"disabled", colour::Grey, false, false},
      {"a program button", colour::ButtonBlue, true, false},
      {"an exit button with the focus", colour::LightYellow, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.enabled)
      EnableButton(CmdKlar, c.colour);
    else
      DisableButton(CmdKlar);
    // The focus by the program, not by Tab: the toolkit's style would show
    // its focus frame only after a key moved the focus.
    (c.focused ? CmdKlar : CmdBryt)->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(CmdKlar->hasFocus(), c.focused);
    const QImage face = Face(CmdKlar);
    const QColor design = VbColour(c.colour);
    // Inside the one-pixel frame, top to bottom and all around, the design's colour.
    for (int x : {1, 2, face.width() - 3, face.width() - 2}) {
      for (const QColor& p : Column(face, x, 1, 1)) ASSERT_EQ(p, design) << "column " << x;
    }
    for (int y : {1, 2, face.height() - 3, face.height() - 2}) {
      for (int x = 1; x < face.width() - 1; ++x) ASSERT_EQ(face.pixelColor(x, y), design) << x << "," << y;
    }
    EXPECT_GT(Count(face, design), face.width() * face.height() / 2) << "the face is the design's colour";
    EXPECT_NE(face.pixelColor(0, face.height() / 2), design) << "the frame";
    // The focus frame: a dotted rectangle three pixels in.
    const QList<QColor> focusColumn = Column(face, 3, 3, 3);
    const qsizetype dark = std::count(focusColumn.begin(), focusColumn.end(), QColor(Qt::black));
    if (c.focused) {
      EXPECT_GE(dark, focusColumn.size() / 2 - 1);
      EXPECT_EQ(face.pixelColor(3, 3), QColor(Qt::black));
      EXPECT_EQ(face.pixelColor(face.width() - 4, face.height() - 4), QColor(Qt::black));
    } else {
      EXPECT_EQ(dark, 0);
      for (const QColor& p : focusColumn) EXPECT_EQ(p, design);
    }
  }
}

TEST_F(ButtonsTest, TheMnemonicIsUnderlinedAndAPressedButtonLooksPressed) {
  EnableButton(CmdKlar, colour::PanelGrey);
  window->CmdExit->setFocus(Qt::OtherFocusReason);
  ASSERT_FALSE(CmdKlar->hasFocus() || CmdBryt->hasFocus());
  // "&OK" and "OK" differ only by the underline under O, below the caption's middle.
  const QImage released = Face(CmdKlar);
  const QImage plain = Face(CmdBryt);
  int firstDifferentRow = -1;
  for (int y = 0; y < released.height() && firstDifferentRow < 0; ++y) {
    for (int x = 0; x < released.width(); ++x) {
      if (released.pixelColor(x, y) != plain.pixelColor(x, y)) {
        firstDifferentRow = y;
        break;
      }
    }
  }
  EXPECT_GT(firstDifferentRow, released.height() / 2) << "the underline";
  QTest::mousePress(CmdKlar, Qt::LeftButton);
  ASSERT_TRUE(CmdKlar->isDown());
  const QImage pressed = Face(CmdKlar);
  QTest::mouseRelease(CmdKlar, Qt::LeftButton);
  const QColor back = pressed.pixelColor(1, 1);
  EXPECT_LT(qGray(back.rgb()), qGray(VbColour(colour::PanelGrey).rgb())) << "a shade darker";
  EXPECT_GT(Count(pressed, back), pressed.width() * pressed.height() / 2) << "still flat";
  EXPECT_NE(pressed, released);
}

}  // namespace
}  // namespace brq::test
