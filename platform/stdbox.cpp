/*
 * Builds a modal QMessageBox with Swedish button texts and maps each button to the old run-time
 * answer number. It shows the box, and BoxWait runs the event loop until a button is clicked or
 * the box finishes. The box is then hidden through the activation guard. The seam sees the same
 * button texts without '&', so a test answers by text.
 */
#include "platform/stdbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "platform/boxwait.h"

namespace brq {

int StandardBox(const QString& text, const QString& title, StdButtons buttons, StdIcon icon, int defaultButton) {
  BoxActivation activation;  // before the box shows itself
  QMessageBox box;
  box.setWindowTitle(title);
  box.setText(text);
  box.setTextFormat(Qt::PlainText);
  switch (icon) {
    case StdIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case StdIcon::Information: box.setIcon(QMessageBox::Information); break;
    case StdIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case StdIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case StdIcon::Question: box.setIcon(QMessageBox::Question); break;
  }
  struct Def { QString text; QMessageBox::ButtonRole role; int answer; };
  std::vector<Def> defs;
  switch (buttons) {
    case StdButtons::Ok: defs = {{"OK", QMessageBox::AcceptRole, AnswerOk}}; break;
    case StdButtons::OkCancel:
      defs = {{"OK", QMessageBox::AcceptRole, AnswerOk}, {"Avbryt", QMessageBox::RejectRole, AnswerCancel}};
      break;
    case StdButtons::YesNo:
      defs = {{"&Ja", QMessageBox::YesRole, AnswerYes}, {"&Nej", QMessageBox::NoRole, AnswerNo}};
      break;
    case StdButtons::YesNoCancel:
      defs = {{"&Ja", QMessageBox::YesRole, AnswerYes},
              {"&Nej", QMessageBox::NoRole, AnswerNo},
              {"Avbryt", QMessageBox::RejectRole, AnswerCancel}};
      break;
  }
  std::vector<QAbstractButton*> made;
  for (const Def& d : defs) made.push_back(box.addButton(d.text, d.role));
  // Out-of-range defaults are ignored; e.g. YesNo with defaultButton 2 makes "&Nej" the default.
  if (defaultButton >= 1 && defaultButton <= int(made.size()))
    box.setDefaultButton(qobject_cast<QPushButton*>(made[defaultButton - 1]));
  box.setWindowModality(Qt::ApplicationModal);

  int answer = 0;
  bool done = false;
  // The answer is found by matching the clicked button pointer against the created ones, in the
  // order of defs.
  QObject::connect(&box, &QMessageBox::buttonClicked, &box, [&](QAbstractButton* b) {
    for (size_t i = 0; i < made.size(); ++i)
      if (made[i] == b) answer = defs[i].answer;
    done = true;
  });
  // A box closed without a click still ends the wait through finished.
  QObject::connect(&box, &QDialog::finished, &box, [&](int) { done = true; });
  box.show();

  BoxSeen seen;
  seen.box = title;
  seen.title = title;
  seen.text = text;
  for (const Def& d : defs) seen.buttons << QString(d.text).remove(QLatin1Char('&'));
  BoxWait(&box, seen, [&] { return !done; }, [&](const QString& which) { return FindBoxButton(&box, which); });
  // With no button clicked, a lone OK box answers OK and any other set answers Cancel, even YesNo,
  // which has no Cancel button.
  if (answer == 0) answer = defs.size() == 1 ? AnswerOk : AnswerCancel;  // closed without a button
  activation.HideBox(&box);
  return answer;
}

}  // namespace brq
