#pragma once
// The walk over the business register of the listing and the print.
#include <QByteArray>
#include <QString>
#include <optional>

#include "sub/readahead.h"

namespace brq {

// A walk over the business register that reads each record once, the
// records read ahead in batches (ReadAhead: each as it stood when its batch
// was read): a record the normaliser leaves as it is is given as read; only
// one it changes is read again under its lock (a record another program holds locked is waited
// for, through the lock box, only then), normalised again from what it holds
// then and rewritten. A record deleted by another program between the read
// and the locked re-read is passed over and the walk goes on.
struct RegisterWalk {
  qint16 channel = 0;
  QString key;                   // the key of the last record given; before the first, where the walk starts
  bool fromKey = false;          // the first record may be the one of `key` itself
  std::optional<QByteArray> to;  // the last key in Windows-1252, as the keys are ordered; none: to the end
  bool lockAsked = false;        // a locked read was made and its lock may not have been given back
  ReadAhead ahead;               // the records that follow, read in batches
};
// The walk's next record: true with the record in CurrentRegister (normalised,
// rewritten when the normaliser changed it) and its key in walk.key; false at
// the end, when the abort flag stopped a record call, or when a record call
// failed (result 1).
bool NextRegisterWalkRecord(RegisterWalk& walk, qint16& result);
// Gives back the lock a walk stopped between its locked read and the write
// may hold, without touching the call frame or the abort state.
void EndRegisterWalk(RegisterWalk& walk);

// The running number of a record the listing or the print gives, with blanks
// before it up to three characters. From 1000 on the number keeps all its
// digits and the overflow notice is shown the first time (`overflowShown` is
// then set); after that it is not built again for every line.
QString RunningNumber(qint32 count, bool& overflowShown);

}  // namespace brq
