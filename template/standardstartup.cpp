/*
 * Builds the named start-up steps the register windows share and runs a window's start-up plan. A
 * paint hold covers the whole run. On success, the plan's finish step enables the first field,
 * lifts the event suppression, focuses it and calls StartupFinished, and then the screenshot hook
 * may run.
 */
#include "template/standardstartup.h"

#include <QCoreApplication>
#include <QEvent>

#include "platform/painthold.h"
#include "sub/language.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "template/fieldcheck.h"
#include "template/masterwindow.h"
#include "template/screenshot.h"

namespace brq {

void OpenRegisterFiles(qint16& result, QLabel* fileLabel) {
  OpenSignFile(1, result);
  // A result of 1 stops the step, and any other value is replaced by 0 at the end.
  if (result == 1) return;
  OpenBusinessRegisterFile(2, result);
  if (result == 1) return;
  // The label shows the file opened on channel 2.
  if (fileLabel) fileLabel->setText(ChannelTable[2].FileName);
  result = 0;
}

StartupStep OpenRegisterFilesStep(QLabel* fileLabel) {
  return {QStringLiteral("OpenRegisterFiles"), [fileLabel](qint16& r) { OpenRegisterFiles(r, fileLabel); }};
}

StartupStep ReadSignRecordStep() {
  return {QStringLiteral("ReadSignRecord"), [](qint16& r) { ReadSignRecord(1, r); }};
}

StartupStep LoadLanguagesStep() {
  return {QStringLiteral("LoadLanguages"), [](qint16& r) { LoadLanguages(r); }};
}

StartupStep CheckRightsStep() {
  return {QStringLiteral("CheckProgramRights"), [](qint16& r) { CheckProgramRights(QStringLiteral("A"), r); }};
}

StartupStep HelpTextFlagStep(QLabel* helpLabel) {
  return {QStringLiteral("HelpTextFlag"), [helpLabel](qint16&) {
            if (HelpTextFlag == QLatin1String("N")) helpLabel->hide();
          }};
}

StartupStep HelpTextGreyStep(QList<QLabel*> helpLabels) {
  return {QStringLiteral("HelpTextFlag"), [helpLabels](qint16&) {
            if (HelpTextFlag != QLatin1String("N")) return;
            for (QLabel* help : helpLabels)
              if (help) help->setEnabled(false);
          }};
}

bool RunWindowStartup(MasterWindow* window, StartupPlan plan, QWidget* firstField) {
  // Any finish the plan already carried is replaced.
  plan.finish = [window, firstField] {
    EnableWhite(firstField);
    SuppressEvents = 0;
    firstField->setFocus(Qt::OtherFocusReason);
    window->StartupFinished();
  };
  PaintHold hold(window);
  const bool started = RunStartup(plan);
  // The hold is released before the screenshot hook grabs or paints the window.
  hold.Release();
  if (started) SaveScreenshotWhenAsked(window);
  return started;
}

}  // namespace brq
