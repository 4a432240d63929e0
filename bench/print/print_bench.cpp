// The register print of BRQU0100 over 30 000 generated records against a
// plain engine walk of the same records, in one run, round by round:
//   walk     BTRCALL Get Greater over the records with the key the last call
//            returned, on a handle of its own: the baseline
//   calls    the record calls of the print alone (PrintWindow's interval walk:
//            the reads, the normaliser, locks and rewrites as the print makes
//            them), nothing printed
//   record   the whole print, "&OK" to its summary, to the recording device
//   pdf      the same print into a PDF file
// Each round runs every side once, in an order that reverses from round to
// round, so that all sides see the same machine; the ratios are taken round
// by round against that round's walk.
//
//   print_bench [--rounds N] [--pdf-text FILE] [--link] [DIR]
//     DIR         the demo installation goes into a new folder under DIR
//                 (default: the current directory); removed at the end
//     --rounds N  rounds (default 5)
//     --pdf-text FILE
//                 the text of the last round's PDF (pdftotext -layout) is
//                 written to FILE when FILE does not exist, otherwise compared
//                 with it: a build before a change of the print writes it, the
//                 build after compares (the exit status is 1 when they differ)
//     --link      adds the record calls and the print to PDF with the register
//                 on the record server, reached over a link that adds 0.5 ms
//                 each way (bench/benchlink.h), with their ratios to the same
//                 on the local file
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/benchclock.h"
#include "bench/benchlink.h"
#include "engine/btrcall.h"
#include "engine/engine.h"
#include "platform/printers.h"
#include "platform/qcp1252.h"
#include "platform/testdoubles.h"
#include "programs/families/print/printwindow.h"
#include "sub/records.h"
#include "sub/registerwalk.h"
#include "sub/runtime.h"
#include "template/fieldcheck.h"

namespace {

constexpr int kRecords = 30000;
const QString kFrom = QStringLiteral("J   ");
const QString kTo = QStringLiteral("Jööö");

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "print_bench: %s failed\n", what);
    std::exit(1);
  }
}

QString Key(int i) { return QStringLiteral("J") + QString::number(i, 36).toUpper().rightJustified(3, QLatin1Char('0')); }

// The installation: the demo tree and the generated records. Returns the
// real path of the register file.
QString MakeTree(const QString& root) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("BRQ_BUILD_DIR"), QStringLiteral(BRQ_BUILD_DIR_PATH));
  QProcess tree;
  tree.setProcessEnvironment(env);
  tree.start(QStringLiteral(BRQ_SOURCE_DIR_PATH "/tools/demo-tree"), {root});
  Check(tree.waitForFinished(120000) && tree.exitCode() == 0, "tools/demo-tree");
  const QString file = root + QStringLiteral("/D/BRQDAT/BRQ/BRQ-DATA.BTR");
  QProcess import;
  import.start(QStringLiteral(BRQ_BUILD_DIR_PATH "/brqadmin"), {QStringLiteral("import"), file});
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
  return file;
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

// The baseline: the J records walked with BTRCALL Get Greater on a handle of
// its own, each key compared with TO as the print compares it.
class EngineWalk {
 public:
  explicit EngineWalk(const QString& file) {
    Check(brq::EngineOpenPath(QFile::encodeName(file).toStdString(), block_, /*readOnly=*/true) == 0, "engine open");
    to_ = brq::ToCp1252(kTo);
  }
  int Run() {
    const QByteArray from = brq::ToCp1252(kFrom);
    std::memcpy(key_, from.constData(), kKeyLength);
    int n = 0;
    for (;;) {
      std::uint32_t length = sizeof data_;
      if (BTRCALL(brq::BtrOp::GetGreater, block_.data(), data_, &length, key_, kKeyLength, 0) != 0) break;
      if (std::memcmp(key_, to_.constData(), kKeyLength) > 0) break;
      ++n;
    }
    return n;
  }

 private:
  static constexpr int kKeyLength = 4;
  brq::PositionBlock block_{};
  std::uint8_t data_[1024];
  std::uint8_t key_[kKeyLength];
  QByteArray to_;
};

// The print's record calls without the print.
int PrintCalls() {
  brq::PrintWindow::IntervalWalk walk = brq::PrintWindow::BeginIntervalWalk(kFrom, kTo);
  qint16 result = 0;
  int n = 0;
  while (brq::NextRegisterWalkRecord(walk, result)) ++n;
  Check(result == 0, "the print's record calls");
  brq::EndRegisterWalk(walk);
  return n;
}

struct PrintRun {
  double deviceSeconds = 0;
  int pages = 0;
};

PrintRun Print(brq::PrintWindow& window, brq::NamedPrinterCatalogue& printers) {
  using namespace brq;
  SetFieldText(window.TxtFom1, kFrom);
  SetFieldText(window.TxtTom1, kTo);
  window.CheckPrinterAndEnableOk();
  Check(window.CmdKlar->isEnabled(), "printer activation");
  const std::int64_t device = PrintOutputNanoseconds();
  window.CmdKlar_Click();
  Check(window.RecordCount == kRecords, "print of every record");
  PrintRun r;
  r.deviceSeconds = double(PrintOutputNanoseconds() - device) / 1e9;
  if (!printers.jobs.empty() && printers.jobs.back().device)
    r.pages = printers.jobs.back().device->pagesEnded + 1;
  return r;
}

// First quartile, median and third quartile (linear between neighbours).
struct Quartiles {
  double q1, med, q3;
};
Quartiles QuartilesOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  auto at = [&](double p) {
    const double i = p * double(v.size() - 1);
    const size_t lo = size_t(i);
    const size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (i - double(lo));
  };
  return {at(0.25), at(0.5), at(0.75)};
}

QString PdfText(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  Check(p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
        "pdftotext -layout (poppler-utils)");
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Writes the text to `file` when there is none yet, else compares; false when
// it differs.
bool KeepOrCompare(const QString& text, const QString& file) {
  QFile f(file);
  if (!f.exists()) {
    Check(f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0, "writing the PDF text");
    std::printf("PDF text (pdftotext -layout, %lld lines) written to %s\n", text.count(QLatin1Char('\n')) + 0LL,
                qPrintable(file));
    return true;
  }
  Check(f.open(QIODevice::ReadOnly), "reading the PDF text");
  const QStringList before = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  const QStringList after = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < std::max(before.size(), after.size()); ++i) {
    const QString b = i < before.size() ? before.at(i) : QStringLiteral("(none)");
    const QString a = i < after.size() ? after.at(i) : QStringLiteral("(none)");
    if (a == b) continue;
    std::printf("PDF text DIFFERS from %s at line %lld:\n  before: %s\n  now:    %s\n", qPrintable(file),
                (long long)i + 1, qPrintable(b), qPrintable(a));
    return false;
  }
  std::printf("PDF text (pdftotext -layout, %lld lines) identical to %s\n", (long long)after.size(),
              qPrintable(file));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int rounds = 5;
  QString base = QDir::currentPath();
  QString pdfText;
  bool overLink = false;
  const QStringList args = app.arguments().mid(1);
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args.at(i) == QLatin1String("--rounds") && i + 1 < args.size()) {
      rounds = std::max(1, args.at(++i).toInt());
    } else if (args.at(i) == QLatin1String("--pdf-text") && i + 1 < args.size()) {
      pdfText = QFileInfo(args.at(++i)).absoluteFilePath();
    } else if (args.at(i) == QLatin1String("--link")) {
      overLink = true;
    } else if (args.at(i).startsWith(QLatin1Char('-'))) {
      std::fprintf(stderr, "usage: print_bench [--rounds N] [--pdf-text FILE] [--link] [DIR]\n");
      return 2;
    } else {
      base = args.at(i);
    }
  }
  QTemporaryDir dir(base + QStringLiteral("/brq-print-bench-XXXXXX"));
  Check(dir.isValid(), "temporary folder");
  const QString file = MakeTree(dir.path());
  std::unique_ptr<brq::bench::ServerOverLink> server;
  if (overLink) {
    std::string why;
    server = std::make_unique<brq::bench::ServerOverLink>(std::chrono::microseconds(500));
    Check(server->Start(QFile::encodeName(file).toStdString(), why), "the register on the record server");
  }

  brq::TestSeams seams;
  // Events are let through at their interval as in a shipped program, not
  // at every reading of the test clock.
  brq::BenchClock clock;
  brq::SetClock(&clock);
  brq::NamedPrinterCatalogue printers({QStringLiteral("PDF")});
  brq::SetPrinterCatalogue(&printers);
  WriteLink();
  brq::PrintWindow window;
  Check(window.Load(), "start-up");
  EngineWalk engine(file);
  const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));

  enum Side { Walk, Calls, Record, Pdf, CallsLink, PdfLink, kSides };
  const char* names[kSides] = {"engine walk (BTRCALL get greater)", "the print's record calls",
                               "print to the recording device", "print to PDF",
                               "record calls, server over the link", "print to PDF, server over the link"};
  const int sides = overLink ? kSides : CallsLink;
  std::uint64_t linkTrips = 0;
  std::vector<double> seconds[kSides];
  std::vector<double> ratios[kSides];
  std::vector<double> pdfDevice;
  int pages = 0;
  for (int round = 0; round < rounds; ++round) {
    double s[kSides] = {};
    for (int k = 0; k < sides; ++k) {
      const Side side = Side(round % 2 == 0 ? k : sides - 1 - k);
      QElapsedTimer t;
      PrintRun run;
      switch (side) {
        case Walk:
          t.start();
          Check(engine.Run() == kRecords, "engine walk");
          break;
        case Calls:
          t.start();
          Check(PrintCalls() == kRecords, "the print's record calls");
          break;
        case Record:
          printers.open = nullptr;
          t.start();
          run = Print(window, printers);
          pages = run.pages;
          break;
        case Pdf:
          printers.open = [&](const QString&, const QString& name) { return brq::MakePdfPrintDevice(pdf, name); };
          t.start();
          run = Print(window, printers);
          pdfDevice.push_back(run.deviceSeconds);
          break;
        case CallsLink:
          server->OnChannel(1, [&] {
            const std::uint64_t trips = brq::ServerExchanges();
            t.start();
            Check(PrintCalls() == kRecords, "the print's record calls over the link");
            s[side] = double(t.nsecsElapsed()) / 1e9;
            linkTrips = brq::ServerExchanges() - trips;
          });
          continue;
        case PdfLink:
          printers.open = [&](const QString&, const QString& name) { return brq::MakePdfPrintDevice(pdf, name); };
          server->OnChannel(1, [&] {
            t.start();
            Print(window, printers);
            s[side] = double(t.nsecsElapsed()) / 1e9;
          });
          continue;
        case kSides:
          break;
      }
      s[side] = double(t.nsecsElapsed()) / 1e9;
    }
    for (int side = 0; side < sides; ++side) {
      seconds[side].push_back(s[side]);
      // Over the link: against the same on the local file.
      ratios[side].push_back(s[side] / s[side == CallsLink ? Calls : side == PdfLink ? Pdf : Walk]);
    }
    std::fprintf(stderr, "round %d of %d: walk %.3f s, calls %.3f s, record %.3f s, pdf %.3f s", round + 1, rounds,
                 s[Walk], s[Calls], s[Record], s[Pdf]);
    if (overLink) std::fprintf(stderr, "; over the link: calls %.3f s, pdf %.3f s", s[CallsLink], s[PdfLink]);
    std::fprintf(stderr, "\n");
  }

  std::printf("%d records, %d pages a print, %d rounds\n\n", kRecords, pages, rounds);
  std::printf("%-34s %9s %9s   %-20s %5s\n", "", "median s", "records/s", "x walk q1  med   q3", "aim");
  const double aims[kSides] = {0, 2.0, 0, 8.0, 0, 1.5};
  for (int side = 0; side < sides; ++side) {
    if (side == CallsLink) std::printf("\n%-34s %9s %9s   %-20s %5s\n", "over the link (0.5 ms each way)", "", "",
                                       "x local q1 med  q3", "");
    const Quartiles s = QuartilesOf(seconds[side]);
    const Quartiles r = QuartilesOf(ratios[side]);
    std::printf("%-34s %9.3f %9.0f   %5.2f %5.2f %5.2f  ", names[side], s.med, kRecords / s.med, r.q1, r.med, r.q3);
    if (aims[side] > 0)
      std::printf(" %5.1f%s\n", aims[side], r.med > aims[side] ? "  OVER" : "");
    else
      std::printf("\n");
  }
  if (overLink) std::printf("round trips of the record calls over the link: %llu\n", (unsigned long long)linkTrips);
  const double pdfSeconds = QuartilesOf(seconds[Pdf]).med;
  const double device = QuartilesOf(pdfDevice).med;
  std::printf("\nPDF device (its own output, median): %.3f s, %.1f ms a page, %.0f%% of the print to PDF\n", device,
              pages > 0 ? 1000.0 * device / pages : 0.0, 100.0 * device / pdfSeconds);

  bool same = true;
  if (!pdfText.isEmpty()) same = KeepOrCompare(PdfText(pdf), pdfText);
  brq::CloseAllChannels();
  brq::SetPrinterCatalogue(nullptr);
  brq::SetClock(&seams.clock);
  return same ? 0 : 1;
}
