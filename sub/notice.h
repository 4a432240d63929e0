#pragma once
// A message a routine has decided to show, handed back to its caller instead
// of being shown on the spot. The caller passes it to the box that its route
// names: the platform's standard warning box titled "Felmeddelande", or the
// program's own message box (ShowMessage) with the message kind.
#include <QList>
#include <QString>
#include <QStringList>

namespace brq {

enum class NoticeBox { None, Standard, Message };

struct [[nodiscard]] Notice {
  NoticeBox box = NoticeBox::None;
  qint16 kind = 0;  // MessageKind for NoticeBox::Message: 1 information, 2 warning, 3 error
  QString text;

  bool isEmpty() const { return box == NoticeBox::None; }
  bool operator==(const Notice&) const = default;
};

// The standard warning box, title "Felmeddelande", one OK button.
Notice StandardBoxNotice(const QString& text);
// ShowMessage with the given MessageKind.
Notice MessageNotice(qint16 kind, const QString& text);

// The fixed pieces the messages are built from (the same texts as the run-time
// globals ParagraphBreak, DotSeparator and MiddleDot).
inline constexpr QChar kMiddleDotChar{0x00B7};
QString ParagraphBreakText();  // CR LF CR LF
QString DotSeparatorText();    // blank, middle dot, blank
// The paragraphs joined by CR LF CR LF.
QString JoinParagraphs(const QStringList& paragraphs);

}  // namespace brq

namespace brq {

// Shows a notice in the box it names: the standard warning box (title
// "Felmeddelande", exclamation icon, one OK button) or the program's message
// box with its kind. An empty notice shows nothing. Returns true when a box
// was shown.
bool Show(const Notice& notice);

}  // namespace brq
