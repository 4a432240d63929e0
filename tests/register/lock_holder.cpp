// A register program run as a second process for the lock tests: it starts
// the window of the program named by its argument on the demo tree of
// VENK_DRIVES and works it by the commands on its standard input, one a line,
// answering each with one line:
//   open LANGUAGE CODE   types the language and the code  -> "opened MODE"
//   tick N               N ticks of the edit time-out      -> "ticked MODE LEFT"
//   abort                clicks "&AvBryt"                  -> "aborted MODE"
//   quit                                                   -> ends
// MODE is the window's RecordMode, LEFT what LblTiden shows. Its boxes are
// answered by their last button.
#include <QApplication>
#include <QTest>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/testdoubles.h"
#include "tests/register/register_support.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) return 2;
  brq::TestSeams seams;
  const QString program = QString::fromLatin1(argv[1]);
  brq::test::PrepareProgramStart(program, QStringLiteral("BJÖR"));
  bool started = false;
  auto window = brq::test::StartRegisterWindow(program, started);
  if (!started) return 1;
  std::cout << "ready" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) continue;
    const QString command = words.at(0);
    if (command == QLatin1String("open") && words.size() == 3) {
      if (window->TxtSkod) brq::test::TypeIntoFocus(words.at(1));
      brq::test::TypeIntoFocus(words.at(2));
      std::cout << "opened " << window->RecordMode << std::endl;
    } else if (command == QLatin1String("tick") && words.size() == 2) {
      for (int i = words.at(1).toInt(); i > 0; --i) window->TidVisa_Timer();
      std::cout << "ticked " << window->RecordMode << " " << window->LblTiden->text().toStdString() << std::endl;
    } else if (command == QLatin1String("abort")) {
      QTest::mouseClick(window->CmdBryt, Qt::LeftButton);
      std::cout << "aborted " << window->RecordMode << std::endl;
    } else if (command == QLatin1String("quit")) {
      break;
    } else {
      std::cout << "unknown" << std::endl;
    }
  }
  return 0;
}
