/*
 * Tests the signature record: a 252-column fixed layout described by a list of 62 fields, each a
 * 1-based column and a width, read and written through Field and SetField. Pack and unpack must
 * round-trip every byte, and the named field constants must read their columns. NormaliseSignFlags
 * rewrites the J/N flag columns under rules that depend on other columns. CheckProgramRights
 * decides from the allow flags and the per-slot system codes and rights whether a signature may
 * run a program for a function code. The write tests check which columns each write kind changes.
 */
#include <gtest/gtest.h>

#include "platform/qcp1252.h"
#include "sub/sys_sign.h"

namespace brq {
namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

QString AllBytes(int length) {
  QByteArray b;
  // 11 shares no factor with 256, so 256 consecutive positions hold every byte once.
  for (int i = 0; i < length; ++i) b += static_cast<char>((i * 11 + 3) % 256);
  return FromCp1252(b);
}

TEST(SignRecord, SixtyTwoFieldsCoverEveryColumnOnce) {
  const QList<SignColumns>& f = SignRecordFields();
  ASSERT_EQ(f.size(), 62);
  // Each field must start where the previous one ended, starting at column 1, so the list has no
  // gaps or overlaps and ends exactly at the record length.
  int next = 1;
  for (const SignColumns& c : f) {
    EXPECT_EQ(c.column, next);
    next = c.column + c.width;
  }
  EXPECT_EQ(next, kSignRecordLength + 1);
}

TEST(SignRecord, PackAndUnpackRoundTripByteForByte) {
  // 252 is exactly one record; the longer buffers check that packing leaves the bytes past the
  // record alone.
  for (int length : {252, 300, 1024}) {
    const QString original = AllBytes(length);
    SignRecord r;
    UnpackSignRecord(original, r);
    QString buffer = original;
    buffer.replace(0, kSignRecordLength, QString(kSignRecordLength, QLatin1Char(' ')));
    PackSignRecord(r, buffer);
    EXPECT_EQ(ToCp1252(buffer), ToCp1252(original)) << length;
  }
  SignRecord shortOne;
  // A short buffer fills only the signature; columns() is expected to return the other 248 columns
  // as blanks.
  UnpackSignRecord("ABCD", shortOne);
  EXPECT_EQ(shortOne.Field(kSignSignatur), "ABCD");
  EXPECT_EQ(shortOne.columns(), "ABCD" + QString(248, QLatin1Char(' ')));
}

TEST(SignRecord, NamedFieldsReadTheirColumns) {
  QString buffer(kSignRecordLength, QLatin1Char('.'));
  // Columns are 1-based, so column c is string index c-1.
  auto put = [&](int column, const char* text) { buffer.replace(column - 1, int(strlen(text)), U(text)); };
  put(1, "ABCD");
  // Columns 43, 44 and 45 hold the system, BRQ and other-system allow flags, one character each.
  put(43, "NJX");
  // For slot 3 the system code sits at column 52 and its right at column 78.
  put(46 + 3 * 2, "BRQ");
  put(75 + 3, "A");
  put(89, "N");
  put(117, "H01");
  put(142, "J");
  // A 12-character timestamp is split into an 8-character date and a 4-character time, so 143-150
  // is the date and 151-154 the time.
  put(143, "202601011230");
  put(155, "202612131745");
  put(167, "007");
  SignRecord r;
  UnpackSignRecord(buffer, r);
  EXPECT_EQ(r.Field(kSignSignatur), "ABCD");
  EXPECT_EQ(r.Field(kAllowSysPrograms), "N");
  EXPECT_EQ(r.Field(kAllowBrqPrograms), "J");
  EXPECT_EQ(r.Field(kAllowOtherSystems), "X");
  EXPECT_EQ(r.Field(SystemCodeColumns(3)), "BRQ");
  EXPECT_EQ(r.Field(SystemRightColumns(3)), "A");
  EXPECT_EQ(r.Field(kMenuTextFlag), "N");
  EXPECT_EQ(r.Field(kStartCode), "H01");
  EXPECT_EQ(r.Field(kHelpTextFlag), "J");
  EXPECT_EQ(r.Field(kSignInDate), "20260101");
  EXPECT_EQ(r.Field(kSignInTime), "1230");
  EXPECT_EQ(r.Field(kSignOffDate), "20261213");
  EXPECT_EQ(r.Field(kSignOffTime), "1745");
  EXPECT_EQ(r.Field(kCompanyId), "007");
}

TEST(NormaliseSignFlags, BlankRecord) {
  SignRecord r;
  NormaliseSignFlags(r);
  // On a blank record these flag columns become "N", while the help and menu flags default to "J"
  // and the date at 121-128 stays blank.
  for (int c : {129, 130, 131, 132, 133, 195, 199, 200, 201, 202, 203, 213, 214, 215, 216})
    EXPECT_EQ(r.Field({c, 1}), "N") << c;
  EXPECT_EQ(r.Field(kHelpTextFlag), "J");
  EXPECT_EQ(r.Field(kMenuTextFlag), "J");
  EXPECT_EQ(r.Field({121, 8}), QString(8, QLatin1Char(' ')));
  for (SignColumns f : {kAllowSysPrograms, kAllowBrqPrograms, kAllowOtherSystems})
    EXPECT_EQ(r.Field(f), " ") << "the allow flags are not normalised";
  QString others = r.columns();
  // 89 and 142 are the menu and help text flags; after blanking every column that was normalised,
  // the record must be all blanks again.
  for (int c : {89, 129, 130, 131, 132, 133, 142, 195, 199, 200, 201, 202, 203, 213, 214, 215, 216}) others[c - 1] = ' ';
  EXPECT_EQ(others, QString(kSignRecordLength, QLatin1Char(' '))) << "no other column changes";
}

TEST(NormaliseSignFlags, Rules) {
  struct Case {
    const char* setup;  // column:value pairs
    int column;
    int width;
    const char* after;
  } cases[] = {
      {"200:N 121:20261213 129:J 130:J 131:J", 121, 8, "        "},
      {"200:N 121:20261213 129:J 130:J 131:J", 129, 3, "NNJ"},
      {"200:J 121:20261213 129:J 130:J", 121, 10, "20261213JJ"},
      {"200:x 121:20261213 129:J", 121, 9, "        N"},  // x becomes N, which then clears
      {"213:j 214:J 215:N 216:?", 213, 4, "NJNN"},
      {"142:N 89:n", 142, 1, "N"},
      {"142:N 89:n", 89, 1, "J"},
      {"142:x 89:N", 142, 1, "J"},
      {"195:J 199:j", 195, 5, "J   N"},
      {"44:j 43:  45:N", 43, 3, " jN"},
  };
  // Per these cases, "N" or any value other than "J" at column 200 blanks the date at 121 and sets
  // flags 129 and 130 to "N", while 131 keeps "J". Only an uppercase "J" survives at 213-216, 199
  // and 195, and the help and menu flags become "J" unless they hold "N". The allow flags at 43-45
  // are left as they are.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    SignRecord r;
    // Each pair is column:value, and the field width is taken from the value's length, so "43:"
    // writes nothing.
    for (const QString& pair : U(c.setup).split(' ', Qt::SkipEmptyParts)) {
      const int colon = pair.indexOf(':');
      const QString value = pair.mid(colon + 1);
      r.SetField({pair.left(colon).toInt(), int(value.size())}, value);
    }
    NormaliseSignFlags(r);
    EXPECT_EQ(r.Field({c.column, c.width}), U(c.after));
  }
}

struct Slot {
  int slot;
  const char* code;
  const char* right;
};

struct RightsCase {
  const char* allowSys;
  const char* allowBrq;
  const char* allowOther;
  std::vector<Slot> grants;
  const char* program;
  const char* functionCode;
  qint16 result;
};

// In these cases a "J" allow flag grants every program of its own kind (BRQ, SYS, or other systems
// such as FZM) but no other kind. Otherwise a slot whose code matches the program prefix must hold
// the right: "A" for A, "I" or "U" for U, and only "U" for I. Lowercase codes or rights are
// refused, and any matching slot from 1 to 10 can grant.
TEST(CheckProgramRights, DecisionTable) {
  const RightsCase cases[] = {
      {" ", "J", " ", {}, "BRQV0100", "A", 0},
      {" ", "J", " ", {{1, "BRQ", "X"}}, "BRQV0100", "A", 0},
      {" ", " ", " ", {{3, "BRQ", "A"}}, "BRQV0100", "A", 0},
      {" ", " ", " ", {{3, "BRQ", "U"}}, "BRQV0100", "A", 1},
      {" ", " ", " ", {{1, "BRQ", "X"}, {2, "BRQ", "A"}}, "BRQV0100", "A", 0},
      {" ", " ", " ", {{10, "BRQ", "A"}}, "BRQT0200", "A", 0},
      {" ", " ", "J", {}, "BRQV0100", "A", 1},
      {" ", " ", "J", {}, "FZMV0100", "A", 0},
      {" ", " ", "J", {}, "SYSV0100", "A", 1},
      {"J", " ", " ", {}, "SYSV0100", "A", 0},
      {"J", " ", " ", {}, "BRQV0100", "A", 1},
      {" ", " ", " ", {{1, "BRQ", "I"}}, "BRQV0100", "U", 0},
      {" ", " ", " ", {{1, "BRQ", "U"}}, "BRQV0100", "I", 1},
      {" ", " ", " ", {{1, "BRQ", "U"}}, "BRQV0100", "U", 0},
      {" ", " ", " ", {{1, "BRQ", "a"}}, "BRQV0100", "A", 1},
      {" ", " ", " ", {{1, "brq", "A"}}, "BRQV0100", "A", 1},
      {" ", "j", " ", {}, "BRQV0100", "A", 1},
      {" ", "N", " ", {{4, "FZM", "A"}}, "BRQV0100", "A", 1},
      {" ", " ", " ", {}, "BRQV0100", "A", 1},
  };
  for (const RightsCase& c : cases) {
    SignRecord r;
    r.SetField(kAllowSysPrograms, c.allowSys);
    r.SetField(kAllowBrqPrograms, c.allowBrq);
    r.SetField(kAllowOtherSystems, c.allowOther);
    std::string shown;
    for (const Slot& s : c.grants) {
      r.SetField(SystemCodeColumns(s.slot), s.code);
      r.SetField(SystemRightColumns(s.slot), s.right);
      shown += std::to_string(s.slot) + s.code + s.right + " ";
    }
    RightsDecision d = CheckProgramRights(r, c.program, "ABCD", c.functionCode);
    EXPECT_EQ(d.result, c.result) << c.allowSys << c.allowBrq << c.allowOther << " " << shown << c.program << " "
                                  << c.functionCode;
    // A refusal always carries a notice and a grant never does.
    EXPECT_EQ(d.notice.isEmpty(), c.result == 0);
  }
}

TEST(CheckProgramRights, RefusalShowsSignAndProgramAtTheirWidths) {
  // The signature is shown padded to 4 characters and the program name padded to 8.
  RightsDecision d = CheckProgramRights(SignRecord(), "BRQV01", "AB", "A");
  EXPECT_EQ(d.result, 1);
  EXPECT_EQ(d.notice, MessageNotice(2, U("Angivet SIGNATUR-id 'AB  ' tillåts EJ anropa BRQV01  -programmet!\r\n\r\n"
                                         "Kräver FUNKTIONS-kod 'A' tilldelad!\r\n\r\nÄndra SIGNATUREN via ZUV-menyn!")));
}

TEST(WriteSignRecord, KindsAndWhatTheyChange) {
  // The first argument "j" is refused, and the notice shows it next to the second argument.
  for (const char* kind : {"I", "U", "J", "N"}) EXPECT_TRUE(CheckSignWriteKind(kind, "N", "ABCD").isEmpty());
  EXPECT_EQ(CheckSignWriteKind("j", "N", "ABCD"),
            MessageNotice(3, U("Skrivning SIGNATUR-identitet 'ABCD' har EJ godkänd J/N-kod!\r\n\r\n"
                               "Hjälptext: j · Menytext: N")));

  const QString stored = AllBytes(kSignRecordLength);
  struct Case {
    const char* kind;
    SignColumns changed[2];
    const char* values[2];
  } cases[] = {
      {"U", {kSignOffDate, kSignOffTime}, {"20261213", "1745"}},
      {"I", {kSignInDate, kSignInTime}, {"20261213", "1745"}},
      {"N", {kHelpTextFlag, kMenuTextFlag}, {"N", "J"}},
  };
  for (const Case& c : cases) {
    SignRecord r;
    UnpackSignRecord(stored, r);
    ApplySignWrite(r, c.kind, "J", "20261213", "1745");
    QString expected = stored;
    for (int i = 0; i < 2; ++i) expected.replace(c.changed[i].column - 1, c.changed[i].width, c.values[i]);
    EXPECT_EQ(r.columns(), expected) << c.kind;
  }
}

}  // namespace
}  // namespace brq
