/*
 * Sends an https page address to the browser through an opener that can be replaced. OpenWebPage
 * checks the address strictly and passes its normalised form to the current opener, which is the
 * desktop's unless one has been set.
 */
#include "platform/webpage.h"

#include <QDesktopServices>
#include <QUrl>

namespace brq {

namespace {

class DesktopWebPageOpener : public WebPageOpener {
 public:
  bool Open(const QString& address) override { return QDesktopServices::openUrl(QUrl(address)); }
};

WebPageOpener* current = nullptr;

}  // namespace

WebPageOpener& TheWebPageOpener() {
  static DesktopWebPageOpener desktop;
  return current ? *current : desktop;
}

void SetWebPageOpener(WebPageOpener* opener) { current = opener; }

bool OpenWebPage(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return false;
  return TheWebPageOpener().Open(url.toString());
}

}  // namespace brq
