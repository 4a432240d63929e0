// BRQF0100 on a register of 30 000 records: the start-up with the whole
// listing, and one deletion with the list built again, each against a plain
// walk of the same records through the engine (get greater from four blanks
// to the end), in alternating rounds of the same run.
//
//   build/bench/query/query_bench [DIR] [RECORDS]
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
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/btrcall.h"
#include "platform/qcp1252.h"
#include "platform/testdoubles.h"
#include "programs/families/query/querywindow.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "tests/register/register_support.h"

using namespace brq;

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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  const int count = argc > 2 ? std::atoi(argv[2]) : 30000;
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
  TestSeams seams;
  seams.clock.Set(QDateTime(QDate(2022, 10, 17), QTime(9, 30, 0)));

  std::vector<double> walks, lists, deletes;
  int lines = 0;
  const int rounds = 5;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer t;
    t.start();
    const int walked = PlainWalk();
    walks.push_back(double(t.nsecsElapsed()) / 1e6);
    if (walked != count) {
      std::fprintf(stderr, "query_bench: the walk found %d records\n", walked);
      return 1;
    }

    test::PrepareProgramStart(QStringLiteral("BRQF0100"), QStringLiteral("BJÖR"));
    auto window = std::make_unique<QueryWindow>();
    t.restart();
    if (!window->Load()) return 1;
    lists.push_back(double(t.nsecsElapsed()) / 1e6);
    lines = window->ListModel->rowCount();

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
    deletes.push_back(double(t.nsecsElapsed()) / 1e6);
    if (window->ListModel->rowCount() != lines - 1 && window->ListModel->rowCount() != lines - 2) {
      std::fprintf(stderr, "query_bench: the deletion left %d lines of %d\n", window->ListModel->rowCount(), lines);
      return 1;
    }
    window.reset();
    CloseAllChannels();
    test::ImportRecords({record});  // the same register for the next round
  }

  const double walk = Median(walks);
  const double list = Median(lists);
  const double del = Median(deletes);
  std::printf("%d records, %d lines, %d rounds (medians)\n", count, lines, rounds);
  std::printf("%-34s %10s %8s\n", "ms", "time", "x walk");
  std::printf("%-34s %10.1f %8.2f\n", "plain engine walk", walk, 1.0);
  std::printf("%-34s %10.1f %8.2f\n", "start-up and listing", list, list / walk);
  std::printf("%-34s %10.1f %8.2f\n", "delete and list again", del, del / walk);
  return 0;
}
