/*
 * Builds and changes the register file behind the lookup and query tests. Record pads each field
 * to its fixed width, and the widths add up to the 51-character record length. ReplaceRegister
 * deletes the file, has the brqadmin tool create it empty with 4-character keys, and then imports
 * the given records. DeleteFromOtherHandle opens the file through a position block of its own and
 * removes one key, so the program under test sees the change as coming from another program.
 */
#include "tests/query/query_support.h"

#include <QProcess>
#include <cstring>

#include "admin/localfile.h"
#include "admin/recordfile.h"
#include "engine/btrcall.h"
#include "platform/qcp1252.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "tests/support/hangbound.h"

namespace brq::test {

QString Record(const QString& kod, const QString& d1, const QString& text, const QString& k1, const QString& k2,
               const QString& signatur, const QString& datum) {
  // Widths 4+7+3+2+20+1+2+4+8 make 51, the record length passed to create below; the two unnamed
  // fields are always blank.
  return FixText(kod, 4) + FixText(d1, 7) + FixText(QString(), 3) + FixText(QString(), 2) + FixText(text, 20) +
         FixText(k1, 1) + FixText(k2, 2) + FixText(signatur, 4) + FixText(datum, 8);
}

bool ReplaceRegister(const QStringList& records) {
  const QString path = DataFilePath();
  std::string ignored;
  // The outcome of the removal goes into ignored and is never checked, so a file that does not
  // exist yet is no obstacle.
  RemoveRecordFile(RecordFileRef{path.toStdString(), false}, ignored);
  QProcess p;
  p.start(QStringLiteral(BRQ_BUILD_DIR_PATH "/brqadmin"),
          {QStringLiteral("create"), path, QStringLiteral("--record-length"), QStringLiteral("51"),
           QStringLiteral("--key-length"), QStringLiteral("4")});
  // A tool that runs past kHangBoundMs, crashes or exits nonzero makes the result false before any
  // import.
  if (!p.waitForFinished(kHangBoundMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
  // An empty list needs no import: the freshly created empty file is the wanted register.
  return records.isEmpty() || ImportRecords(records);
}

int DeleteFromOtherHandle(const QString& key) {
  unsigned char block[128] = {};
  unsigned char data[1024] = {};
  unsigned char keyBuffer[255] = {};
  const QByteArray path = ToCp1252(QStringLiteral("D:\\BRQDAT\\BRQ\\BRQ-DATA.BTR"));
  // The first call takes the file path in the key buffer, in Windows-1252 bytes.
  std::memcpy(keyBuffer, path.constData(), size_t(path.size()));
  uint32_t length = 0;
  // A nonzero status here returns at once, so none of the later calls is made.
  if (const int s = BTRCALL(0, block, data, &length, keyBuffer, 255, 0); s != 0) return s;
  // The buffer is refilled with blanks so that a key shorter than four characters is space-padded
  // as stored keys are, for example "EK" becomes "EK  ".
  std::memset(keyBuffer, ' ', sizeof keyBuffer);
  const QByteArray k = ToCp1252(key);
  std::memcpy(keyBuffer, k.constData(), size_t(k.size()));
  // The length is reset to the data buffer's size, because the first call may have changed it.
  length = sizeof data;
  int status = BTRCALL(205, block, data, &length, keyBuffer, 4, 0);
  // The second record call runs only when the first succeeded, and the result keeps whichever
  // status failed first.
  if (status == 0) status = BTRCALL(4, block, data, &length, keyBuffer, 4, 0);
  // This call runs on both paths and its status is dropped, so the value returned is that of the
  // calls above.
  BTRCALL(1, block, data, &length, keyBuffer, 4, 0);
  return status;
}

}  // namespace brq::test
