/*
 * Reads the printer choices file, fills the printer list and makes the chosen printer current,
 * then drives a print job on one shared device. SetControls must come first: every later step
 * works through the copied controls in `c_`, and the count timer exists only once it has run. A
 * job runs as PrintPageHead for each page (the first call also opens the job), CountLines and
 * PrintSpacerLine for the body, and EndPrintJob at the end. Most job steps first check AbortFlag,
 * which AskCancelPrint sets, and report back through `result`: 0 means go on, 1 means stop.
 * PageCount, LineOnPage and CurrentPosition are shared by all the steps, and ResetPrintState
 * zeroes them.
 */
#include "programs/families/print/printset.h"

#include <QFileInfo>
#include <cfenv>
#include <cmath>
#include <sys/stat.h>

#include "platform/colours.h"
#include "platform/printers.h"
#include "platform/qcp1252.h"
#include "platform/seams.h"
#include "platform/stdbox.h"
#include "sub/linkarea.h"
#include "sub/runtime.h"
#include "template/fieldcheck.h"
#include "template/masterwindow.h"

namespace brq {

namespace {

// The module name passed with open and read errors on the choices file.
const QString kModule = QStringLiteral("PRINTSET");
// SKRIVARE.DAT holds at most 15 short lines; a larger file is not one.
constexpr qint64 kChoiceFileBound = 64 * 1024;

// Is the file at the logical path a regular file within the bound? (Not a
// device, pipe or link, which could block or never end.)
bool ReadableChoiceFile(const QString& logical) {
  const auto real = RealPath(logical);
  if (!real) return true;  // the opener reports the missing file
  struct stat st {};
  // lstat does not follow a link, so a link is judged as itself and fails the regular-file test; a
  // failed lstat is left to the opener to report.
  if (::lstat(QFile::encodeName(*real).constData(), &st) != 0) return true;
  return S_ISREG(st.st_mode) && st.st_size <= kChoiceFileBound;
}

// The value the run-time library's Val gives two characters: blanks skipped,
// then digits with at most one decimal point.
double ValOf(const QString& text) {
  // Example: " 7" gives 7.0, "1.5.2" stops at the second point and gives 1.5, and a lone "." gives
  // 0. Only ASCII digits count.
  QString digits;
  bool point = false;
  for (const QChar c : text) {
    if (c == QLatin1Char(' ')) continue;
    if (c.isDigit() && c.unicode() < 128) {
      digits += c;
    } else if (c == QLatin1Char('.') && !point) {
      point = true;
      digits += c;
    } else {
      break;
    }
  }
  return digits.isEmpty() || digits == QLatin1String(".") ? 0.0 : digits.toDouble();
}

// Columns 1-2 of a line of SKRIVARE.DAT: the choice number 1..15, or 0.
int ChoiceNumber(const QString& line) {
  // The text test runs before the value test: "07" passes and gives 7, "16" fails, and " 9" sorts
  // below "01" and gives 0. "1 " also passes and gives 1.
  const QString number = line.left(2);
  if (number < QLatin1String("01") || number > QLatin1String("15")) return 0;
  const double value = ValOf(number);
  if (value != std::floor(value) || value < 1 || value > 15) return 0;
  return int(value);
}

// Round half to even, as the run-time library rounds.
qint32 RoundEven(double v) {
  // nearbyint rounds in the current mode, so the mode is set to ties-to-even for this one call and
  // then put back. Example: 22.5 gives 22 and 21.5 also gives 22.
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(v);
  std::fesetround(saved);
  return qint32(r);
}

}  // namespace

QString PrinterChoicePath() { return SystemFilePath(QStringLiteral("SKRIVARE.DAT")); }

QString ComparablePrinterName(const QString& name) {
  // Blanks are removed and the rest is upper-cased, so "hp laser" and "HPLASER" compare equal.
  QString s = name;
  s.remove(QLatin1Char(' '));
  return Cp1252Upper(s);
}

PrintSet::~PrintSet() = default;

void PrintSet::SetControls(const PrintControls& controls) {
  c_ = controls;
  if (!c_.LblLine) return;
  // The timer is parented to the line label; its tick clears the printer count shown by
  // FillPrinterList.
  countTimer_ = new ProgramTimer(
      c_.LblLine,
      [this] {
        // Stopped: the label shows something else by now.
        if (!countTimer_->isActive()) return;
        countTimer_->stop();
        c_.LblLine->clear();
      },
      1000);
}

void PrintSet::EndOpenJob() {
  // EndDocument is called only when a page was started; the device is released either way.
  if (device_ && PageCount > 0) device_->EndDocument();
  device_.reset();
}

QString PrintSet::PrinterText() const { return c_.CboPrnt ? Cp1252Upper(c_.CboPrnt->currentText()) : QString(); }

void PrintSet::ShowCount(QLabel* label, qint32 n) {
  if (!label) return;
  // The line label now counts lines: the printer count's tick must not clear it.
  if (label == c_.LblLine && countTimer_) countTimer_->stop();
  label->setText(QString::number(n));
}

// ------------------------------------------------------------ printer choices

void PrintSet::ReadPrinterChoices(qint16& result) {
  const QString path = PrinterChoicePath();
  result = 0;
  LockPrinterControls();
  // Every slot is blanked first, so a choice missing from the file stays empty.
  for (QString& slot : PrinterChoices) slot.clear();
  // A device, pipe, link or oversized file is reported as an open error and never read.
  if (!ReadableChoiceFile(path)) {
    ReportOpenError(path, kModule, result);
    result = 1;
    return;
  }
  OpenForInput(1, path, result);
  if (result == 1) return;
  for (;;) {
    if (TextAtEnd(1)) {
      CloseTextFile(1);
      result = 0;
      return;
    }
    QString line;
    if (!TextLineInput(1, line)) {
      ReportReadError(path, kModule, result);
      CloseTextFile(1);
      result = 1;
      return;
    }
    // Lines shorter than 5 characters are skipped. Columns 1-2 are the number and the rest goes to
    // that slot, so a later line with the same number overwrites an earlier one.
    if (line.size() >= 5) {
      const int number = ChoiceNumber(line);
      // One bad number ends the whole read with result 1; slots already filled keep their text.
      if (number == 0) {
        ShowMessage(QStringLiteral("Filen '") + path +
                        QStringLiteral("' måste UPPDATERAS via ZUV-menyns SKRIVARE-program!") + ParagraphBreak +
                        QStringLiteral("Data: ") + line,
                    KindWarning);
        CloseTextFile(1);
        result = 1;
        return;
      }
      PrinterChoices[size_t(number)] = line.mid(2);
    }
    YieldToUi();
  }
}

void PrintSet::FillPrinterList(qint16& result) {
  // No list at all means the catalogue failed (error, result 1); an empty list means no printers
  // are installed.
  const std::optional<QStringList> printers = ThePrinterCatalogue().InstalledPrinters();
  if (!printers) {
    ReportRuntimeError(QStringLiteral("Tilldela VAL av SKRIVARE kan EJ utföras!") + ParagraphBreak +
                       QStringLiteral("SKRIVAR-antal:") + StrNum(PrinterCount) + DotSeparator +
                       QStringLiteral("Modulen: PRINTSET"));
    result = 1;
    return;
  }
  if (printers->isEmpty()) {
    PrinterCount = 0;
    ShowMessage(QStringLiteral("Inga SKRIVARE finns INSTALLERADE för ARBETS-stationen!") + ParagraphBreak +
                    QStringLiteral("Utför INSTALLATION av SKRIVARE via WINDOWS-funktion!"),
                KindError);
    result = 1;
    return;
  }
  // On success the count is set, the font size goes back to 10 and the list is refilled from
  // scratch.
  PrinterCount = qint32(printers->size());
  PrintFontSize = 10;
  AbortFlag = 0;
  result = 0;
  c_.CboPrnt->clear();
  c_.CboPrnt->addItems(*printers);
  ShowCount(c_.LblLine, PrinterCount);
  // The count stays for a second while the start-up goes on and the window is
  // drawn; the timer's tick takes it away.
  if (countTimer_) countTimer_->start();
  YieldToUi();
}

void PrintSet::SelectPrinterChoice(int n) {
  LockPrinterControls();
  // Out of range, the error is reported and the return leaves both the selection and
  // SelectedChoice unchanged.
  if (n < 1 || n > 15) {
    ShowErrorReport(QStringLiteral("Angiven KOD för VAL av SKRIVARE får FELAKTIG parameter!") + ParagraphBreak +
                    QStringLiteral("SKRIVAR-valet:") + StrNum(n) + DotSeparator + QStringLiteral("Modulen: PRINTSET"));
    return;
  }
  c_.CboPrnt->setEditText(PrinterChoices[size_t(n)]);
  // Remembered so RejectTypedPrinter can put this choice's text back.
  SelectedChoice = qint16(n);
  YieldToUi();
}

void PrintSet::PromptPrinterChoice(const QString& what) {
  if (auto* w = Master(); w && w->Mf)
    w->Mf->setText(QStringLiteral("Välj SKRIVARE med [UPP]/[NER] för ") + what + QStringLiteral("-utskrift!"));
  SetBackColour(c_.CboPrnt, colour::Yellow);
  IdleTicks = 0;
  DisableButton(c_.CmdKlar);
}

void PrintSet::RejectTypedPrinter() {
  LockPrinterControls();
  ShowMessage(QStringLiteral("Tillåter ENDAST att VÄLJA visade SKRIVAR-val!"), KindWarning);
  SuppressEvents = 1;
  // The text goes back to the last valid choice, or is blanked if none has been selected, while
  // SuppressEvents is 1.
  c_.CboPrnt->setEditText(SelectedChoice >= 1 && SelectedChoice <= 15 ? PrinterChoices[size_t(SelectedChoice)]
                                                                       : QString());
  UnlockPrinterControls();
  SuppressEvents = 0;
  c_.CboPrnt->setFocus(Qt::OtherFocusReason);
}

void PrintSet::ActivateChosenPrinter(qint16& result) {
  LockPrinterControls();
  ChosenPrinterName = ComparablePrinterName(c_.CboPrnt->currentText());
  AbortFlag = 0;
  SetMasterEnabled(false);
  // result stays 1 unless a matching printer is made current.
  result = 1;
  bool matched = false;
  // Only the first entry whose comparable name matches is tried; each failure, or finding no
  // match, is reported. The controls are unlocked again on every path.
  for (qint32 i = 0; i < PrinterCount && i < c_.CboPrnt->count(); ++i) {
    const QString device = c_.CboPrnt->itemText(int(i));
    if (ComparablePrinterName(device) != ChosenPrinterName) continue;
    matched = true;
    if (ThePrinterCatalogue().MakeCurrent(device)) {
      ResetPrintState();
      result = 0;
    } else {
      ReportRuntimeError(QStringLiteral("Angiven SKRIVARE för PRINTER kan EJ tilldelas!") + ParagraphBreak +
                         QStringLiteral("SKRIVAR-antal:") + StrNum(PrinterCount) + DotSeparator +
                         QStringLiteral("Modulen: PRINTSET"));
    }
    break;
  }
  if (!matched)
    ShowMessage(QStringLiteral("Vald SKRIVARE fick EJ någon TRÄFF på INSTALLERADE skrivare!") + ParagraphBreak +
                    QStringLiteral("Gör KONTROLL av SKRIVARE via SKRIVAR-programmet!"),
                KindWarning);
  UnlockPrinterControls();
  SuppressEvents = 0;
  SetMasterEnabled(true);
  YieldToUi();
}

void PrintSet::LockPrinterControls() {
  DisableButton(c_.CmdBryt);
  // With no printers the list is not disabled; it only turns grey here, and red on unlock.
  if (PrinterCount > 0) {
    c_.CboPrnt->setEnabled(false);
    SetBackColour(c_.CboPrnt, colour::LightYellow);
  } else {
    SetBackColour(c_.CboPrnt, 0xEBEBEB);
  }
  // Events stay suppressed until the caller clears SuppressEvents, as RejectTypedPrinter and
  // ActivateChosenPrinter do.
  ForceSuppressEvents();
}

void PrintSet::UnlockPrinterControls() {
  c_.CmdBryt->setEnabled(true);
  SetBackColour(c_.CmdBryt, colour::LightRed);
  if (PrinterCount > 0) {
    c_.CboPrnt->setEnabled(true);
    SetBackColour(c_.CboPrnt, colour::White);
  } else {
    SetBackColour(c_.CboPrnt, colour::Red);
  }
  YieldToUi();
}

// ------------------------------------------------------------ print job

void PrintSet::BeginPrintJob(const QString& kind, qint16& result) {
  // An abort requested earlier stops the job before any device is opened.
  if (AbortFlag == 1) {
    result = 1;
    SuppressEventsTaken = 0;
    return;
  }
  // PageLimit is the position bound PrintSpacerLine works against: 15850 for "S" (orientation 1),
  // 11000 for "L" (orientation 2).
  if (kind == QLatin1String("S")) {
    PageLimit = 15850;
    PrintOrientation = 1;
  } else if (kind == QLatin1String("L")) {
    PageLimit = 11000;
    PrintOrientation = 2;
  } else {
    ShowErrorReport(QStringLiteral("Tilldelad TYP-kod '") + kind + QStringLiteral("' för UTSKRIFT är EJ godkänd!"));
    result = 1;
    return;
  }
  SetBackColour(c_.CmdBryt, colour::LightRed);
  c_.CmdBryt->setEnabled(true);
  AbortFlag = 0;
  result = 0;
  BusyMode = 1;
  // The job opens on the current printer with its first call.
  if (!device_) device_ = ThePrinterCatalogue().OpenJob(documentName_);
  if (!device_ || !device_->SetOrientation(PrintOrientation)) {
    ReportPrintError(QStringLiteral("ORIENTERING"), result);
    return;
  }
  if (!device_->SetFontName(QStringLiteral("COURIER NEW"))) {
    ReportPrintError(QStringLiteral("FONTEN"), result);
    return;
  }
  // BeginWait runs only when no wait is already pending.
  if (WaitPending == 0)
    BeginWait();
  else
    YieldToUi();
}

void PrintSet::PrintPageHead(const QString& title, qint16& result) {
  HintAbortFunction(QStringLiteral("UTSKRIFT"));
  if (AbortFlag == 1) {
    result = 1;
    SuppressEventsTaken = 0;
    return;
  }
  result = 0;
  // Centres the title: 11 characters give 28 - 5.5 = 22.5, which rounds to 22.
  TitleColumn = RoundEven(28.0 - double(title.size()) / 2.0);
  // Any name that sorts below 30 blanks is replaced by a fixed 30-character name.
  if (UserName < QString(30, QLatin1Char(' '))) UserName = FixText(QStringLiteral("VENK"), 30);
  // The first head also checks the font size and opens the job, always in "S" orientation;
  // JobStarted keeps this from running again.
  if (JobStarted == 0) {
    SetBackColour(c_.CboPrnt, colour::LightGrey);
    YieldToUi();
    documentName_ = title;
    CheckPrintFontSize(result);
    if (result == 1) return;
    BeginPrintJob(QStringLiteral("S"), result);
    if (result == 1) return;
    JobStarted = 1;
  }
  // The device gets a page break only from the second page on; the first page opens with the job
  // itself.
  if (PageCount > 0) {
    PrinterNewPage(result);
    if (result == 1) return;
  }
  CountNewPage(result);
  if (result == 1) return;
  if (!PrintHeadLines(title)) ReportPrintError(QStringLiteral("RADUTSKRIFT"), result);
}

bool PrintSet::PrintHeadLines(const QString& title) {
  PrintDevice* d = device_.get();
  if (!d) return false;
  const QDateTime now = TheClock().Now();
  const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd")).left(10) + QLatin1Char(' ') +
                        now.toString(QStringLiteral("HH:mm")).left(5);
  // The page number is padded to four digits: page 7 prints as "0007".
  QString pageText = QString::number(PageCount).rightJustified(4, QLatin1Char('0'));
  // The && chain stops at the first failing call, and PrintPageHead then reports the line step.
  // The last call sets the body font size.
  return
      // 1: an empty line, 10 points bold.
      d->SetFontSize(10) && d->SetBold(true) && d->Print(QString(), true) &&
      // 2: installation, date and time.
      d->PrintAt(5, FixText(InstallationName, 30), false) && d->SetBold(false) &&
      d->PrintAt(72, QStringLiteral("Datum: "), false) && d->SetBold(true) && d->Print(stamp, true) &&
      // 3: the title in 18 points.
      d->SetFontSize(18) && d->SetBold(true) && d->PrintAt(TitleColumn + 1, title, true) &&
      // 4: program, user and page.
      d->SetFontSize(10) && d->SetBold(false) && d->PrintAt(5, FixText(ProgramName, 8) + QLatin1Char(' '), false) &&
      d->SetBold(true) && d->Print(FixText(UserName, 30), false) && d->SetBold(false) &&
      d->PrintAt(85, QStringLiteral("Sida: "), false) && d->SetBold(true) && d->Print(pageText, true) &&
      // 5: the rule, 6 points from the fifth 10-point column.
      d->SetBold(false) && d->Tab(5) && d->SetFontSize(6) && d->Print(QString(150, QLatin1Char('=')), true) &&
      d->SetBold(true) && d->SetFontSize(PrintFontSize);
}

void PrintSet::CheckPrintFontSize(qint16& result) {
  // Only 8, 9 and 10 points are accepted; any other size stops the job before it opens.
  if (PrintFontSize == 10 || PrintFontSize == 9 || PrintFontSize == 8) {
    result = 0;
    return;
  }
  ShowMessage(QStringLiteral("För UTSKRIFTEN finns EJ angiven STORLEK på FONT enligt TILLÅTNA värden!") +
                  ParagraphBreak + QStringLiteral("FONT-sorlek: ") + StrNum(PrintFontSize),
              KindWarning);
  result = 1;
}

void PrintSet::PrinterNewPage(qint16& result) {
  if (AbortFlag == 1) {
    result = 1;
    SuppressEventsTaken = 0;
    return;
  }
  if (!device_ || !device_->NewPage()) {
    ReportPrintError(QStringLiteral("SIDBYTE"), result);
    return;
  }
  ReadPrinterPosition(result);
}

void PrintSet::CountNewPage(qint16& result) {
  if (AbortFlag == 1) {
    result = 1;
    SuppressEventsTaken = 0;
    return;
  }
  // The previous group is forgotten at each new page after the first.
  if (PageCount > 0) PreviousGroup.clear();
  // A request for page 1000 sets AbortFlag, so a job has at most 999 pages.
  if (PageCount >= 999) {
    AbortFlag = 1;
    ShowMessage(QStringLiteral("Önskad UTSKRIFT har MAX gällande 999 tillåtna SID-antal!") + ParagraphBreak +
                    QStringLiteral("Påbörjad UTSKRIFT avbryts!"),
                KindWarning);
    result = 1;
    return;
  }
  ++PageCount;
  ShowCount(c_.LblPage, PageCount);
  YieldToUi();
  LineOnPage = 0;
  CurrentPosition = 0;
  result = 0;
}

void PrintSet::CountLines(qint32 n, qint16& result) {
  if (AbortFlag == 1) {
    result = 1;
    SuppressEventsTaken = 0;
    return;
  }
  // Example: 98 lines plus 3 gives 101, which is over 99, so the job aborts.
  LineOnPage += n;
  if (LineOnPage < 0 || LineOnPage > 99) {
    AbortFlag = 1;
    ShowMessage(QStringLiteral("För UTSKRIFT ges EJ tillåtet RAD-nummer!") + ParagraphBreak +
                    QStringLiteral("RAD-nummer:") + StrNum(LineOnPage),
                KindWarning);
    result = 1;
    return;
  }
  ShowCount(c_.LblLine, LineOnPage);
  result = 0;
  ReadPrinterPosition(result);
}

void PrintSet::ReadPrinterPosition(qint16& result) {
  result = 0;
  const std::optional<int> y = device_ ? device_->PositionY() : std::nullopt;
  if (!y) {
    ReportPrintError(QStringLiteral("POSITION"), result);
    return;
  }
  CurrentPosition = *y;
  // Every printed line passes here: events run at the record layer's paced
  // rate, so a click on "&AvBryt" is still seen within the interval.
  YieldToUiPaced();
}

void PrintSet::PrintSpacerLine(const QString& bold, qint16& result) {
  // The spacer is skipped near the page end. With SpacerReserve 175 in "S" orientation, positions
  // above 15850 - 175 = 15675 get none.
  if (CurrentPosition > PageLimit - SpacerReserve) return;
  PrintDevice* d = device_.get();
  bool ok = d != nullptr;
  if (ok) {
    // The current size is saved, a 4-point empty line is printed and the size is put back; any
    // bold value other than "F" or "T" leaves bold unchanged.
    const double size = d->FontSize();
    ok = d->SetFontSize(4) && d->Print(QString(), true);
    if (ok && bold == QLatin1String("F")) ok = d->SetBold(false);
    if (ok && bold == QLatin1String("T")) ok = d->SetBold(true);
    ok = ok && d->SetFontSize(size);
  }
  if (!ok) {
    ReportPrintError(QStringLiteral("TOMRAD"), result);
    return;
  }
  ReadPrinterPosition(result);
}

void PrintSet::EndPrintJob(const QString& title, qint16& result) {
  SetMasterEnabled(false);
  AbortFlag = 0;
  BusyMode = 0;
  result = 0;
  EndWait();
  LockPrinterControls();
  // Chooses "sida" for exactly one page and "sidor" otherwise.
  const QString word = PageCount == 1 ? QStringLiteral("sida") : QStringLiteral("sidor");
  // With no pages there is no document to end, so only an information message is shown.
  if (PageCount == 0) {
    ShowMessage(QStringLiteral("Önskad UTSKRIFT av '") + title + QStringLiteral("' gav INGA sidor!") +
                    ParagraphBreak + QStringLiteral("Skrivare: ") + PrinterText(),
                KindInformation);
  } else if (!device_ || !device_->EndDocument()) {
    ReportPrintError(QStringLiteral("AVSLUTA"), result);
  } else {
    ShowMessage(QStringLiteral("Önskad UTSKRIFT av '") + title + QStringLiteral("' är UTFÖRD med") +
                    StrNum(PageCount) + QLatin1Char(' ') + word + QLatin1Char('!') + ParagraphBreak +
                    QStringLiteral("Skrivare: ") + PrinterText(),
                KindInformation);
  }
  // A document that could not be ended is ended by its device as it goes.
  device_.reset();
  UnlockPrinterControls();
  InactiveFieldColour = colour::LightGrey;
  // Zeroes the counters, so the next PrintPageHead opens a new job.
  ResetPrintState();
  SetMasterEnabled(true);
}

void PrintSet::ReportPrintError(const QString& step, qint16& result) {
  ReportRuntimeError(QStringLiteral("För ") + step + QStringLiteral(" gavs FELKOD och UTSKRIFTEN avbryts!") +
                     ParagraphBreak + QStringLiteral("Skrivare: ") + PrinterText());
  result = 1;
}

void PrintSet::AskCancelPrint(qint16& result) {
  auto* w = Master();
  if (w && w->Mf) {
    // The status text is saved for RestoreStatusLine while the question is shown.
    SavedStatusText = w->Mf->text();
    w->Mf->setText(QStringLiteral("Besvara VISAT meddelande!"));
    SetForeColour(w->Mf, colour::Black);
  }
  if (w && w->Mb) SetBackColour(w->Mb, colour::LightRed);
  DialogAnswer = qint16(StandardBox(QStringLiteral("Skall AVBRYT pågående UTSKRIFT utföras?"), PrinterText(),
                                    StdButtons::YesNo, StdIcon::Question, 2));
  RestoreStatusLine();
  // A yes clears the job flags and sets AbortFlag, so the next job step returns 1.
  if (DialogAnswer == AnswerYes) {
    DisableButton(c_.CmdBryt);
    InactiveFieldColour = colour::LightGrey;
    AbortFlag = 1;
    WaitPending = 0;
    JobStarted = 0;
    BusyMode = 0;
    SuppressEventsTaken = 0;
    result = 1;
  } else {
    result = 0;
  }
  YieldToUi();
}

void PrintSet::ResetPrintState() {
  if (countTimer_) countTimer_->stop();
  if (c_.LblPage) c_.LblPage->clear();
  if (c_.LblLine) c_.LblLine->clear();
  AbortFlag = 0;
  PreviousGroup.clear();
  // SpacerReserve goes back to 175 whenever the state is reset.
  SpacerReserve = 175;
  CurrentPosition = 0;
  JobStarted = 0;
  PageCount = 0;
  LineOnPage = 0;
  YieldToUi();
}

}  // namespace brq
