#include "platform/urlopen.h"

#include <QDesktopServices>
#include <QUrl>

namespace brq {

namespace {

class DesktopUrlOpener : public UrlOpener {
 public:
  void Open(const QString& address) override {
    // Only a complete https address is handed on: nothing else is started.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return;
    (void)QDesktopServices::openUrl(url);
  }
};

DesktopUrlOpener desktopOpener;
UrlOpener* currentOpener = nullptr;

}  // namespace

UrlOpener& TheUrlOpener() { return currentOpener ? *currentOpener : desktopOpener; }

void SetUrlOpener(UrlOpener* opener) { currentOpener = opener; }

void OpenUrl(const QString& address) {
  try {
    TheUrlOpener().Open(address);
  } catch (...) {
    // The page is a convenience: a failing handler changes nothing here.
  }
}

}  // namespace brq
