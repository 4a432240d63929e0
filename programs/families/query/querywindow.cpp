/*
 * Builds the register query window and runs its listing and its deletion. The constructor lays out
 * a fixed form (BuildWindow) and then wires the handlers (ConnectHandlers). Load runs the start-up
 * plan, and the plan's finish does the first listing. FillRegisterList walks channel 1 record by
 * record, hands each line to RegisterListModel and lets ShowProgress publish the lines in batches.
 * DeleteSelectedRecord is reached by Enter or a double click; it works on the key stored with the
 * chosen line and ends by listing again. ListActive and SuppressEvents, set by DisableListBox,
 * EnableListBox and the deletion, keep the list's handlers idle while a listing or a deletion
 * runs.
 */
#include "programs/families/query/querywindow.h"

#include <QFontMetrics>
#include <QFrame>
#include <QStringBuilder>
#include <QStyle>
#include <QPalette>

#include "platform/colours.h"
#include "platform/fonts.h"
#include "platform/seams.h"
#include "sub/progload.h"
#include "sub/question.h"
#include "sub/records.h"
#include "sub/registerwalk.h"
#include "sub/runtime.h"
#include "template/fieldcheck.h"
#include "template/layout.h"
#include "template/programapp.h"
#include "template/screenshot.h"

namespace brq {

namespace {

// The window's size. The strips, the legend frame, the bottom row and the exit button are all
// placed from it, so changing it moves them all.
constexpr int kWidth = 13500;
constexpr int kHeight = 13755;
// The list's rectangle. The column rules run down to its bottom edge, the legend frame starts 90
// to the right of it and Strip2 sits 45 below it.
constexpr int kListLeft = 45;
constexpr int kListTop = 1035;
constexpr int kListWidth = 9150;
constexpr int kListHeight = 11985;

// Passed to AskDeleteRecord together with the key of the line to be deleted.
const QString kDeleteWord = QStringLiteral("BARQVIST");
const QString kSystem = QStringLiteral("BRQ");
const QString kVersionDate = QStringLiteral("2022-10-16");

// A label of built text, wrapped at its width, in `fore`.
QLabel* NoteLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height,
                  std::uint32_t fore) {
  // Word wrap is turned on here. Callers that need single-line text, such as the column heads, the
  // code legend, LblBfile and LblIndex, switch it off afterwards.
  QLabel* l = MakeLabel(parent, name, text, left, top, width, height);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetForeColour(l, fore);
  return l;
}

// A white bordered strip with a text on the left and a warning on the right.
void MakeStrip(QWidget* parent, const char* name, int top, const QString& left, std::uint32_t leftColour,
               const QString& right, std::uint32_t rightColour) {
  auto* strip = new QLabel(parent);
  strip->setObjectName(QLatin1String(name));
  strip->setFrameStyle(QFrame::Box | QFrame::Plain);
  // The strip spans the window less a 45 margin on each side: 13500 - 90 = 13410 wide.
  Place(strip, 45, top, kWidth - 90, 330);
  SetBackColour(strip, colour::White);
  const QByteArray leftName = QByteArray(name) + "Left";
  const QByteArray rightName = QByteArray(name) + "Right";
  NoteLabel(strip, leftName.constData(), left, 90, 45, 8900, 240, leftColour);
  // Placed inside the strip, the right label starts at 9100 and is 13500 - 9300 = 4200 wide, so it
  // ends at 13300, which is 110 short of the strip's right edge.
  NoteLabel(strip, rightName.constData(), right, 9100, 45, kWidth - 9300, 240, rightColour);
}

// The table codes of the whole suite and the programs that keep them (fixed text).
const char* const kLegend[] = {
    "BK-- B01 BlankettKoderna(Utskrifter)", "IST- I01 IntraStat TransaktionsTyper",
    "ISS- I02 IntraStat TransportSätt",     "ICT- I03 IncoTerms",
    "HLT- L01 HuvudLöneTyper HJQ-systemet", "KTK- S01 KontraktTyper XOB-systemet",
    "PT-- S02 PaketTyper",                  "PE-- S03 PaketEmballage",
    "BE-- S04 BundEmballage",               "BAK- S05 BeArbetningsKoder",
    "AMK- S06 AnMärkningsKoder",            "LPK- S07 LagerPlatsKoder",
    "VK-- V01-0 ValutaKurser(KursBeräka)",  "VK-- V01-1 GrundValutan(Egen)",
    "MVS- V02 MerVärdesSkatter",            "RK-- V03 RänteKoder",
    "BV-- V04 BetalningsVillkor",           "LV-- V05 LeveransVillkor",
    "LS-- V06 LeveransSätt",                "PTK- V07-0 PEFC-koderna",
    "FTK- V07-1 FSC-koderna",               "G1-- V08 GodsLeveransKrav",
    "G2-- V08 GodsLeveransKrav",            "EK-- V09 EnhetsKoder",
    "OTK- V10 OrderTyper",                  "ATK- V11 ArtikelTyper",
};

}  // namespace

// BuildWindow must run before ConnectHandlers, because ConnectHandlers hooks ListBox, which
// BuildWindow creates.
QueryWindow::QueryWindow() : MasterWindow(QStringLiteral("BRQF0100"), kWidth, kHeight) {
  BuildWindow();
  ConnectHandlers();
}

// ------------------------------------------------------------------ layout

void QueryWindow::BuildWindow() {
  RubText = NoteLabel(this, "RubText", QStringLiteral(" Fråga BaRQvistRegistret!"), 0, 0, kWidth, 420,
                      colour::White);
  RubText->setFont(SystemFont(QStringLiteral("Calibri"), 14.25, false));
  RubText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  RubText->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(RubText, colour::Green);
  PlaceHelpButton(kWidth - 285, 45);

  MakeStrip(this, "Strip1", 450,
            QStringLiteral("Om en nedan visad DataPost markeras så kan den ocksa tas bort då så önskas!"),
            colour::Blue, QStringLiteral("Var mycket försiktig vid borttag!"), colour::Red);

  // The model is a child of the window. The view only sees the lines that ShowProgress has
  // published.
  ListModel = new RegisterListModel(this);
  ListBox = new QListView(this);
  ListBox->setObjectName(QStringLiteral("ListBox"));
  ListBox->setModel(ListModel);
  // All lines share one font and one height, so the view need not measure each row of a long
  // listing.
  ListBox->setUniformItemSizes(true);
  ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListBox->setFont(SmallFieldFont());
  ListBox->setFrameStyle(QFrame::Box | QFrame::Plain);
  Place(ListBox, kListLeft, kListTop, kListWidth, kListHeight);
  SetBackColour(ListBox, colour::White);
  SetForeColour(ListBox, colour::Black);
  {
    // The highlight colours are set for both the active and the inactive groups. The chosen line
    // therefore keeps its navy highlight after the focus moves to the exit button, which is where
    // each listing and each deletion ends.
    QPalette p = ListBox->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
      p.setColor(group, QPalette::Highlight, VbColour(colour::Navy));
      p.setColor(group, QPalette::HighlightedText, VbColour(colour::White));
    }
    ListBox->setPalette(p);
  }

  // The column heads over the list and the rules between the columns stand
  // at the character columns of the list's fixed-width lines.
  const qreal charWidth = QFontMetricsF(ListBox->font()).horizontalAdvance(QLatin1Char('M'));
  // The x of the first character column: the list's left edge, plus its frame, plus the focus
  // margin of its style, plus one.
  const int textLeft = ListBox->x() + ListBox->frameWidth() +
                       ListBox->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListBox) + 1;
  // Character column n, counted from 1, starts (n - 1) character widths to the right. With an 'M'
  // 7 wide, column 6 lies at textLeft + 35. Fractional columns are allowed so that a rule can aim
  // at the middle of a column.
  const auto columnX = [&](qreal column) { return textLeft + qRound((column - 1) * charWidth); };
  struct Head {
    const char* name;
    const char* text;
    int column;
  };
  // The head columns follow the fields as RecordLine joins them. The heads at 1 and 6, with a rule
  // at 5, fit a four-character key and its space. Changing a field's width means moving these
  // heads and ruleColumns together.
  const Head heads[] = {{"LblHead0", "Nyckel", 1}, {"LblHead1", "DataFält 1", 6}, {"LblHead2", "2", 14},
                        {"LblHead3", "3", 18},     {"LblHead4", "4", 21},          {"LblHead5", "5", 42},
                        {"LblHead6", "6", 44},     {"LblHead7", "Datum", 47},      {"LblHead8", "Sign", 58},
                        {"LblHead9", "Antal", 63}};
  for (const Head& h : heads) {
    // Each head is made wide enough, shrunk to its text by adjustSize, and then moved so that its
    // left edge meets its column.
    QLabel* l = NoteLabel(this, h.name, QString::fromUtf8(h.text), 0, 825, 1000, 210, colour::DarkGrey);
    l->setWordWrap(false);
    l->adjustSize();
    l->move(columnX(h.column), l->y());
  }
  // In the blank column after each field.
  const int ruleColumns[] = {5, 13, 17, 20, 41, 43, 46, 57, 62};
  int n = 0;
  for (int column : ruleColumns) {
    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("Line%1").arg(++n));
    // Each rule is 15 wide and runs from 810, above the heads, down to the list's bottom: 1035 +
    // 11985 - 810 = 12210 high.
    Place(rule, 0, 810, 15, kListTop + kListHeight - 810);
    // columnX(column + 0.5) gives the middle of the blank character, and half the rule's width is
    // taken off so that the rule is centred there.
    rule->move(columnX(column + 0.5) - rule->width() / 2, rule->y());
    SetBackColour(rule, colour::DarkGrey);
    // The rules lie over the list, so they let mouse clicks through to it; raise keeps them drawn
    // above the list.
    rule->setAttribute(Qt::WA_TransparentForMouseEvents);
    rule->raise();
  }

  // The legend of table codes.
  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("Frame1"));
  frame->setFrameStyle(QFrame::Box | QFrame::Plain);
  // The frame starts 90 right of the list, at 45 + 9150 + 90 = 9285, and reaches to 45 from the
  // window's right edge, so it is 13500 - 9285 - 45 = 4170 wide.
  const int frameLeft = kListLeft + kListWidth + 90;
  const int frameWidth = kWidth - frameLeft - 45;
  // It starts 90 above the list and is 90 taller, so it ends level with the list's bottom.
  Place(frame, frameLeft, kListTop - 90, frameWidth, kListHeight + 90);
  SetBackColour(frame, colour::PanelGrey);
  NoteLabel(frame, "Frame1Caption", QStringLiteral("Notera"), 90, 0, 1000, 210, colour::NoteGrey);
  const int inner = frameWidth - 180;
  NoteLabel(frame, "LblNote1",
            QStringLiteral("Denna del visar de TabellKoder som hanteras i hela VENK-systymet och som vårdas via "
                           "BRQ-systemets avsedda program."),
            90, 240, inner, 660, colour::NoteGrey);
  NoteLabel(frame, "LblNote2",
            QStringLiteral("Nedanstående TabellKoder visar de som har kopp- lingar i VENK-systemet till olika "
                           "berörda program och felaktift borttag kan ge programfel."),
            90, 960, inner, 880, colour::NoteGrey);
  NoteLabel(frame, "LblNote3", QStringLiteral("Se nedan tillåtna TabellKoder för BRQ-systemet!"), 90, 1900, inner,
            420, colour::Red);
  NoteLabel(frame, "LblNote4", QStringLiteral("Kod     Program och vårdfunktion"), 90, 2400, inner, 240,
            colour::DarkGrey);
  QString legend;
  for (const char* line : kLegend) legend += QString::fromUtf8(line) + QLatin1Char('\n');
  // Drops the last newline, so the label has no empty row at its end.
  legend.chop(1);
  // 26 rows of 270 each, one row per entry of kLegend. Adding a legend entry means raising this
  // count too.
  QLabel* codes = NoteLabel(frame, "LblCodes", legend, 90, 2700, inner, 26 * 270, colour::Navy);
  // Unwrapped and in a fixed-width font, so the code column lines up across all the entries.
  codes->setWordWrap(false);
  codes->setFont(SystemFont(QStringLiteral("Courier New"), 8.25, true));
  NoteLabel(frame, "LblNote5",
            QStringLiteral("Notera att ovan visade TabellKoder inte är sortera- de som visat NyckelData utan att ovan "
                           "notering av tillåtna TabellKoder är sorterade på de program   som registrera "
                           "uppgifterna!"),
            90, 9900, inner, 1500, colour::NoteGrey);

  MakeStrip(this, "Strip2", kListTop + kListHeight + 45,
            QStringLiteral("Detta program gör kontroll av vissa fält och gör automatiskt justeringar av "
                           "felaktiiga fält i dataposten!"),
            colour::Green, QStringLiteral("Kontroll av 4 och 5 samt 6-fälten!"), colour::Red);

  // The bottom row: status line, file name, line count, exit button.
  const int rowTop = kHeight - 375 - 30;
  Place(Mb, 45, rowTop, 6300, 375);
  Place(Mf, 105, rowTop + 75, 6180, 225);
  LblBfile = NoteLabel(this, "LblBfile", QString(), 6390, rowTop, 4400, 375, colour::NoteGrey);
  LblBfile->setWordWrap(false);
  LblBfile->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  LblBfile->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(LblBfile, colour::PanelGrey);
  LblIndex = NoteLabel(this, "LblIndex", QString(), 10830, rowTop, 1400, 375, colour::DarkGrey);
  LblIndex->setWordWrap(false);
  LblIndex->setFont(SystemFont(QStringLiteral("Courier New"), 12, true));
  LblIndex->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LblIndex->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(LblIndex, colour::PanelGrey);
  CmdExit->setText(QStringLiteral("MEN&YN"));
  Place(CmdExit, kWidth - 1185 - 45, rowTop, 1185, 375);
  Mb->lower();
  Mf->raise();

  setTabOrder(ListBox, CmdExit);
  setTabOrder(CmdExit, CmdHelp);
  // No label takes the focus, so clicking a note leaves the focus where it is.
  for (QLabel* l : findChildren<QLabel*>()) l->setFocusPolicy(Qt::NoFocus);
}

void QueryWindow::ConnectHandlers() {
  // Enter reaches the deletion through ListBox_KeyPress, which first checks that the line has
  // text. A double click goes straight to DeleteSelectedRecord, which makes its own checks.
  OnGotFocus(ListBox, [this] { ListBox_GotFocus(); });
  OnKeyPress(ListBox, [this](qint16& k) { ListBox_KeyPress(k); });
  connect(ListBox, &QListView::doubleClicked, this, [this] { DeleteSelectedRecord(); });
  UseMenuExitPrompt(kSystem);
  SetCancelButton(CmdExit);
}

// ---------------------------------------------------------------- start-up

bool QueryWindow::Load() {
  StartupPlan plan;
  plan.versionDate = kVersionDate;
  // The register is opened on channel 1, ahead of the sign file and record on channel 2 and the
  // rights check.
  plan.steps.push_back({QStringLiteral("OpenRegisterFile"), [this](qint16& r) { OpenRegisterFile(r); }});
  // The query deletes records: the user's rights are checked as in every
  // program that changes data, from the user register on a channel of its own.
  plan.steps.push_back({QStringLiteral("OpenSignFile"), [](qint16& r) { OpenSignFile(2, r); }});
  plan.steps.push_back({QStringLiteral("ReadSignRecord"), [](qint16& r) { ReadSignRecord(2, r); }});
  plan.steps.push_back({QStringLiteral("CheckProgramRights"),
                        [](qint16& r) { CheckProgramRights(QStringLiteral("A"), r); }});
  plan.finish = [this] { FillRegisterList(); };
  const bool started = RunStartup(plan);
  // The screenshot is taken only after a full start-up, with the first listing already in place.
  if (started) SaveScreenshotWhenAsked(this);
  return started;
}

void QueryWindow::OpenRegisterFile(qint16& result) {
  OpenBusinessRegisterFile(1, result);
  // A result above 0 leaves early, so the file name is shown only once channel 1 has opened.
  if (result > 0) return;
  LblBfile->setText(ChannelTable[1].FileName);
}

void QueryWindow::CmdExit_Click() {
  CloseAllChannels();
  ExitCode = QStringLiteral("H");
  ReturnToMenu();
}

// ---------------------------------------------------------------- listing

QString QueryWindow::GroupOf(const QString& key) { return key.left(key.startsWith(QLatin1String("IS")) ? 3 : 2); }

QString QueryWindow::RecordLine(const RegisterRecord& r, const QString& date, const QString& number) {
  // Built in one piece: a listing makes one of these for every record.
  const QChar b = QLatin1Char(' ');
  // QStringBuilder's % gathers the pieces and allocates the line once. The fields are joined by
  // single spaces in the order of the column heads: key, three data fields, text, two more fields,
  // date, signature and running number.
  return r.Kod.str() % b % r.D1.str() % b % r.D2.str() % b % r.D3.str() % b % r.Text.str() % b % r.K1.str() % b %
         r.K2.str() % b % date % b % r.Signatur.str() % b % number;
}

void QueryWindow::FillRegisterList() {
  BeginWait();
  // The list is disabled and emptied before reading. This also sets SuppressEvents, so the list's
  // handlers do nothing while the listing runs.
  DisableListBox();
  ClearListBox();
  RecordCount = 0;
  ListLineCount = 0;
  // The walk starts from a key of four spaces, and CurrentKey then follows each record the walk
  // finds.
  CurrentKey = QStringLiteral("    ");
  LastGroup.clear();
  // One flag serves the whole listing and is handed to RunningNumber with every record.
  bool numberOverflowShown = false;
  RegisterWalk walk;
  walk.channel = 1;
  walk.key = CurrentKey;
  for (;;) {
    qint16 result = 0;
    if (!NextRegisterWalkRecord(walk, result)) break;
    CurrentKey = walk.key;
    ++RecordCount;
    // Keys that begin with IS are grouped by three characters and all others by two. So IST- and
    // ISS- form separate groups, while G1-- and G2-- fall into G1 and G2.
    const QString group = GroupOf(CurrentKey);
    if (group != LastGroup) {
      // A separator goes in only once more than one line has been listed, so the list never opens
      // with ----.
      if (ListLineCount > 1) {
        ListModel->AddSeparatorLine();
        ++ListLineCount;
      }
      LastGroup = group;
    }
    QString date;
    FormatDate8(CurrentRegister.Datum, date);
    std::uint32_t back = colour::White;
    // A blank date shows SAKNAS, padded to the ten characters of the date column, on a light red
    // line.
    if (date.trimmed().isEmpty()) {
      date = QStringLiteral("SAKNAS    ");
      back = colour::LightRed;
    }
    const QString number = RunningNumber(RecordCount, numberOverflowShown);
    ListModel->AddRecordLine(RecordLine(CurrentRegister, date, number), CurrentKey, back);

    // The line is already in the model when the limit is checked. On an abort, the loop leaves
    // before ListLineCount counts that line.
    if (ListLineCount > MaxListIndex) AbortOnIndexLimit();
    if (AbortFlag == 1) break;
    ++ListLineCount;
    // With now false, BatchDue decides from the pending lines and the time since the last publish.
    ShowProgress(false);
  }
  ShowProgress(true);
  // A listing stopped between a locked read and its rewrite leaves no lock
  // behind; the abort state stays as the listing left it.
  EndRegisterWalk(walk);
  EndWait();
  EnableListBox();
  CmdExit->setFocus(Qt::OtherFocusReason);
}

void QueryWindow::ShowProgress(bool now) {
  // Read before Publish, because Publish brings the pending count to 0.
  const int pending = ListModel->PendingLines();
  const qint64 at = TheClock().SteadyMs();
  // rowCount is the published count. With 1000 lines shown and 600 pending, 600 is at least 256
  // and at least 500, so a batch is due by count.
  if (!now && !RegisterListModel::BatchDue(ListModel->rowCount(), pending, at - progressShownMs_)) return;
  ListModel->Publish();
  // The count of lines added so far, also when the last record read added
  // none (an empty register keeps what the label showed).
  if (pending > 0 || ListLineCount > 0) LblIndex->setText(QString::number(ListLineCount));
  // The time is reset only when the list is published, so the time rule counts from the last
  // batch.
  progressShownMs_ = at;
}

// ---------------------------------------------------------------- deleting

int QueryWindow::CurrentPosition() const {
  const QModelIndex i = ListBox->currentIndex();
  return i.isValid() ? i.row() : -1;
}

void QueryWindow::DeleteSelectedRecord() {
  // While a listing or a deletion runs, or while the list is disabled, the handler only goes back
  // to the remembered line.
  if (SuppressEvents == 1 || ListActive == 0) {
    RestoreListPosition();
    return;
  }
  const int position = CurrentPosition();
  // Separators and the empty list have no record to delete.
  if (!ListModel->IsRecordLine(position) || ListModel->TextAt(position).size() < 4) {
    FocusExitButton();
    return;
  }
  // The record's own key as the listing found it, not the text shown.
  const QString key = ListModel->KeyAt(position);
  DisableButton(CmdExit);
  SuppressEvents = 1;
  // Kept one-based, so that 0 stands for no remembered line in RestoreListPosition.
  RememberedListPosition = position + 1;

  if (AbortFlag == 1) {
    // The last listing was broken off (at the list limit): the record layer
    // does no record work until a listing begins again. Nothing is read,
    // asked or deleted; the list is built anew.
    FillRegisterList();
    FocusExitButton();
    return;
  }
  qint16 result = 0;
  // A nonzero result leaves before the question, with nothing asked or deleted.
  ReadRecord(key, 1, 1, 0, result);
  if (result != 0) {
    FocusExitButton();
    return;
  }
  UnpackRegisterRecord();
  AskDeleteRecord(key, kDeleteWord);
  if (DialogAnswer != AnswerJa) {  // only Ja deletes; the record is given back
    UnlockRecord(key, 1, result);
    FocusExitButton();
    return;
  }
  DeleteRecord(key, 1, 1, result);
  // After the delete, the list is built again from the top, whatever the result was.
  FillRegisterList();
  FocusExitButton();
}

void QueryWindow::ListBox_KeyPress(qint16& keyAscii) {
  // 13 is the carriage return of the Enter key; any other key passes on untouched, and setting the
  // key to 0 stops Enter going further.
  if (keyAscii != 13) return;
  keyAscii = 0;
  // An empty line keeps the focus on the list. So does having no current line, because position -1
  // gives an empty text.
  if (ListModel->TextAt(CurrentPosition()).isEmpty()) {
    ListBox->setFocus(Qt::OtherFocusReason);
    return;
  }
  DeleteSelectedRecord();
}

void QueryWindow::ListBox_GotFocus() {
  if (ListActive == 1)
    HintSelectFromListOrClick(QStringLiteral("NYCKEL"));
  else
    RestoreListPosition();
}

// ---------------------------------------------------------------- the list

void QueryWindow::DisableListBox() {
  ListActive = 0;
  // A nonzero value, such as the one a deletion has set, is left as it is.
  if (SuppressEvents == 0) SuppressEvents = 1;
  ListBox->setEnabled(false);
  SetBackColour(ListBox, colour::LightGrey);
  YieldToUi();
}

void QueryWindow::EnableListBox() {
  ListActive = 1;
  // Ends the suppression of the start-up and of a deletion.
  SuppressEvents = 0;
  ListBox->setEnabled(true);
  SetBackColour(ListBox, colour::White);
  YieldToUi();
}

void QueryWindow::ClearListBox() {
  // Resets the model, so the view drops every line, whether published or not.
  ListModel->RemoveAll();
  RememberedListPosition = 0;
  IdleTicks = 0;
}

void QueryWindow::RestoreListPosition() {
  if (CurrentPosition() < 0) return;
  // Only a remembered line that lies within the published rows is selected. A value of 0, or one
  // past rowCount, leaves the current line alone.
  if (RememberedListPosition > 0 && RememberedListPosition <= ListModel->rowCount())
    ListBox->setCurrentIndex(ListModel->index(RememberedListPosition - 1));
  IdleTicks = 0;
}

// ---------------------------------------------------------------- main

int RunQueryProgram(int argc, char** argv) {
  // The application object is made before the window, since Qt needs one before any widget exists.
  ProgramApplication app(argc, argv);
  QueryWindow window;
  window.Load();
  return app.exec();
}

}  // namespace brq
