#pragma once
// Opening a public web page in the user's browser (the exchange-rate pages
// of "&Kurser"): a fixed https address handed to the desktop's URL handler.
// Tests put a recorder in its place.
#include <QString>

namespace brq {

class WebPageOpener {
 public:
  virtual ~WebPageOpener() = default;
  // True when the desktop took the address.
  virtual bool Open(const QString& address) = 0;
};

// The opener in use: the desktop's unless a test has set its own; nullptr
// restores the desktop's.
WebPageOpener& TheWebPageOpener();
void SetWebPageOpener(WebPageOpener* opener);

// Opens the address; only https addresses are handed on. The outcome is the
// caller's to ignore.
bool OpenWebPage(const QString& address);

}  // namespace brq
