// BRQF0100 on a register of 30 000 records against a plain walk of the same
// records through the engine (get greater from four blanks to the end, one
// handle of its own), in the same run, the sides in an order that rotates
// from round to round: the record layer's own walk (ReadNextRecord), the
// query's listing, each once with the events let through at their interval
// (as shipped) and once with a pass on every record call (the rate before),
// and the whole start-up with its listing and a deletion with the list built
// again. Per line: the median time, and the quartiles of the per-round ratios
// to the plain walk of the same round.
//
//   build/bench/query/query_bench [--link] [DIR] [RECORDS] [ROUNDS]
//
// --link adds the listing with the register on the record server, reached
// over a link that adds 0.5 ms each way (bench/benchlink.h), as one more
// side of each round, with the ratios to the listing on the local file.
//
// DIR (default: the current directory) gets a temporary demo installation;
// use a real disk. Window events run offscreen; the boxes are answered by the
// test doubles (the deletion's question with Ja).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bench/benchclock.h"
#include "bench/benchlink.h"
#include "bench/benchrecords.h"
#include "engine/btrcall.h"
#include "platform/qcp1252.h"
#include "platform/testdoubles.h"
#include "programs/families/query/querywindow.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "tests/register/register_support.h"

using namespace brq;
using brq::bench::Quantile;

namespace {

QString Record(int n) {
  // 100 keys a group of two letters: AA00 .. AA99, AB00 ...
  const int g = n / 100;
  const QString key = QString(QChar(u'A' + g / 26)) + QChar(u'A' + g % 26) + QStringLiteral("%1").arg(n % 100, 2, 10, QLatin1Char('0'));
  return key + FixText(QString(), 12) + FixText(QStringLiteral("POST %1").arg(n), 20) + QStringLiteral("000BJÖR20221017");
}

bool ReplaceRegister(const QStringList& records) {
  const QString path = test::DataFilePath();
  for (const char* suffix : {"", "-wal", "-shm", ".lck"}) QFile::remove(path + QLatin1String(suffix));
  QProcess p;
  p.start(QStringLiteral(BRQ_BUILD_DIR_PATH "/brqadmin"),
          {QStringLiteral("create"), path, QStringLiteral("--record-length"), QStringLiteral("51"),
           QStringLiteral("--key-length"), QStringLiteral("4")});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return false;
  return test::ImportRecords(records);
}

// Get greater from four blanks to the end of the file on a handle of its own.
int PlainWalk() {
  unsigned char block[128] = {};
  unsigned char data[1024] = {};
  unsigned char key[255] = {};
  const QByteArray path = ToCp1252(QStringLiteral("D:\\BRQDAT\\BRQ\\BRQ-DATA.BTR"));
  std::memcpy(key, path.constData(), size_t(path.size()));
  uint32_t length = 0;
  if (BTRCALL(0, block, data, &length, key, 255, 0) != 0) return -1;
  std::memset(key, ' ', sizeof key);
  int n = 0;
  for (;;) {
    length = sizeof data;
    if (BTRCALL(8, block, data, &length, key, 4, 0) != 0) break;
    ++n;
  }
  BTRCALL(1, block, data, &length, key, 4, 0);
  return n;
}

// The record layer's own walk: ReadNextRecord from four blanks to the end on
// the listing's channel.
int LayerWalk() {
  AbortFlag = 0;
  QString key = QStringLiteral("    ");
  int n = 0;
  for (;;) {
    qint16 result = 0;
    ReadNextRecord(key, 1, 1, result);
    if (result != 0) break;
    key = CallFrame.Key;
    ++n;
  }
  return n;
}

double Ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }


}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::vector<const char*> args(argv, argv + argc);
  const bool overLink = args.size() > 1 && std::strcmp(args[1], "--link") == 0;
  if (overLink) args.erase(args.begin() + 1);
  const QString dir = args.size() > 1 ? QString::fromLocal8Bit(args[1]) : QDir::currentPath();
  const int count = args.size() > 2 ? std::atoi(args[2]) : 30000;
  const int rounds = args.size() > 3 ? std::atoi(args[3]) : 7;
  if (count < 1 || rounds < 1) {
    std::fprintf(stderr, "usage: query_bench [--link] [DIR] [RECORDS] [ROUNDS]\n");
    return 2;
  }
  QTemporaryDir tree(dir + QStringLiteral("/brq-query-bench-XXXXXX"));
  QString error;
  if (!tree.isValid() || !test::MakeDemoTree(tree.path(), error)) {
    std::fprintf(stderr, "query_bench: no demo tree: %s\n", qPrintable(error));
    return 1;
  }
  QStringList records;
  for (int n = 0; n < count; ++n) records << Record(n);
  if (!ReplaceRegister(records)) {
    std::fprintf(stderr, "query_bench: the register could not be made\n");
    return 1;
  }
  std::unique_ptr<bench::ServerOverLink> server;
  if (overLink) {
    std::string why;
    server = std::make_unique<bench::ServerOverLink>(std::chrono::microseconds(500));
    if (!server->Start(test::DataFilePath().toStdString(), why)) {
      std::fprintf(stderr, "query_bench: the register on the record server: %s\n", why.c_str());
      return 1;
    }
  }
  TestSeams seams;
  BenchClock clock;
  clock.Set(QDateTime(QDate(2022, 10, 17), QTime(9, 30, 0)));
  SetClock(&clock);

  enum Line { kWalk, kLayer, kLayerEvery, kList, kListEvery, kLoad, kDelete, kListLink, kLines };
  const char* names[kLines] = {"plain engine walk",
                               "record layer walk",
                               "record layer walk, pass every call",
                               "listing",
                               "listing, pass every call",
                               "start-up and listing",
                               "delete and list again",
                               "listing, server over the link"};
  std::uint64_t linkTrips = 0;
  std::vector<double> ms[kLines];
  int lines = 0;
  bool failed = false;
  auto check = [&](bool ok, const char* what) {
    if (!ok && !failed) std::fprintf(stderr, "query_bench: %s\n", what);
    failed = failed || !ok;
  };

  for (int round = 0; round < rounds && !failed; ++round) {
    test::PrepareProgramStart(QStringLiteral("BRQF0100"), QStringLiteral("BJÖR"));
    auto window = std::make_unique<QueryWindow>();
    QElapsedTimer t;
    t.start();
    check(window->Load(), "the start-up failed");
    ms[kLoad].push_back(Ms(t));
    lines = window->ListModel->rowCount();

    // The rotating sides, each on the same machine within the round.
    const std::function<void()> sides[] = {
        [&] {
          t.restart();
          const int walked = PlainWalk();
          ms[kWalk].push_back(Ms(t));
          check(walked == count, "the plain walk missed records");
        },
        [&] {
          t.restart();
          const int walked = LayerWalk();
          ms[kLayer].push_back(Ms(t));
          check(walked == count, "the record layer walk missed records");
        },
        [&] {
          clock.everyCall = true;
          t.restart();
          const int walked = LayerWalk();
          ms[kLayerEvery].push_back(Ms(t));
          clock.everyCall = false;
          check(walked == count, "the record layer walk missed records");
        },
        [&] {
          t.restart();
          window->FillRegisterList();
          ms[kList].push_back(Ms(t));
          check(window->ListModel->rowCount() == lines, "the listing differs");
        },
        [&] {
          clock.everyCall = true;
          t.restart();
          window->FillRegisterList();
          ms[kListEvery].push_back(Ms(t));
          clock.everyCall = false;
          check(window->ListModel->rowCount() == lines, "the listing differs");
        },
        [&] {
          if (!server) return;
          server->OnChannel(1, [&] {
            const std::uint64_t trips = ServerExchanges();
            t.restart();
            window->FillRegisterList();
            ms[kListLink].push_back(Ms(t));
            linkTrips = ServerExchanges() - trips;
          });
          check(window->ListModel->rowCount() == lines, "the listing over the link differs");
        },
    };
    const int n = int(std::size(sides));
    for (int k = 0; k < n; ++k) sides[(k + round) % n]();

    // One record from the middle of the list, deleted after Ja.
    const int row = lines / 2 + (window->ListModel->IsRecordLine(lines / 2) ? 0 : 1);
    const QString key = window->ListModel->KeyAt(row);
    QString record;
    for (const QString& r : records)
      if (r.startsWith(key)) record = r;
    window->ListBox->setCurrentIndex(window->ListModel->index(row));
    seams.boxes.Then(QStringLiteral("CmdJa"));
    t.restart();
    window->DeleteSelectedRecord();
    ms[kDelete].push_back(Ms(t));
    check(window->ListModel->rowCount() == lines - 1 || window->ListModel->rowCount() == lines - 2,
          "the deletion left the wrong lines");
    window.reset();
    CloseAllChannels();
    test::ImportRecords({record});  // the same register for the next round
  }
  SetClock(&seams.clock);
  if (failed) return 1;

  std::printf("%d records, %d lines, %d rounds; ratios to the plain walk of the same round\n", count, lines, rounds);
  std::printf("%-38s %9s   %6s %6s %6s  %s\n", "ms (median)", "time", "q1", "med", "q3", "aim");
  for (int l = 0; l < kLines; ++l) {
    if (ms[l].empty()) continue;
    std::vector<double> ratios;
    for (size_t r = 0; r < ms[l].size(); ++r) ratios.push_back(ms[l][r] / ms[kWalk][r]);
    const double aim = l == kLayer ? 1.3 : l == kList ? 2.0 : 0;
    std::printf("%-38s %9.1f   %6.2f %6.2f %6.2f", names[l], Quantile(ms[l], 0.5), Quantile(ratios, 0.25),
                Quantile(ratios, 0.5), Quantile(ratios, 0.75));
    if (aim > 0) std::printf("  %.1f%s", aim, Quantile(ratios, 0.5) <= aim ? "" : "  OVER");
    std::printf("\n");
  }
  if (server) {
    std::vector<double> ratios;
    for (size_t r = 0; r < ms[kListLink].size(); ++r) ratios.push_back(ms[kListLink][r] / ms[kList][r]);
    const double med = Quantile(ratios, 0.5);
    std::printf("\nthe listing, server over the link (0.5 ms each way) / local file: %.2f %.2f %.2f  2.0%s"
                "  (%llu round trips a listing)\n",
                Quantile(ratios, 0.25), med, Quantile(ratios, 0.75), med <= 2.0 ? "" : "  OVER",
                static_cast<unsigned long long>(linkTrips));
  }
  return 0;
}
