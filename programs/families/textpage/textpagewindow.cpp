/*
 * Builds and runs the window for one text page program from its settings row. Nine heading groups
 * of text rows sit in three columns, sized from the group widths. Rows then take input in
 * sequence: Ändra opens the language rows, and Enter or a full row moves the focus on, ending at
 * OK. OK saves the rows that differ from the snapshot taken at load and restarts the button
 * states. Load runs a start-up plan that opens the files, reads the sign record, checks rights on
 * first pages, loads languages and fills the rows. Nästa, ÅTER and MENYN leave for the
 * neighbouring program or the menu. SuppressEvents is raised around programmatic changes of rows
 * and focus.
 */
#include "programs/families/textpage/textpagewindow.h"

#include <QFontMetrics>
#include <QStringList>

#include "platform/colours.h"
#include "platform/fonts.h"
#include "platform/qcp1252.h"
#include "sub/brqbtext.h"
#include "sub/language.h"
#include "sub/notice.h"
#include "sub/progload.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "sub/spartblt.h"
#include "sub/validators.h"
#include "template/fieldcheck.h"
#include "template/layout.h"
#include "template/programapp.h"
#include "template/screenshot.h"

namespace brq {

namespace {

// Left edge of the first column's boxes in twips; the first column gets no gap, so its labels use
// the room between the margin and this edge.
constexpr int kFirstColumnLeft = 900;
// Between a column's widest box and the next column: the room of the next
// column's labels, more where their longest word needs it. Where the window
// has not that room left of the language panel, each column gets what its
// labels need as far as it goes; a label that still does not fit takes a
// smaller font.
constexpr int kColumnGap = 1000;
constexpr int kPanelClearance = 105;  // between the third column and the language panel
constexpr int kWindowMargin = 45;     // the first column's labels from the window's left edge
constexpr int kLabelInset = 60;       // a label's text from the boxes right of it
// Tops of the first, second and third group in each column; each group takes kTextRows rows at
// kRowPitch below its top.
constexpr std::array<int, 3> kGroupTops{810, 3600, 6390};
constexpr int kRowPitch = 270;
// Taller than the pitch, so neighbouring boxes overlap by 15 twips.
constexpr int kRowHeight = 285;
constexpr int kButtonTop = 9495;
constexpr int kPanelWidth = 2250;  // the language panel at the right


// Twips for a box holding this many characters: 15 characters give 135*15+105 = 2130, and 20 give
// 2805.
int BoxWidth(int characters) { return 135 * characters + 105; }

// The width a label's text needs in `font` for its longest word, in pixels.
int WidestWord(const QString& text, const QFont& font) {
  // Measures each blank-separated word on its own, since word wrap can break a label only at
  // blanks.
  const QFontMetrics m(font);
  int w = 0;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    w = qMax(w, m.boundingRect(word).width());
  return w;
}

// A label whose text does not fit it whole (a word wider than the label, or
// more lines than it is high) takes a smaller font, down to 6 points.
void FitLabelText(QLabel* label) {
  QFont f = label->font();
  const QRect room = label->contentsRect();
  // Wraps the text at the label's width with a practically unlimited height, then checks the
  // wrapped block and the longest word against the label's contents rectangle.
  auto fits = [label, &room](const QFont& font) {
    const QSize text =
        QFontMetrics(font).boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, label->text()).size();
    return WidestWord(label->text(), font) <= room.width() && text.width() <= room.width() &&
           text.height() <= room.height();
  };
  while (f.pointSizeF() > 6.0 && !fits(f)) f.setPointSizeF(f.pointSizeF() - 0.5);
  label->setFont(f);
}

// Removes trailing blanks only, leaving leading blanks; an all-blank text becomes empty.
QString RightTrimmed(QString text) {
  qsizetype n = text.size();
  while (n > 0 && text.at(n - 1) == QLatin1Char(' ')) --n;
  text.truncate(n);
  return text;
}

}  // namespace

// Builds the layout before connecting the handlers, because ConnectHandlers looks up rows and
// buttons that BuildWindow creates.
TextPageWindow::TextPageWindow(const TextPageSettings& settings)
    : MasterWindow(settings.program, settings.widthTwips, kTextPageHeightTwips), settings_(settings) {
  BuildWindow();
  ConnectHandlers();
}

// ------------------------------------------------------------------ layout

void TextPageWindow::BuildWindow() {
  const TextPageSettings& s = settings_;
  const TextChainTexts& chain = ChainTexts(s.chain);
  const int right = s.widthTwips;
  SetBackColour(this, colour::WindowGrey);

  // The title band and the instruction a little higher than the design's
  // 330 and 360 twips: the line of our title font needs 24 pixels, and the
  // instruction wraps to two lines on the narrower pages.
  RubText = MakeLabel(this, "RubText", chain.title, 0, 0, right, 360);
  RubText->setFont(SystemFont(QStringLiteral("Calibri"), 14.25, true));
  SetBackColour(RubText, colour::Red);
  SetForeColour(RubText, colour::White);
  // Placed from the right edge, so these labels follow the window width of each page.
  MakeLabel(this, "LblKod", QStringLiteral("Kod:"), right - 1290, 60, 420, 240)->setAlignment(Qt::AlignRight);
  LblPkod = MakeLabel(this, "LblPkod", QStringLiteral("??"), right - 810, 0, 450, 330);
  LblPkod->setFont(SystemFont(QStringLiteral("Arial"), 14.25, true));
  SetForeColour(LblPkod, colour::WindowGrey);
  PlaceHelpButton(right - 300, 0);

  // Its width is the window width minus 4500 twips, which leaves room for the two info labels at
  // the right.
  LblInstruction = MakeLabel(this, "LblInstruction", chain.instruction, 90, 390, right - 4500, 390);
  LblInstruction->setWordWrap(true);
  SetForeColour(LblInstruction, colour::Navy);
  LblInfo1 = MakeLabel(this, "LblInfo1", chain.info, right - 4350, 360, 4260, 210);
  LblInfo1->setAlignment(Qt::AlignRight);
  LblInfo2 = MakeLabel(this, "LblInfo2", s.secondInfo, right - 4350, 570, 4260, 210);
  LblInfo2->setAlignment(Qt::AlignRight);
  for (QLabel* l : {LblInfo1, LblInfo2}) SetForeColour(l, colour::NoteGrey);

  // Three columns of three groups; each column as wide as its widest box.
  std::array<int, 3> widest{};
  // Groups 0-2 form column 0, 3-5 column 1, and 6-8 column 2; each column is as wide as the box of
  // its widest group.
  for (int g = 0; g < kTextGroups; ++g)
    widest[size_t(g / 3)] = qMax(widest[size_t(g / 3)], BoxWidth(s.groups[size_t(g)].width));
  const int panelLeft = right - kPanelWidth;
  // Horizontal twips left over for the gaps in front of columns 1 and 2. For a 12840-twip page
  // with columns of widths 20, 15 and 20 characters: 12840-2250-105-900-2805-2130-2805 = 1845.
  const int room = panelLeft - kPanelClearance - kFirstColumnLeft - widest[0] - widest[1] - widest[2];
  std::array<int, 3> gap{};
  std::array<int, 3> need{};  // what the labels of a column need: their longest word
  // Starting at group 3 skips column 0, whose labels use the fixed room left of kFirstColumnLeft;
  // notes count too, because they sit in the same gutter.
  for (int g = 3; g < kTextGroups; ++g)
    for (const QString& text : {s.groups[size_t(g)].label, s.groups[size_t(g)].note})
      need[size_t(g / 3)] = qMax(need[size_t(g / 3)], PixelsToTwips(WidestWord(text, LabelFont()) + 2) + 2 * kLabelInset);
  // If both gaps get at least kColumnGap and their labels' needs, they take exactly that, and any
  // room beyond stays unused.
  if (room >= qMax(kColumnGap, need[1]) + qMax(kColumnGap, need[2])) {
    for (int c = 1; c < 3; ++c) gap[size_t(c)] = qMax(kColumnGap, need[size_t(c)]);
  } else {
    // Each column first what its labels need, up to half the room; what is
    // left goes to the column that needs more, then to both alike.
    int spare = room;
    // Each gap first gets its need, capped at half the room. Example: room 1845 with both needs
    // 800 gives gaps of 800 each and a spare of 245.
    for (int c = 1; c < 3; ++c) spare -= (gap[size_t(c)] = qMin(need[size_t(c)], room / 2));
    for (int c = 1; c < 3; ++c) {
      // A column whose need exceeded half the room takes more from the spare, at most the spare.
      // In the example neither column needs more, so both take 0.
      const int more = qBound(0, need[size_t(c)] - gap[size_t(c)], spare);
      gap[size_t(c)] += more;
      spare -= more;
    }
    // The rest is split, with the odd twip going to column 2; in the example 245 becomes 122 and
    // 123, giving gaps of 922 and 923.
    gap[1] += spare / 2;
    gap[2] += spare - spare / 2;
  }
  int left = kFirstColumnLeft;
  int gutterLeft = kWindowMargin;  // where the labels left of the column may start
  for (int column = 0; column < 3; ++column) {
    left += gap[size_t(column)];
    // Labels span from the gutter to kLabelInset short of the boxes and are right-aligned, so the
    // text ends just before the rows.
    const int labelWidth = left - kLabelInset - gutterLeft;
    for (int k = 0; k < 3; ++k) {
      // Groups are numbered down each column first: column 0 holds groups 1-3, column 1 groups
      // 4-6, and column 2 groups 7-9.
      const int g = column * 3 + k + 1;
      const TextGroupSettings& group = s.groups[size_t(g - 1)];
      const int top = kGroupTops[size_t(k)];
      const QByteArray labelName = "LblRub" + QByteArray::number(g);
      // Starts 30 twips above the first row; the 720-twip height allows a two-line label, and
      // FitLabelText shrinks the font when the text does not fit.
      QLabel* label = MakeLabel(this, labelName.constData(), group.label, gutterLeft, top - 30, labelWidth, 720);
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignRight | Qt::AlignTop);
      FitLabelText(label);
      LblRub[size_t(g - 1)] = label;
      const QByteArray badgeName = "LblNr" + QByteArray::number(g);
      // The group number badge sits below the label, 390 twips left of the boxes.
      QLabel* badge = MakeLabel(this, badgeName.constData(), QString::number(g), left - 390, top + 750, 300, 330);
      badge->setFont(SystemFont(QStringLiteral("MS Sans Serif"), 12, true));
      badge->setAlignment(Qt::AlignCenter);
      SetBackColour(badge, colour::LightRed);
      if (!group.note.isEmpty()) {
        const QByteArray noteName = "LblNote" + QByteArray::number(g);
        QLabel* note = MakeLabel(this, noteName.constData(), group.note, gutterLeft, top + 1170, labelWidth, 1200);
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignRight | Qt::AlignTop);
        SetForeColour(note, colour::Blue);
        FitLabelText(note);
      }
      for (int i = 0; i < kTextRows; ++i) {
        auto* row = new QLineEdit(this);
        row->setObjectName(QStringLiteral("TxtRub%1_%2").arg(g).arg(i));
        row->setFont(SmallFieldFont());
        // Row 0 always takes the group width, and rows 1-9 take otherRowsWidth when it is
        // non-zero. For "12U/10", row 0 holds 12 characters and the others 10, each box sized to
        // its own width.
        const int width = (i > 0 && group.otherRowsWidth > 0) ? group.otherRowsWidth : group.width;
        row->setMaxLength(width);
        Place(row, left, top + i * kRowPitch, BoxWidth(width), kRowHeight);
        TxtRub[size_t(g - 1)][size_t(i)] = row;
      }
    }
    // The next column's labels start just right of this column's widest box, not of the current
    // group's box.
    gutterLeft = left + widest[size_t(column)] + kLabelInset;
    left += widest[size_t(column)];
  }

  // The language panel and the number of records.
  auto* panelCaption = MakeLabel(this, "LblSprak", QStringLiteral("Kod Språk"), panelLeft, 810, 1800, 240);
  SetForeColour(panelCaption, colour::Navy);
  PlaceLanguagePanel(panelLeft, 1080, 1725);
  LblAntal = MakeLabel(this, "LblAntal", QString(), panelLeft, 3600, 600, 330);
  LblAntal->setFont(SystemFont(QStringLiteral("Courier New"), 12, true));
  LblAntal->setAlignment(Qt::AlignCenter);
  SetBackColour(LblAntal, colour::PanelGrey);

  LblXfile = MakeLabel(this, "LblXfile", QString(), 90, 9180, 5400, 240);
  SetForeColour(LblXfile, colour::NoteGrey);

  // The buttons, each on its coloured frame label.
  auto button = [this](QPushButton* b, const char* name, const QString& caption, int left, std::uint32_t frame,
                       const char* frameName, const QFont& font = ButtonFont()) {
    return MakeFramedButton(this, name, caption, left, kButtonTop, frame, frameName, font, b);
  };
  CmdEdit = button(nullptr, "CmdEdit", QStringLiteral("&Ändra"), 90, colour::Teal, "RamEdit");
  CmdKlar = button(nullptr, "CmdKlar", QStringLiteral("&OK"), 1395, colour::Green, "RamKlar",
                   SystemFont(QStringLiteral("Calibri"), 9.75, true));
  const int leftOfPair = right - 2625;
  const int rightOfPair = right - 1320;
  // Last pages show ÅTER and MENYN; other pages show Nästa, with CmdExit as MENYN on first pages
  // and ÅTER on middle pages. So CmdNext and CmdMeny stay null on the pages without them, which
  // later code checks.
  if (IsLast()) {
    button(CmdExit, "CmdExit", QStringLiteral("&ÅTER"), leftOfPair, colour::Teal, "RamExit");
    CmdMeny = button(nullptr, "CmdMeny", QStringLiteral("MEN&YN"), rightOfPair, colour::Teal, "RamMeny");
  } else {
    CmdNext = button(nullptr, "CmdNext", QStringLiteral("&Nästa"), leftOfPair, colour::Navy, "RamNext");
    button(CmdExit, "CmdExit", IsFirst() ? QStringLiteral("MEN&YN") : QStringLiteral("&ÅTER"), rightOfPair,
           colour::Teal, "RamExit");
  }

  // The message bar spans the window width above the bottom, with Mf on top of Mb so the prompt
  // text shows.
  Place(Mb, 45, 9930, right - 90, 285);
  Place(Mf, 105, 9975, right - 210, 210);
  Mb->lower();
  Mf->raise();

  // Tab order: the rows group by group, then the buttons.
  QList<QWidget*> order;
  for (const auto& group : TxtRub)
    for (QLineEdit* row : group) order << row;
  order << CmdEdit << CmdKlar;
  if (CmdNext) order << CmdNext;
  order << CmdExit;
  if (CmdMeny) order << CmdMeny;
  order << CmdHelp;
  // Chains each widget to the next in the list; the null buttons are left out above, because
  // setTabOrder needs real widgets.
  for (int i = 1; i < order.size(); ++i) setTabOrder(order.at(i - 1), order.at(i));
  // Labels never take the focus, so tabbing and programmatic focus moves land only on rows and
  // buttons.
  for (QLabel* l : findChildren<QLabel*>()) l->setFocusPolicy(Qt::NoFocus);
}

// ---------------------------------------------------------------- handlers

void TextPageWindow::ConnectHandlers() {
  // Every row of every group gets all four handlers, including rows beyond the last language that
  // stay locked.
  for (int g = 1; g <= kTextGroups; ++g)
    for (int i = 0; i < kTextRows; ++i) ConnectRow(g, i);

  FixedPrompt(CmdEdit, QStringLiteral("Tryck [ÄNDRA] för ÄNDRA valfria BLANKETT-rader!"));
  connect(CmdEdit, &QPushButton::clicked, this, [this] { CmdEdit_Click(); });
  const QString system = QString::fromUtf16(kTextPageSystem);
  ButtonPrompt(CmdKlar, [system] { HintConfirmRecord(QStringLiteral("UPPDATERA"), system); });
  connect(CmdKlar, &QPushButton::clicked, this, [this] { CmdKlar_Click(); });
  const TextChainTexts& chain = ChainTexts(settings_.chain);
  if (CmdNext) {
    ButtonPrompt(CmdNext, [this, text = chain.nextPrompt] { Mf->setText(text); });
    connect(CmdNext, &QPushButton::clicked, this, [this] { CmdNext_Click(); });
  }
  // First pages describe ÅTER as the way back to the menu; other pages show the chain's text about
  // the previous page.
  if (IsFirst())
    ButtonPrompt(CmdExit, [system] { HintMenuButton(system); });
  else
    ButtonPrompt(CmdExit, [this, text = chain.backPrompt] { Mf->setText(text); });
  if (CmdMeny) {
    ButtonPrompt(CmdMeny, [] { HintMenuButton(MenuSystem.trimmed()); });
    connect(CmdMeny, &QPushButton::clicked, this, [this] { CmdMeny_Click(); });
  }
  SetCancelButton(CmdExit);
}

// Each of these buttons, on getting the focus, shows its prompt and turns Ändra back on, so
// leaving the rows by tabbing to a button offers editing again.
void TextPageWindow::ButtonPrompt(QPushButton* button, const std::function<void()>& prompt) {
  OnGotFocus(button, [this, prompt] {
    prompt();
    EnableButton(CmdEdit, colour::LightGreen);
  });
}

// The lambdas capture the group and row numbers by value, so each handler knows its own row.
void TextPageWindow::ConnectRow(int g, int i) {
  QLineEdit* row = Row(g, i);
  OnGotFocus(row, [this, g, i] { Row_GotFocus(g, i); });
  OnChange(row, [this, g, i] { Row_Change(g, i); });
  OnKeyPress(row, [this, g, i](qint16& k) { Row_KeyPress(g, i, k); });
  OnLostFocus(row, [this, g, i] { Row_LostFocus(g, i); });
}

// ------------------------------------------------------------ the rows

void TextPageWindow::Row_GotFocus(int g, int i) {
  // Builds the prompt from the group number, the language name of the row, and the group's ending,
  // so row i of group 4 names language i.
  QLineEdit* row = Row(g, i);
  Mf->setText(QStringLiteral("Ange RUBRIKT-text ") + QString::number(g) + QStringLiteral(" på ") +
              LanguageName[size_t(i)] + settings_.groups[size_t(g - 1)].promptEnding);
  // Remembered without trailing blanks; this is the text Enter or leaving the row restores when
  // the row is left empty.
  RowEntryText = RightTrimmed(row->text());
  SetFieldText(row, RowEntryText);
  // From row 2 on, an empty row falls back to row 1's text, so Enter on an empty row copies row 1.
  // Row 1 itself has no such fallback.
  if (RowEntryText.isEmpty() && i > 1) RowEntryText = Row(g, 1)->text();
  SetBackColour(row, colour::Yellow);
}

void TextPageWindow::Row_Change(int g, int i) {
  QLineEdit* row = Row(g, i);
  // Only what a record can hold reaches a row, also when it is pasted.
  const QString text = row->text();
  QString kept;
  QChar refused;
  // Keeps every character that Windows-1252 can encode and notes the first one it cannot, so a
  // paste with several such characters yields one notice.
  for (QChar c : text) {
    if (IsCp1252(c))
      kept += c;
    else if (refused.isNull())
      refused = c;
  }
  // Returns after filtering, so a filtered text never triggers the automatic accept below.
  if (!refused.isNull()) {
    SetFieldText(row, kept);
    (void)Show(StandardBoxNotice(RefusedCharacterText(refused)));
    return;
  }
  // A row typed up to its maximum length is accepted as if Enter were pressed, moving the focus
  // on.
  if (text.size() == row->maxLength()) AcceptRubText(g, i);
}

void TextPageWindow::Row_KeyPress(int g, int i, qint16& keyAscii) {
  // Only Enter (13) is handled; setting it to 0 consumes the key so the box does not receive it.
  if (keyAscii != 13) return;
  keyAscii = 0;
  QLineEdit* row = Row(g, i);
  // An empty row takes back its remembered text before accepting, so Enter alone keeps or copies
  // the previous value.
  if (row->text().isEmpty()) SetFieldText(row, RowEntryText);
  AcceptRubText(g, i);
}

void TextPageWindow::Row_LostFocus(int g, int i) {
  QLineEdit* row = Row(g, i);
  // Leaving an empty row restores its remembered text. Only enabled rows turn white, so locked
  // rows keep their grey.
  if (row->text().isEmpty()) SetFieldText(row, RowEntryText);
  if (row->isEnabled()) SetBackColour(row, colour::White);
}

void TextPageWindow::AcceptRubText(int g, int i) {
  QLineEdit* row = Row(g, i);
  // An empty row cannot be accepted, and the focus stays on it.
  if (row->text().isEmpty()) {
    row->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The case rule is applied on accept, so the row shows the same text that EditedRows saves.
  QString text = ApplyCaseRule(row->text(), settings_.groups[size_t(g - 1)].caseRule);
  (void)Show(PadAfterBlanks(text, qint16(row->maxLength())));
  SetFieldText(row, text);
  QWidget* next = nullptr;
  std::uint32_t back = colour::White;
  // Moves to the next language row up to WindowLastLanguage, then to row 0 of the next group, and
  // after the last group to OK. For example, with WindowLastLanguage 2, Enter on group 4 row 2
  // goes to group 5 row 0.
  if (i < WindowLastLanguage) {
    next = Row(g, i + 1);
  } else if (g < kTextGroups) {
    next = Row(g + 1, 0);
  } else {
    next = CmdKlar;
    back = colour::LightGreen;
  }
  next->setEnabled(true);
  SetBackColour(next, back);
  next->setFocus(Qt::OtherFocusReason);
}

// ------------------------------------------------------------ window procedures

void TextPageWindow::ResetTextForm() {
  // Locks before clearing, so no row is enabled while it is emptied.
  LockTextBoxes();
  ClearTextBoxes();
  DisableTextButtons();
}

void TextPageWindow::LockTextBoxes() {
  for (const auto& group : TxtRub)
    for (QLineEdit* row : group) {
      row->setEnabled(false);
      SetBackColour(row, colour::LightGrey);
    }
}

void TextPageWindow::UnlockLanguageRows() {
  // Opens only rows for loaded languages, stopping at kTextRows even if WindowLastLanguage were
  // larger.
  for (const auto& group : TxtRub)
    for (int i = 0; i <= WindowLastLanguage && i < kTextRows; ++i) {
      group[size_t(i)]->setEnabled(true);
      SetBackColour(group[size_t(i)], colour::White);
    }
}

void TextPageWindow::DisableTextButtons() {
  DisableButton(CmdEdit);
  DisableButton(CmdKlar);
  if (CmdNext) DisableButton(CmdNext);
}

void TextPageWindow::ClearTextBoxes() {
  // Saved and restored rather than reset to 0, so a caller that had already suppressed events
  // keeps that state.
  const qint16 saved = SuppressEvents;
  SuppressEvents = 1;
  for (const auto& group : TxtRub)
    for (QLineEdit* row : group) row->clear();
  SuppressEvents = saved;
}

void TextPageWindow::OpenTextFiles(qint16& result) {
  OpenSignFile(1, result);
  // A result of 1 stops at the first file that fails and leaves the file label unchanged; success
  // ends with result 0.
  if (result == 1) return;
  OpenTextRegisterFile(kTextChannel, result);
  if (result == 1) return;
  LblXfile->setText(ChannelTable[kTextChannel].FileName);
  result = 0;
}

// Collects only rows whose text, ignoring trailing blanks, differs from the snapshot in
// loadedRows_; unchanged rows stay empty in the returned edits.
TextPageEdits TextPageWindow::EditedRows() {
  TextPageEdits edits;
  for (int g = 1; g <= kTextGroups; ++g) {
    const CaseRule rule = settings_.groups[size_t(g - 1)].caseRule;
    for (int i = 0; i < kTextRows; ++i) {
      QLineEdit* row = Row(g, i);
      const QString now = row->text();
      // Comparing right-trimmed texts means added or removed trailing blanks alone do not count as
      // an edit.
      if (RightTrimmed(now) == RightTrimmed(loadedRows_[size_t(g - 1)][size_t(i)])) continue;
      // A row left without Enter takes its group's case now: what is saved is
      // what the row shows.
      const QString text = ApplyCaseRule(now, rule);
      if (text != now) {
        const qint16 saved = SuppressEvents;
        SuppressEvents = 1;
        row->setText(text);
        SuppressEvents = saved;
      }
      // The case-corrected text is both shown and saved, even for rows left by mouse or Tab
      // without Enter.
      edits[size_t(g - 1)][size_t(i)] = text;
    }
  }
  return edits;
}

// ---------------------------------------------------------------- buttons

void TextPageWindow::CmdEdit_Click() {
  UnlockLanguageRows();
  // The rows are opened before the buttons go: the button that had the focus
  // hands it to the first row and to no other control on the way.
  SuppressEvents = 1;
  Row(1, 0)->setFocus(Qt::OtherFocusReason);
  DisableTextButtons();
  DisableButton(CmdExit);
  SuppressEvents = 0;
  // The got-focus step runs here directly, because the focus moved while events were suppressed.
  if (Row(1, 0)->hasFocus()) Row_GotFocus(1, 0);
}

void TextPageWindow::CmdKlar_Click() {
  // Guards against clicks that arrive while OK is disabled, since the handler can be reached by
  // other routes than the enabled button.
  if (!CmdKlar->isEnabled()) return;
  EnterBusyMode();
  if (IsLast()) DisableButton(CmdMeny);
  DisableButton(CmdExit);
  // Edits are read before the rows are locked and the buttons disabled.
  const TextPageEdits edits = EditedRows();
  LockTextBoxes();
  DisableTextButtons();
  // Starts as failure, so only a save that sets result 0 refreshes the snapshot and enables Nästa.
  qint16 result = 1;
  SaveTextPage(settings_.pageCode, edits, result);
  if (result == 0) {
    // The page as saved is the page as it stands in the file now.
    for (int g = 1; g <= kTextGroups; ++g)
      for (int i = 0; i < kTextRows; ++i) loadedRows_[size_t(g - 1)][size_t(i)] = Row(g, i)->text();
  }
  SuppressEvents = 0;
  // Last pages have no Nästa; after saving they offer MENYN and put the focus on the exit button,
  // whatever the result.
  if (IsLast()) {
    EnableButton(CmdMeny, colour::LightYellow);
    FocusExitButton();
    return;
  }
  EnableButton(CmdEdit, colour::LightGreen);
  EnableButton(CmdExit, colour::LightYellow);
  // Nästa is enabled only after a successful save; on failure the focus goes to ÅTER instead.
  if (result == 0) {
    EnableButton(CmdNext, colour::LightGreen);
    CmdNext->setFocus(Qt::OtherFocusReason);
  } else {
    CmdExit->setFocus(Qt::OtherFocusReason);
  }
}

void TextPageWindow::CmdNext_Click() {
  // Checks for null because last pages have no Nästa button.
  if (!CmdNext || !CmdNext->isEnabled()) return;
  StartPage(settings_.nextProgram);
}

void TextPageWindow::CmdExit_Click() {
  if (IsFirst()) {
    SuppressEvents = 1;
    DisableButton(CmdExit);
    LockTextBoxes();
    DisableTextButtons();
    LeaveForMenu();
  }
  // On middle and last pages, previousProgram names the page before this one in its chain.
  StartPage(settings_.previousProgram);
}

void TextPageWindow::CmdMeny_Click() {
  if (!CmdMeny || !CmdMeny->isEnabled()) return;
  SuppressEvents = 1;
  DisableButton(CmdMeny);
  DisableButton(CmdExit);
  LockTextBoxes();
  DisableTextButtons();
  LeaveForMenu();
}

// Locks the whole window first, so no further input reaches it while the linked program starts and
// this one ends.
void TextPageWindow::StartPage(const QString& program) {
  SuppressEvents = 1;
  if (CmdMeny) DisableButton(CmdMeny);
  DisableButton(CmdExit);
  LockTextBoxes();
  DisableTextButtons();
  // The next program is named through TargetProgram and TargetSystem before StartLinkedProgram
  // runs, and the channels are closed first.
  TargetProgram = FixText(program, 8);
  TargetSystem = QString::fromUtf16(kTextPageSystem);
  CloseAllChannels();
  qint16 result = 1;
  StartLinkedProgram(result);
  EndProgram(result);
}

void TextPageWindow::LeaveForMenu() {
  CloseAllChannels();
  // ExitCode "H" is set before ReturnToMenu.
  ExitCode = QStringLiteral("H");
  ReturnToMenu();
}

// ---------------------------------------------------------------- start-up

bool TextPageWindow::Load() {
  // The plan's steps run in the order pushed; the rights step exists only on first pages.
  const TextPageSettings& s = settings_;
  StartupPlan plan;
  plan.versionDate = QString::fromUtf16(kTextPageVersionDate);
  plan.resetFields = [this] { ResetTextForm(); };
  plan.steps.push_back({QStringLiteral("OpenTextFiles"), [this](qint16& r) { OpenTextFiles(r); }});
  plan.steps.push_back({QStringLiteral("ReadSignRecord"), [](qint16& r) { ReadSignRecord(1, r); }});
  if (s.rightsCheck)
    plan.steps.push_back(
        {QStringLiteral("CheckProgramRights"), [](qint16& r) { CheckProgramRights(QStringLiteral("A"), r); }});
  plan.steps.push_back({QStringLiteral("LoadLanguages"), [](qint16& r) { LoadLanguages(r); }});
  plan.steps.push_back({QStringLiteral("LoadTextPage"), [this](qint16&) {
                          LblPkod->setText(settings_.pageCode);
                          // The row count shown depends on the loaded languages: rows past
                          // LastLanguage turn grey and stay locked for the whole session.
                          WindowLastLanguage = LastLanguage;
                          for (const auto& group : TxtRub)
                            for (int i = WindowLastLanguage + 1; i < kTextRows; ++i)
                              SetBackColour(group[size_t(i)], colour::LightGrey);
                          // Each group's record length is taken from row 0, so a group with
                          // "12U/10" passes 12.
                          for (int g = 1; g <= kTextGroups; ++g) MaxLen[size_t(g - 1)] = Row(g, 0)->maxLength();
                          TextPageRows rows;
                          for (int g = 1; g <= kTextGroups; ++g)
                            for (int i = 0; i < kTextRows; ++i) rows[size_t(g - 1)][size_t(i)] = Row(g, i)->text();
                          RecordCount = 0;
                          // The rows go in with their current texts, empty after the reset, and
                          // come back filled from the page's records, with RecordCount set.
                          LoadTextPage(settings_.pageCode, MaxLen, rows, RecordCount);
                          const qint16 saved = SuppressEvents;
                          // Filling rows with events suppressed keeps Row_Change from refusing
                          // characters or auto-accepting full rows during the load.
                          SuppressEvents = 1;
                          for (int g = 1; g <= kTextGroups; ++g)
                            for (int i = 0; i < kTextRows; ++i) {
                              QLineEdit* row = Row(g, i);
                              row->setText(rows[size_t(g - 1)][size_t(i)]);
                              // The snapshot takes the text as the box holds it, which is after
                              // setMaxLength may have cut it, so EditedRows compares like with
                              // like.
                              loadedRows_[size_t(g - 1)][size_t(i)] = row->text();
                            }
                          SuppressEvents = saved;
                          // The count label stays blank when the page has no records.
                          if (RecordCount > 0) LblAntal->setText(QString::number(RecordCount));
                        }});
  plan.finish = [this] {
    SuppressEvents = 0;
    if (CmdMeny) EnableButton(CmdMeny, colour::LightYellow);
    QWidget* first = nullptr;
    // A page with records opens in viewing mode with focus on Ändra; an empty page opens row 1 of
    // group 1 directly for entry.
    if (RecordCount > 0) {
      if (CmdNext) EnableButton(CmdNext, colour::LightGreen);
      if (IsLast()) EnableButton(CmdExit, colour::LightYellow);
      EnableButton(CmdEdit, colour::LightGreen);
      first = CmdEdit;
    } else {
      first = Row(1, 0);
      first->setEnabled(true);
      SetBackColour(first, colour::White);
    }
    first->setFocus(Qt::OtherFocusReason);
    StartupFinished();
  };
  // The screenshot is saved only after a successful start-up.
  const bool started = RunStartup(plan);
  if (started) SaveScreenshotWhenAsked(this);
  return started;
}

// ------------------------------------------------------------ main

int RunTextPageProgram(const QString& program, int argc, char** argv) {
  ProgramApplication app(argc, argv);
  const TextPageSettings* settings = FindTextPageProgram(program);
  // An unknown program name returns 2 before any window is created.
  if (!settings) return 2;
  TextPageWindow window(*settings);
  // The result of Load is not checked; the event loop runs either way.
  window.Load();
  return app.exec();
}

}  // namespace brq
