// The package-type register BRQS0200 from its start to a record written,
// changed and deleted, as a user works it (also on a full disk); and the
// start refused to a user without rights.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QInputMethodEvent>
#include <QImage>
#include <filesystem>
#include <functional>

#include "platform/colours.h"
#include "tests/register/register_fixture.h"
#include "tests/support/mnemonic.h"
#include "tests/support/smalldisk.h"

namespace brq::test {
namespace {

using RegisterWindowTest = RegisterFixture;

TEST_F(RegisterWindowTest, NewPackageTypeIsWrittenChangedKeptOnNejAndDeletedOnJa) {
  ASSERT_TRUE(Start(QStringLiteral("BRQS0200")));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("BRQS0200 · BJÖR · 2022-10-16"));
  EXPECT_EQ(window->LblXfile->text(), QStringLiteral("D:\\BRQDAT \\BRQ\\BRQ-DATA.BTR"));
  EXPECT_EQ(window->BrqData->text(), QStringLiteral("PT"));

  // The language step: six languages, codes 0 to 5.
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSkod"));
  EXPECT_EQ(Status(), QStringLiteral("Ange SPRÅK-kod [0] - [5] enligt SPRÅK-rutan!"));
  TypeIntoFocus(QStringLiteral("0"));

  // The code list of language 0, title record first.
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(Status(), QStringLiteral("Välj PAKETTYPER med [UPP]/[NER] och [ENTER] accepterar!"));
  EXPECT_EQ(ListItems(), (QStringList{QStringLiteral("0 PAKETTYPER          "), QStringLiteral("1 HELPAKET            "),
                                      QStringLiteral("2 HALVPAKET           "), QStringLiteral("3 KVARTSPAKET         ")}));
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("4"));

  // A new code typed into the list: NYSKAPA, the text first.
  TypeIntoFocus(QStringLiteral("5"));
  EXPECT_EQ(window->LblTyp->text(), QStringLiteral("NYSKAPA"));
  EXPECT_EQ(window->RecordMode, 1);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtText"));
  EXPECT_EQ(Status(), QStringLiteral("Ange TEXT eller [ENTER] för '5' gällande PAKET-typen!"));
  EXPECT_FALSE(window->CmdExit->isEnabled());
  EXPECT_FALSE(window->CmdBort->isEnabled());
  TypeIntoFocus(QStringLiteral("träpall"));
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->TxtText->text(), QStringLiteral("TRÄPALL             "));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtAkod"));
  EXPECT_EQ(Status(), QStringLiteral("Ange ANTAL som DEL av VIRKES-paketet!"));
  TypeIntoFocus(QStringLiteral("2"));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(Status(), QStringLiteral("Tryck [OK] för NYSKAPA aktuell BRQ-post!"));
  Click(window->CmdKlar);

  EXPECT_EQ(ExportedRecords().value(QStringLiteral("PT05")),
            RegisterRecordText(QStringLiteral("PT05"), QString(), QStringLiteral("TRÄPALL"), QStringLiteral("2"),
                               QStringLiteral("BJÖR"), kToday));
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(ListItems().size(), 5);
  EXPECT_EQ(ListItems().last(), QStringLiteral("5 TRÄPALL             "));
  EXPECT_TRUE(seams->boxes.seen.empty());

  // Opened again from the list (Down to the item, Enter): EDITERA, locked.
  seams->clock.Set(QDateTime(QDate(2022, 10, 18), QTime(8, 0, 0)));
  for (int i = 0; i < 5; ++i) PressIntoFocus(Qt::Key_Down);
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->LblTyp->text(), QStringLiteral("EDITERA"));
  EXPECT_EQ(window->LblDatum->text(), kToday);
  EXPECT_EQ(window->CboData->currentText(), QStringLiteral("5 TRÄPALL             "));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("PT05")), 84);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtText"));
  TypeIntoFocus(QStringLiteral("Pall"));
  PressIntoFocus(Qt::Key_Return);
  PressIntoFocus(Qt::Key_Return);  // the pieces field left empty keeps its code
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(Status(), QStringLiteral("Tryck [OK] för UPPDATERA aktuell BRQ-post!"));
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("PT05")),
            RegisterRecordText(QStringLiteral("PT05"), QString(), QStringLiteral("PALL"), QStringLiteral("2"),
                               QStringLiteral("BJÖR"), QStringLiteral("20221018")));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("PT05")), 0);

  // "&TaBort" answered Nej: kept, still open and locked, focus on "&OK".
  TypeIntoFocus(QStringLiteral("5"));
  ASSERT_EQ(window->RecordMode, 2);
  seams->boxes.Then(QStringLiteral("CmdNej"));
  Click(window->CmdBort);
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen.at(0).box, QStringLiteral("QTFORM"));
  EXPECT_EQ(seams->boxes.seen.at(0).text, QStringLiteral("Skall DATA-posten '5' tas BORT från BARQVIST-registret?"));
  EXPECT_TRUE(ExportedRecords().contains(QStringLiteral("PT05")));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(window->RecordMode, 2);
  EXPECT_TRUE(window->CmdBort->isEnabled());
  EXPECT_EQ(window->LblTyp->text(), QStringLiteral("EDITERA"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("PT05")), 84);

  // "&TaBort" answered Ja: gone, back in the list.
  seams->boxes.Then(QStringLiteral("CmdJa"));
  Click(window->CmdBort);
  EXPECT_FALSE(ExportedRecords().contains(QStringLiteral("PT05")));
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(ListItems().size(), 4);
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("PT03")), 0);
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(RegisterWindowTest, FieldsButtonsAndTypeLabelTakeTheColoursAndHintsOfEachState) {
  ASSERT_TRUE(Start(QStringLiteral("BRQS0200")));
  struct Expected {
    const char* control;
    std::uint32_t colour;
    bool enabled;
  };
  const auto check = [&](const char* state, std::initializer_list<Expected> expected) {
    SCOPED_TRACE(state);
    for (const Expected& e : expected) {
      auto* w = window->findChild<QWidget*>(QLatin1String(e.control));
      ASSERT_NE(w, nullptr) << e.control;
      EXPECT_EQ(BackColourOf(w), e.colour) << e.control;
      EXPECT_EQ(w->isEnabled(), e.enabled) << e.control;
    }
  };
  constexpr std::uint32_t kYellow = 0xFFFF, kWhite = 0xFFFFFF, kOff = 0xD3D3D3, kLocked = 0xC0FFFF, kGrey = 0x959595;
  check("language", {{"TxtSkod", kYellow, true}, {"CboData", kOff, false}, {"TxtData", kOff, false},
                     {"TxtText", kOff, false}, {"TxtAkod", kOff, false}, {"CmdExit", 0xC0FFFF, true},
                     {"CmdBort", kGrey, false}, {"CmdBryt", kGrey, false}, {"CmdKlar", kGrey, false},
                     {"LblTyp", kOff, true}});
  TypeIntoFocus(QStringLiteral("0"));
  check("list", {{"TxtSkod", kWhite, true}, {"CboData", kYellow, true}, {"TxtData", kWhite, true},
                 {"CmdBryt", 0xC0C0FF, true}, {"CmdBort", kGrey, false}, {"CmdKlar", kGrey, false}});
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("4"));
  // Tabbing through the list state: the code field's and the menu button's hints.
  PressIntoFocus(Qt::Key_Tab);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtData"));
  EXPECT_EQ(Status(), QStringLiteral("Ange KOD för NYSKAPA eller ÄNDRA avsedd DATABAS-post!"));
  check("code field", {{"CboData", kWhite, true}, {"TxtData", kYellow, true}});
  PressIntoFocus(Qt::Key_Tab);
  PressIntoFocus(Qt::Key_Tab);
  EXPECT_EQ(FocusName(), QStringLiteral("CmdExit"));
  EXPECT_EQ(Status(), QStringLiteral("Tryck [MENYN] för ANROP av BRQ-menyn!"));
  check("menu button", {{"TxtData", kWhite, true}});
  Click(window->CmdBryt);
  TypeIntoFocus(QStringLiteral("0"));
  ASSERT_EQ(FocusName(), QStringLiteral("CboData"));

  TypeIntoFocus(QStringLiteral("1"));
  check("existing record", {{"TxtSkod", kLocked, false}, {"CboData", kLocked, false}, {"TxtData", kLocked, false},
                            {"TxtText", kYellow, true}, {"TxtAkod", kOff, false}, {"CmdExit", kGrey, false},
                            {"CmdBort", 0x8080FF, true}, {"CmdBryt", 0xC0C0FF, true}, {"CmdKlar", 0xC0FFC0, true},
                            {"LblTyp", 0x8000, true}});
  EXPECT_EQ(window->LblTyp->text(), QStringLiteral("EDITERA"));
  PressIntoFocus(Qt::Key_Return);
  check("pieces field", {{"TxtText", kWhite, true}, {"TxtAkod", kYellow, true}});
  // The buttons' hints, tabbing on.
  const std::pair<const char*, const char16_t*> hints[] = {
      {"CmdKlar", u"Tryck [OK] för UPPDATERA aktuell BRQ-post!"},
      {"CmdBort", u"Tryck [TABORT] för BORTTAG aktuell BRQ-post!"},
      {"CmdBryt", u"Tryck [AVBRYT] för AVSLUTA pågående BRQ-funktion!"}};
  for (const auto& [button, hint] : hints) {
    PressIntoFocus(Qt::Key_Tab);
    EXPECT_EQ(FocusName(), QLatin1String(button));
    EXPECT_EQ(Status(), QString::fromUtf16(hint));
  }
  check("buttons passed", {{"TxtAkod", kWhite, true}});
  EXPECT_EQ(window->TxtAkod->text(), QStringLiteral("1"));

  Click(window->CmdBryt);
  check("list again", {{"CboData", kYellow, true}, {"TxtText", kOff, false}, {"TxtAkod", kOff, false},
                       {"CmdExit", 0xC0FFFF, true}, {"CmdBort", kGrey, false}, {"CmdKlar", kGrey, false},
                       {"LblTyp", kOff, true}});
  EXPECT_EQ(window->LblTyp->text(), QString());
  EXPECT_EQ(window->LblDatum->text(), QString());

  TypeIntoFocus(QStringLiteral("7"));
  check("new record", {{"CboData", kLocked, false}, {"TxtText", kYellow, true}, {"CmdBort", kGrey, false},
                       {"CmdBryt", 0xC0C0FF, true}, {"CmdKlar", kGrey, false}, {"LblTyp", 0xC0, true}});
  EXPECT_EQ(window->LblTyp->text(), QStringLiteral("NYSKAPA"));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(RegisterWindowTest, UserWithoutRightsIsRefusedAndTheProgramLeavesForTheMenu) {
  ASSERT_TRUE(InstallMenu());
  PrepareProgramStart(QStringLiteral("BRQS0200"), QStringLiteral("GÄST"));
  window = std::make_unique<RegisterWindow>(*FindRegisterProgram(QStringLiteral("BRQS0200")));
  seams->boxes.Then(QStringLiteral("CmdExit"));
  EXPECT_THROW(window->Load(), ProgramEnded);
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(0).kind, KindWarning);
  EXPECT_EQ(seams->boxes.seen.at(0).text,
            QStringLiteral("Angivet SIGNATUR-id 'GÄST' tillåts EJ anropa BRQS0200-programmet!\r\n\r\n"
                           "Kräver FUNKTIONS-kod 'A' tilldelad!\r\n\r\nÄndra SIGNATUREN via ZUV-menyn!"));
  ASSERT_EQ(seams->launcher.starts.size(), 1u);
  EXPECT_TRUE(seams->launcher.starts.at(0).program.endsWith(QStringLiteral("/P/VENKPRG/BRQ/BRQMENYN.EXE")))
      << seams->launcher.starts.at(0).program.toStdString();
}

TEST_F(RegisterWindowTest, LanguageAndCodeFieldsRefuseWhatTheyCannotTake) {
  ASSERT_TRUE(Start(QStringLiteral("BRQS0200")));
  // A letter: the validator's warning, the field emptied, the focus kept.
  seams->boxes.Then(QStringLiteral("OK"));
  TypeIntoFocus(QStringLiteral("x"));
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen.at(0).title, QStringLiteral("Felmeddelande"));
  EXPECT_EQ(window->TxtSkod->text(), QString());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSkod"));
  // Above the last language: refused the same way.
  seams->boxes.Then(QStringLiteral("OK"));
  TypeIntoFocus(QStringLiteral("7"));
  ASSERT_EQ(seams->boxes.seen.size(), 2u);
  EXPECT_EQ(window->TxtSkod->text(), QString());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSkod"));
  // Enter in the empty field chooses language 0.
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->TxtSkod->text(), QStringLiteral("0"));
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  // A letter typed into the list is refused like one typed into the code field.
  seams->boxes.Then(QStringLiteral("OK"));
  TypeIntoFocus(QStringLiteral("q"));
  EXPECT_EQ(seams->boxes.seen.size(), 3u);
  EXPECT_EQ(window->RecordMode, 0);
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  // The warning names the character typed, also one of the code page's own.
  seams->boxes.Then(QStringLiteral("OK"));
  TypeIntoFocus(QStringLiteral("€"));
  ASSERT_EQ(seams->boxes.seen.size(), 4u);
  EXPECT_EQ(seams->boxes.seen.at(3).text,
            QStringLiteral("Angivet TECKEN-värde [ € ] är EJ tillåtet!\r\n\r\nEndast NUMERISK tillåts!"));
  EXPECT_EQ(window->RecordMode, 0);
  // A language without codes: an empty list, the focus in the code field.
  EXPECT_EQ(window->CboData->currentText(), QString());
  Click(window->CmdBryt);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSkod"));
  TypeIntoFocus(QStringLiteral("3"));
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("0"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtData"));
  // A new code typed into the code field; "&AvBryt" leads back to the language step.
  TypeIntoFocus(QStringLiteral("4"));
  EXPECT_EQ(window->RecordMode, 1);
  Click(window->CmdBryt);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSkod"));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(RegisterWindowTest, PastedTextARecordCannotHoldIsRefusedAndTheRecordHoldsWhatTheFieldShows) {
  ASSERT_TRUE(Start(QStringLiteral("BRQS0300")));
  TypeIntoFocus(QStringLiteral("2"));  // a language without codes yet
  TypeIntoFocus(QStringLiteral("7"));
  ASSERT_EQ(window->RecordMode, 1);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtText"));

  // Pasted with Ctrl+V, and given by an input method: refused with the
  // character message, the field as it was.
  QApplication::clipboard()->setText(QStringLiteral("\u03A9mega \u0142\u00F3d\u017A"));
  seams->boxes.Then(QStringLiteral("OK"));
  QTest::keyClick(window->TxtText, Qt::Key_V, Qt::ControlModifier);
  QApplication::processEvents();
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(0).title, QStringLiteral("Felmeddelande"));
  EXPECT_EQ(seams->boxes.seen.at(0).text, QStringLiteral("Angivet TECKEN-värde [ \u03A9 ] är EJ tillåtet!"));
  EXPECT_EQ(window->TxtText->text(), QString());
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("\u0142\u00F3d\u017A"));
  seams->boxes.Then(QStringLiteral("OK"));
  QApplication::sendEvent(window->TxtText, &commit);
  QApplication::processEvents();
  ASSERT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(1).text, QStringLiteral("Angivet TECKEN-värde [ \u0142 ] är EJ tillåtet!"));
  EXPECT_EQ(window->TxtText->text(), QString());
  ASSERT_TRUE(Activate(window.get()));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtText"));

  // What the code page holds is pasted, and the record holds what the field shows.
  QApplication::clipboard()->setText(QStringLiteral("\u00F6mega l\u00F3dz"));
  QTest::keyClick(window->TxtText, Qt::Key_V, Qt::ControlModifier);
  PressIntoFocus(Qt::Key_Return);
  const QString shown = window->TxtText->text();
  EXPECT_EQ(shown.trimmed(), QStringLiteral("\u00D6MEGA L\u00D3DZ"));
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("PE27")),
            RegisterRecordText(QStringLiteral("PE27"), QString(), shown, QString(), QStringLiteral("BJÖR"), kToday));
  EXPECT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(RegisterWindowTest, EscapeOnTheOpenListOnlyClosesItAndAltWithADisabledButtonTypesNothing) {
  ASSERT_TRUE(InstallMenu());
  ASSERT_TRUE(Start(QStringLiteral("BRQS0200")));
  // Alt+O while "&OK" is off, in the language field and in the list.
  ASSERT_FALSE(window->CmdKlar->isEnabled());
  EXPECT_EQ(PressMnemonic(window->TxtSkod, Qt::Key_O, window->CmdKlar), Mnemonic::PressedNothing);
  EXPECT_EQ(window->TxtSkod->text(), QString());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSkod"));
  TypeIntoFocus(QStringLiteral("0"));
  ASSERT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(PressMnemonic(window->CboData, Qt::Key_O, window->CmdKlar), Mnemonic::PressedNothing);
  QApplication::processEvents();
  EXPECT_EQ(window->CboData->currentText(), QString());
  EXPECT_EQ(window->RecordMode, 0);
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();

  // The drop-down opened with Alt+Down, then Escape as the window system brings it.
  const int items = window->CboData->count();
  QTest::keyClick(window->CboData, Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);
  EXPECT_NO_THROW(QTest::keyClick(window->windowHandle(), Qt::Key_Escape));
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(seams->launcher.starts.empty()) << "the menu was started";
  EXPECT_TRUE(window->CmdExit->isEnabled());
  ASSERT_TRUE(Activate(window.get()));
  QApplication::processEvents();  // the closed drop-down's activation events
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(window->CboData->count(), items);
  EXPECT_EQ(window->RecordMode, 0);
  // The list goes on as before.
  TypeIntoFocus(QStringLiteral("1"));
  EXPECT_EQ(window->RecordMode, 2);
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

TEST_F(RegisterWindowTest, ATapOnOkFromTheTextFieldWritesTheRecordAtOnce) {
  ASSERT_TRUE(Start(QStringLiteral("BRQS0200")));
  TypeIntoFocus(QStringLiteral("0"));
  const QString before = ExportedRecords().value(QStringLiteral("PT01"));
  ASSERT_FALSE(before.isEmpty());
  TypeIntoFocus(QStringLiteral("1"));
  ASSERT_EQ(window->RecordMode, 2);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtText"));
  ASSERT_TRUE(window->CmdKlar->isEnabled());
  TypeIntoFocus(QStringLiteral("pall"));
  // "&OK" does not have the focus: the field is left, "&OK" gets its
  // GotFocus and then its click, from one tap.
  TapAt(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("PT01")),
            RegisterRecordText(QStringLiteral("PT01"), QString(), QStringLiteral("PALL"), before.mid(36, 1),
                               QStringLiteral("BJÖR"), kToday));
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

// The data drive on a small disk of its own (its files without lock files,
// as a copied installation has them) that fills up while a record is open:
// the record opened, changed and "&OK" reports the full disk with the
// system's message, writes nothing, and the program goes on; once there is
// room the change typed again is written.
TEST_F(RegisterWindowTest, AFullDiskIsReportedAndTheChangeIsWrittenOnceThereIsRoom) {
  SmallDisk disk(SmallDisk::Kind::Tmpfs, 3);
  if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
  namespace fs = std::filesystem;
  const fs::path data = fs::path(tree.path().toStdString()) / "D";
  fs::copy(data, disk.Path() + "/D", fs::copy_options::recursive);
  fs::remove_all(data);
  fs::create_directory_symlink(disk.Path() + "/D", data);
  for (const auto& entry : fs::recursive_directory_iterator(disk.Path() + "/D"))
    if (entry.path().extension() == ".lck") fs::remove(entry.path());

  ASSERT_TRUE(Start(QStringLiteral("BRQS0200")));
  TypeIntoFocus(QStringLiteral("0"));
  const QString before = ExportedRecords().value(QStringLiteral("PT01"));
  ASSERT_TRUE(disk.Fill());
  auto change = [&] {
    TypeIntoFocus(QStringLiteral("1"));
    ASSERT_EQ(window->RecordMode, 2);
    TypeIntoFocus(QStringLiteral("pall"));
    PressIntoFocus(Qt::Key_Return);
    PressIntoFocus(Qt::Key_Return);
    ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
    Click(window->CmdKlar);
  };
  change();
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen[0].text.startsWith(QStringLiteral(
      "Nyckel 'PT01' kan EJ utföra ÅTERSKRIV p.g.a UTRYMME saknas!\r\n\r\nDatabas D:\\BRQDAT \\BRQ\\BRQ-DATA.BTR")))
      << BoxLog();
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("PT01")), before);
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));  // as after any write that failed

  disk.Free();
  change();
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("PT01")),
            RegisterRecordText(QStringLiteral("PT01"), QString(), QStringLiteral("PALL"), before.mid(36, 1),
                               QStringLiteral("BJÖR"), kToday));
  EXPECT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  Stop();  // the files closed before their disk goes
}

TEST_F(RegisterWindowTest, PiecesCodeOtherThanOneTwoOrFourIsRefusedUntilOneIsGiven) {
  ASSERT_TRUE(Start(QStringLiteral("BRQS0200")));
  TypeIntoFocus(QStringLiteral("0"));
  TypeIntoFocus(QStringLiteral("6"));
  TypeIntoFocus(QStringLiteral("bunt"));
  PressIntoFocus(Qt::Key_Return);
  seams->boxes.Then(QStringLiteral("CmdExit"));
  TypeIntoFocus(QStringLiteral("3"));
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen.at(0).kind, KindWarning);
  EXPECT_EQ(seams->boxes.seen.at(0).text,
            QStringLiteral("Angivet KOD-värde [ 3 ] är EJ tillåtet!\r\n\r\nEndast [1] [2] [4] tillåts!"));
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtAkod"));
  EXPECT_EQ(window->TxtAkod->text(), QString());
  EXPECT_EQ(Status(), QStringLiteral("Ange ANTAL som DEL av VIRKES-paketet!"));
  TypeIntoFocus(QStringLiteral("4"));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("PT06")),
            RegisterRecordText(QStringLiteral("PT06"), QString(), QStringLiteral("BUNT"), QStringLiteral("4"),
                               QStringLiteral("BJÖR"), kToday));

  // The existing title record: the text left empty keeps its text, and the
  // pieces field passed over becomes "0".
  TypeIntoFocus(QStringLiteral("0"));
  ASSERT_EQ(window->RecordMode, 2);
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(window->TxtText->text(), QStringLiteral("PAKETTYPER          "));
  EXPECT_EQ(window->TxtAkod->text(), QStringLiteral("0"));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("PT00")),
            RegisterRecordText(QStringLiteral("PT00"), QString(), QStringLiteral("PAKETTYPER"), QStringLiteral("0"),
                               QStringLiteral("BJÖR"), kToday));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(RegisterWindowTest, MenuButtonIsOffWhileARecordIsOpenAndOkByItsMnemonicLeavesTheFieldFirst) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0500"), QStringLiteral("BJÖR")));
  TypeIntoFocus(QStringLiteral("0"));
  EXPECT_TRUE(window->CmdExit->isEnabled());
  TypeIntoFocus(QStringLiteral("1"));
  ASSERT_EQ(window->RecordMode, 2);
  EXPECT_FALSE(window->CmdExit->isEnabled());
  PressIntoFocus(Qt::Key_Escape);  // the cancel button is off: nothing happens
  EXPECT_EQ(window->RecordMode, 2);
  EXPECT_TRUE(seams->launcher.starts.empty());
  // Typed in lower case and confirmed by the button's mnemonic Alt+O from
  // within the field: the field is left first.
  TypeIntoFocus(QStringLiteral("fritt kaj"));
  EXPECT_EQ(PressMnemonic(QApplication::focusWidget(), Qt::Key_O, window->CmdKlar), Mnemonic::Clicked);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("LV01")),
            RegisterRecordText(QStringLiteral("LV01"), QString(), QStringLiteral("FRITT KAJ"), QString(),
                               QStringLiteral("BJÖR"), kToday));
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_TRUE(window->CmdExit->isEnabled());
}

TEST_F(RegisterWindowTest, MenuButtonClosesTheFilesAndStartsTheMenu) {
  ASSERT_TRUE(InstallMenu());
  const struct {
    const char* how;
    std::function<void(RegisterWindow*)> press;
  } cases[] = {
      {"clicked", [](RegisterWindow* w) { QTest::mouseClick(w->CmdExit, Qt::LeftButton); }},
      {"Escape, the window's cancel key", [](RegisterWindow*) { PressIntoFocus(Qt::Key_Escape); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    seams->launcher.starts.clear();
    ASSERT_TRUE(Start(QStringLiteral("BRQS0200")));
    TypeIntoFocus(QStringLiteral("0"));
    ASSERT_EQ(FocusName(), QStringLiteral("CboData"));
    EXPECT_THROW(c.press(window.get()), ProgramEnded);
    ASSERT_EQ(seams->launcher.starts.size(), 1u);
    EXPECT_TRUE(seams->launcher.starts.at(0).program.endsWith(QStringLiteral("/P/VENKPRG/BRQ/BRQMENYN.EXE")));
    EXPECT_FALSE(ChannelTable[1].IsOpen);
    EXPECT_FALSE(ChannelTable[2].IsOpen);
    // The menu is handed the link record: return kind H, this program as the caller.
    const QByteArray link = [] {
      QFile f(RealPathOf(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT")));
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_TRUE(link.contains("BRQS0200")) << link.constData();
  }
}

TEST_F(RegisterWindowTest, HelpLabelIsHiddenForAUserWhoTurnedHelpOff) {
  PrepareProgramStart(QStringLiteral("BRQS0300"), QStringLiteral("BJÖR"), QStringLiteral("N"));
  bool started = false;
  window = StartRegisterWindow(QStringLiteral("BRQS0300"), started);
  ASSERT_TRUE(started);
  EXPECT_TRUE(window->HlpText1->isHidden());
  ASSERT_TRUE(Start(QStringLiteral("BRQS0300")));
  EXPECT_FALSE(window->HlpText1->isHidden());
}

TEST_F(RegisterWindowTest, ScreenshotToolSavesTheWindowOfTheRealProgramOnceItHasStarted) {
  const QString out = tree.filePath(QStringLiteral("shot.png"));
  ASSERT_EQ(RunTool(QStringLiteral("screenshot"), {tree.path(), QStringLiteral("BRQV0300"), out}), 0);
  const QImage image(out);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), TwipsToPixels(7350));
  EXPECT_EQ(image.height(), TwipsToPixels(7185));
  // The program ran for real: it read and deleted the link record.
  EXPECT_FALSE(QFile::exists(RealPathOf(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT"))));
}

}  // namespace
}  // namespace brq::test
