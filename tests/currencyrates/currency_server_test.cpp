// BRQV0100 with the installation's record files on the record server: the
// sibling ledgers' registers are looked for there, not on the local disk,
// and a country their suppliers or customers use is kept, as it is with the
// files on the local disk.
#include <QDir>
#include <QFile>

#include "admin/drivewalk.h"
#include "admin/recordcopy.h"
#include "tests/currencyrates/currency_fixture.h"
#include "tests/support/recordserver.h"

namespace brq::test {
namespace {

QString Refusal(const QString& first) { return JoinParagraphs({first, QStringLiteral("Önskat BORTTAG är EJ tillåtet!")}); }

class CurrencyServerTest : public CurrencyFixture {
 protected:
  void SetUp() override {
    CurrencyFixture::SetUp();
    database_ = PrivateRecordServer::Get().CreateDatabase();
    SetRecordServer(PrivateRecordServer::Get().Setting(database_));
    // The tree's record files go to the server and leave the local disk.
    const std::string root = QFile::encodeName(tree.path()).toStdString();
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(ListLocalRecordFiles(root, names, error)) << error;
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
      std::size_t copied = 0;
      ASSERT_TRUE(CopyRecordFile({root + name, false}, {name, true}, copied, error)) << name << ": " << error;
      ASSERT_TRUE(QFile::remove(QFile::decodeName(QByteArray::fromStdString(root + name))));
    }
  }
  void TearDown() override {
    CurrencyFixture::TearDown();
    SetRecordServer("");
    PrivateRecordServer::Get().DropDatabase(database_);
  }
  std::string database_;
};

TEST_F(CurrencyServerTest, TheSiblingRegistersOnTheServerKeepTheCountriesTheirPartnersUse) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(window->SupplierFileOpen, 1);
  EXPECT_EQ(window->CustomerFileOpen, 1);
  const struct {
    const char* code;
    QString refusal;
  } cases[] = {
      {"FI", Refusal(QStringLiteral("Vald LANDS-kod 'FI' har LEVERANTÖRER registrerade!"))},
      {"DE", Refusal(QStringLiteral("Vald LANDS-kod 'DE' har KUNDER registrerade!"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    seams->boxes.seen.clear();
    OpenByCode(QLatin1String(c.code));
    ASSERT_EQ(window->RecordMode, 2);
    Click(window->CmdBort);
    ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
    EXPECT_EQ(seams->boxes.seen.at(0).text, c.refusal);
    Click(window->CmdBryt);
  }
  EXPECT_EQ(seams->boxes.unexpected, 2);
}

}  // namespace
}  // namespace brq::test
