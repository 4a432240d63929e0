// TESTPROG: runs the shared start-up on a real installation tree and prints
// the run-time state it reached, one "name=value" a line, then ends through
// the runtime. Boxes are answered by their close button and printed, so that
// it never waits for a person.
#include <QApplication>
#include <QTextStream>

#include "platform/seams.h"
#include "sub/runtime.h"
#include "template/masterwindow.h"
#include "template/programapp.h"

namespace {

QTextStream& Out() {
  static QTextStream out(stdout);
  return out;
}

class PrintingAnswerer : public brq::BoxAnswerer {
 public:
  QString Answer(QWidget*, const brq::BoxSeen& seen) override {
    QString text = seen.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("|"));
    Out() << "box=" << seen.box << ":" << seen.kind << ":" << text << "\n";
    Out().flush();
    return seen.buttons.isEmpty() ? QString() : seen.buttons.last();
  }
};

class TestWindow : public brq::MasterWindow {
 public:
  TestWindow() : MasterWindow(QStringLiteral("TESTPROG"), 6000, 3000) {}
  void CmdExit_Click() override {
    Out() << "CmdExit_Click\n";
    Out().flush();
    brq::TerminateProgram();
  }
};

}  // namespace

int main(int argc, char** argv) {
  brq::ProgramApplication app(argc, argv);
  PrintingAnswerer answerer;
  brq::SetBoxAnswerer(&answerer);
  TestWindow window;
  brq::StartupPlan plan;
  plan.steps.push_back(brq::SetExitButtonCaptionStep());
  plan.finish = [] {
    using namespace brq;
    Out() << "ProgramName=[" << ProgramName << "]\n"
          << "Caption=" << Master()->Window()->windowTitle() << "\n"
          << "ChainFlag=" << ChainFlag << "\n"
          << "UserSign=" << UserSign << "\n"
          << "WorkDrive=" << WorkDrive << "\n"
          << "Exit=" << Master()->CmdExit->text() << "\n";
    Out().flush();
  };
  brq::RunStartup(plan);
  brq::TerminateProgram();
}
