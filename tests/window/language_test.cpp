#include "platform/colours.h"
#include "sub/language.h"
#include "window/window_fixture.h"

namespace brq::test {
namespace {

class LanguageTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window->PlaceLanguagePanel(300, 300);
    LanguageName.fill(QString());
  }
  QString Path() { return QStringLiteral("W:\\WINVENK\\SYSTEM\\LANGUAGE.DAT"); }
  // Rows coloured as defined (name light yellow, code &HEBEDCD with dark text).
  QList<int> DefinedRows() {
    QList<int> rows;
    for (int r = 0; r < LanguageRows; ++r) {
      const bool name = BackColourOf(window->LblLand[r]) == colour::LightYellow;
      const bool code = BackColourOf(window->LblSkod[r]) == colour::LanguageCode;
      EXPECT_EQ(name, code) << r;
      if (name) {
        rows << r;
      } else {
        EXPECT_EQ(BackColourOf(window->LblLand[r]), colour::LightGrey) << r;
      }
    }
    return rows;
  }
};

TEST_F(LanguageTest, FilesOfLanguages) {
  const QStringList ten = {"svenska", "engelska", "tyska", "franska", "spanska",
                           "finska", "norska", "danska", "italienska", "polska"};
  const struct {
    const char* what;
    std::optional<QStringList> file;  // nothing: no file
    qint16 result, last;
    QList<int> defined;
    QStringList names;       // LblLand captions of the rows read
    QStringList compact;     // LanguageName of the rows read
    QStringList boxes;
  } cases[] = {
      {"three", QStringList{"Svenska", "Engelska", "tyska"}, 0, 2, {0, 1, 2},
       {"SVENSKA", "ENGELSKA", "TYSKA"}, {"SVENSKA", "ENGELSKA", "TYSKA"}, {}},
      {"empty file: row 0 coloured with no name", QStringList{}, 0, 0, {0}, {}, {}, {}},
      {"two words and lower-case letters of cp1252", QStringList{QStringLiteral("åländsk svenska"), QStringLiteral("öl språk")},
       0, 1, {0, 1}, {QStringLiteral("ÅLÄNDSK SVENSKA"), QStringLiteral("ÖL SPRÅK")},
       {QStringLiteral("ÅLÄNDSKSVENSKA"), QStringLiteral("ÖLSPRÅK")}, {}},
      {"a blank line keeps its code", QStringList{"svenska", "", "tyska"}, 0, 2, {0, 1, 2},
       {"SVENSKA", "", "TYSKA"}, {"SVENSKA", "", "TYSKA"}, {}},
      {"ten fill every row", ten, 0, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, {}, {}},
      {"over-long: the first ten count", ten + QStringList{"kinesiska", "japanska"}, 0, 9,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, {}, {}},
      {"missing", std::nullopt, 1, 0, {}, {}, {},
       {QStringLiteral("Filen 'W:\\WINVENK\\SYSTEM\\LANGUAGE.DAT' finns EJ skapad!")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(Real(Path()));
    if (c.file) WriteLines(Path(), *c.file);
    seams->boxes.seen.clear();
    LastLanguage = 7;
    LastLanguageText = QStringLiteral("x");
    qint16 result = 9;
    LoadLanguages(result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(LastLanguage, c.last);
    EXPECT_EQ(DefinedRows(), c.defined);
    EXPECT_EQ(BoxTexts(), c.boxes);
    if (c.result == 0) {
      EXPECT_EQ(LastLanguageText, QString::number(c.last));
    }
    for (int r = 0; r < c.names.size(); ++r) {
      EXPECT_EQ(window->LblLand[r]->text(), c.names[r]);
      EXPECT_EQ(window->LblSkod[r]->text(), QString::number(r));
      EXPECT_EQ(LanguageName[r], c.compact[r]);
    }
    if (c.file && c.file->size() >= 10) {
      EXPECT_EQ(window->LblLand[9]->text(), QStringLiteral("POLSKA"));
      EXPECT_EQ(LanguageName[9], QStringLiteral("POLSKA"));
    }
    EXPECT_FALSE(TextIsOpen(1));
  }
}

TEST_F(LanguageTest, CodeCellsAndHighlight) {
  WriteLines(Path(), {"a", "b", "c", "d", "e", "f"});
  qint16 result = 0;
  LoadLanguages(result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(ForeColourOf(window->LblSkod[5]), colour::LanguageCodeText);
  HighlightLanguage(4);
  EXPECT_EQ(DefinedRows(), QList<int>{4});
  ShowLanguages();
  EXPECT_EQ(DefinedRows(), (QList<int>{0, 1, 2, 3, 4, 5}));
  ClearLanguageList();
  EXPECT_EQ(DefinedRows(), QList<int>{});
}

TEST_F(LanguageTest, TheTopMenuPaintsItsCodeCellsGrey) {
  SetProgramNameFrom(QStringLiteral("/x/HUVMENYN.EXE"));
  InitGlobals();
  WorkDrive = QStringLiteral("W:");
  WriteLines(Path(), {"svenska"});
  qint16 result = 0;
  LoadLanguages(result);
  EXPECT_EQ(CodeCellColour, colour::LanguageCodeMenu);
  EXPECT_EQ(BackColourOf(window->LblSkod[0]), colour::LanguageCodeMenu);
}

TEST_F(LanguageTest, AWindowWithoutAPanelStillGetsTheList) {
  TestWindow bare;  // the newest window is the program's main window
  WriteLines(Path(), {"svenska", "norska"});
  qint16 result = 0;
  LoadLanguages(result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(LastLanguage, 1);
  EXPECT_EQ(LanguageName[1], QStringLiteral("NORSKA"));
}

}  // namespace
}  // namespace brq::test
