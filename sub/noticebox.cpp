/*
 * Sends a Notice to the box its route names; an empty notice shows nothing.
 */
#include "platform/stdbox.h"
#include "sub/messages.h"
#include "sub/notice.h"

namespace brq {

bool Show(const Notice& notice) {
  switch (notice.box) {
    case NoticeBox::None:
      return false;
    case NoticeBox::Standard:
      StandardBox(notice.text, QStringLiteral("Felmeddelande"), StdButtons::Ok, StdIcon::Warning);
      return true;
    case NoticeBox::Message:
      ShowMessage(notice.text, notice.kind);
      return true;
  }
  // Only reached for a box value outside the three enumerators, which counts as nothing shown.
  return false;
}

}  // namespace brq
