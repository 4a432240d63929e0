#pragma once
// The platform's standard message box ("Felmeddelande", "Avslutas"): a
// QMessageBox with the system's button texts, waited for in the event loop
// and answered by the box seam in tests.
#include <QString>

class QWidget;

namespace brq {

enum class StdButtons { Ok, YesNo, YesNoCancel, OkCancel };
enum class StdIcon { None, Information, Warning, Critical, Question };

// Answers as the old run-time library numbered them.
constexpr int AnswerOk = 1;
constexpr int AnswerCancel = 2;
constexpr int AnswerYes = 6;
constexpr int AnswerNo = 7;

// `defaultButton` counts from 1 (the second button of Yes/No is No).
int StandardBox(const QString& text, const QString& title, StdButtons buttons, StdIcon icon,
                int defaultButton = 1);

}  // namespace brq
