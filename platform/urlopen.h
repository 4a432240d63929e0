#pragma once
// Opening a web address in the user's browser (the desktop's URL handler),
// behind a seam: tests install a recorder, so no browser is ever started.
#include <QString>
#include <QStringList>

namespace brq {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Asks the desktop to open `address`; the outcome is not reported.
  virtual void Open(const QString& address) = 0;
};

// Records every address instead of opening it.
class RecordingUrlOpener : public UrlOpener {
 public:
  void Open(const QString& address) override { opened.append(address); }
  QStringList opened;
};

// The opener in use; nullptr puts the desktop's handler back.
UrlOpener& TheUrlOpener();
void SetUrlOpener(UrlOpener* opener);

// Opens `address` through the opener in use; errors are ignored.
void OpenUrl(const QString& address);

}  // namespace brq
