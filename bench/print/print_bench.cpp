// The register print of BRQU0100 over 30 000 generated records, in one run:
//   read     a plain walk of the records with the record layer (get greater)
//   engine   the record calls the print makes, alone: get greater, locked
//            re-read, normalise, lock given back (the records are already in
//            their normalised form, so none is rewritten)
//   record   the whole print to the recording device
//   pdf      the whole print to a PDF file
// For the two prints the time is split into the engine (the line above), the
// device (the devices' own output, as they count it) and the layout (the rest:
// page head, line counting, positions, the window's labels and yields).
//
//   print_bench [DIR]   the demo installation goes into a new folder under DIR
//                       (default: the current directory); removed at the end
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/printers.h"
#include "platform/qcp1252.h"
#include "platform/testdoubles.h"
#include "programs/families/print/printwindow.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "template/fieldcheck.h"

namespace {

constexpr int kRecords = 30000;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "print_bench: %s failed\n", what);
    std::exit(1);
  }
}

QString Key(int i) { return QStringLiteral("J") + QString::number(i, 36).toUpper().rightJustified(3, QLatin1Char('0')); }

// The installation: the demo tree and the generated records.
void MakeTree(const QString& root) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("BRQ_BUILD_DIR"), QStringLiteral(BRQ_BUILD_DIR_PATH));
  QProcess tree;
  tree.setProcessEnvironment(env);
  tree.start(QStringLiteral(BRQ_SOURCE_DIR_PATH "/tools/demo-tree"), {root});
  Check(tree.waitForFinished(120000) && tree.exitCode() == 0, "tools/demo-tree");
  QProcess import;
  import.start(QStringLiteral(BRQ_BUILD_DIR_PATH "/brqadmin"),
               {QStringLiteral("import"), root + QStringLiteral("/D/BRQDAT/BRQ/BRQ-DATA.BTR")});
  Check(import.waitForStarted(), "brqadmin import");
  QByteArray all;
  for (int i = 0; i < kRecords; ++i) {
    const QString text = QStringLiteral("VIRKE %1").arg(i);
    all += brq::ToCp1252(brq::FixText(Key(i), 4) + brq::FixText(QStringLiteral("  12.50"), 7) +
                         brq::FixText(QStringLiteral("SEK"), 3) + brq::FixText(QStringLiteral("0J"), 2) +
                         brq::FixText(text, 20) + QStringLiteral("101BJÖR20220101")) +
           '\n';
  }
  import.write(all);
  import.closeWriteChannel();
  Check(import.waitForFinished(600000) && import.exitCode() == 0, "brqadmin import");
  qputenv("VENK_DRIVES", QFile::encodeName(root));
  qputenv("SystemDrive", "C:");
}

// The link record the menu writes for the demo user.
void WriteLink() {
  using namespace brq;
  SetProgramNameFrom(QStringLiteral("/P/VENKPRG/BRQ/BRQU0100.EXE"));
  InitGlobals();
  Link = EmptyLinkRecord();
  Link.CallerProgram = FixText(QStringLiteral("BRQMENYN"), 8);
  Link.TargetProgram = FixText(QStringLiteral("BRQU0100"), 8);
  Link.InstallationName = FixText(QStringLiteral("Demo Sågverket AB"), 30);
  Link.TargetSystem = QStringLiteral("BRQ");
  Link.UserSign = QStringLiteral("BJÖR");
  Link.UserName = FixText(QStringLiteral("Björn Demo"), 30);
  Link.HelpTextFlag = QStringLiteral("J");
  Link.MenuSystem = QStringLiteral("BRQ");
  Link.ExitCode = QStringLiteral("H");
  Link.ChainProgram = FixText(QStringLiteral("BRQU0100"), 8);
  qint16 result = 0;
  WriteLinkArea(result);
  Check(result == 0, "link record");
  Link = EmptyLinkRecord();
}

// A walk over the J records; with `asThePrint` every record is also re-read
// under a lock, normalised and its lock given back, as the print does.
int Walk(bool asThePrint) {
  using namespace brq;
  const QString to = QStringLiteral("Jööö");
  QString key = QStringLiteral("J   ");
  qint16 result = 0;
  int n = 0;
  for (;;) {
    ReadNextRecord(key, 1, 1, result);
    if (result != 0 || ToCp1252(CallFrame.Key) > ToCp1252(to)) break;
    key = CallFrame.Key;
    if (asThePrint) {
      ReadRecord(key, 1, 1, 0, result);
      Check(result == 0, "locked read");
      UnpackRegisterRecord();
      NormalizeRegisterRecord();
      QString none;
      qint16 status = 0;
      ExecuteRecordOperation(none, status, 1, 0);
    }
    ++n;
  }
  return n;
}

struct Run {
  double seconds = 0;
  double deviceSeconds = 0;
  int pages = 0;
};

Run Print(brq::PrintWindow& window) {
  using namespace brq;
  SetFieldText(window.TxtFom1, QStringLiteral("J   "));
  SetFieldText(window.TxtTom1, QStringLiteral("Jööö"));
  window.CheckPrinterAndEnableOk();
  Check(window.CmdKlar->isEnabled(), "printer activation");
  const std::int64_t device = PrintOutputNanoseconds();
  QElapsedTimer t;
  t.start();
  window.CmdKlar_Click();
  Run r;
  r.seconds = double(t.nsecsElapsed()) / 1e9;
  r.deviceSeconds = double(PrintOutputNanoseconds() - device) / 1e9;
  Check(window.RecordCount == kRecords, "print of every record");
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QTemporaryDir dir(base + QStringLiteral("/brq-print-bench-XXXXXX"));
  Check(dir.isValid(), "temporary folder");
  MakeTree(dir.path());

  brq::TestSeams seams;
  brq::NamedPrinterCatalogue printers({QStringLiteral("PDF")});
  brq::SetPrinterCatalogue(&printers);
  WriteLink();
  brq::PrintWindow window;
  Check(window.Load(), "start-up");

  QElapsedTimer t;
  t.start();
  Check(Walk(false) == kRecords, "plain read");
  const double read = double(t.nsecsElapsed()) / 1e9;
  t.restart();
  Check(Walk(true) == kRecords, "the print's record calls");
  const double engine = double(t.nsecsElapsed()) / 1e9;

  const Run recording = Print(window);
  const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));
  printers.open = [&](const QString&, const QString& name) { return brq::MakePdfPrintDevice(pdf, name); };
  const Run toPdf = Print(window);
  const int pages = int(printers.jobs.front().device->pagesEnded) + 1;

  std::printf("%d records, %d pages a print\n\n", kRecords, pages);
  std::printf("%-34s %9s %12s %8s\n", "", "seconds", "records/s", "x read");
  auto line = [&](const char* what, double s) {
    std::printf("%-34s %9.3f %12.0f %8.2f\n", what, s, kRecords / s, s / read);
  };
  line("plain read (get greater)", read);
  line("the print's record calls (engine)", engine);
  line("print to the recording device", recording.seconds);
  line("print to PDF", toPdf.seconds);
  std::printf("\nshare of a print       engine   layout   device\n");
  auto share = [&](const char* what, const Run& r) {
    const double layout = r.seconds - engine - r.deviceSeconds;
    std::printf("%-20s %7.1f%% %7.1f%% %7.1f%%\n", what, 100 * engine / r.seconds, 100 * layout / r.seconds,
                100 * r.deviceSeconds / r.seconds);
  };
  share("recording device", recording);
  share("PDF", toPdf);
  brq::CloseAllChannels();
  brq::SetPrinterCatalogue(nullptr);
  return 0;
}
