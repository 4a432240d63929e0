/*
 * Builds Notice values and the fixed text pieces that messages are made from.
 */
#include "sub/notice.h"

namespace brq {

Notice StandardBoxNotice(const QString& text) { return {NoticeBox::Standard, 0, text}; }

Notice MessageNotice(qint16 kind, const QString& text) { return {NoticeBox::Message, kind, text}; }

QString ParagraphBreakText() { return QStringLiteral("\r\n\r\n"); }

QString DotSeparatorText() { return QStringLiteral(" ") + kMiddleDotChar + QStringLiteral(" "); }

// An empty list gives an empty string, and a single paragraph comes back with no break.
QString JoinParagraphs(const QStringList& paragraphs) { return paragraphs.join(ParagraphBreakText()); }

}  // namespace brq
