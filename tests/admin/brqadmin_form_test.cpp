// The record server's database as the admin tool tells and changes it:
// form, the upgrade from an earlier version's form and the rights it
// cannot take, a create or copy that upgrades first, and what a restore
// leaves outside the catalog.
#include "tests/admin/brqadmin_support.h"

namespace brq::test {
namespace {

// The record server's database as the admin tool sees it: which form it
// has, the upgrade from an earlier version's, and what a restore leaves.
class AdminForm : public Admin {
 protected:
  void UpgradeTheCountingVersion(bool defaults);
};


// The statements of the version that kept record counts, and the rights
// its set-up gave the programs' role `role` on every table there; with
// `defaults`, also as it gave them on every table made afterwards (the
// default privileges of the database's owner, which makes them; here the
// server's superuser).
std::string CountingVersion(const std::string& role, bool defaults = false) {
  return ReadFile(BRQ_SOURCE_DIR_PATH "/tests/support/counting_version.sql") +
         "; GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + role +
         (defaults ? "; ALTER DEFAULT PRIVILEGES GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO " + role : "");
}

// A database of the counting version with one file, UNIQUE.BTR.
void MakeCountingVersion(const DriveTree& tree, const std::string& role) {
  tree.Create("UNIQUE.BTR", 20, 4);
  ASSERT_EQ(tree.server()->Exec(tree.database(), CountingVersion(role)), "");
}

// What an upgrade of such a database (its programs' role `role`, `files`
// files, all counted) says it did.
std::string UpgradeDone(const std::string& role, const std::string& files) {
  return "dropped the triggers that kept record counts (on " + files + ") and their function brq_counted()\n"
         "dropped the count columns of the catalog (records, dupes)\n"
         "the programs' role " + role + " can no longer change the catalog (it reads it)\n";
}

// An installation on the local disk, under the tree, holding the record file
// /D/DAT/LOCAL.BTR (empty); its drive root.
std::string LocalInstallation(const DriveTree& tree) {
  const std::string root = tree.root() + "/install", setting = ::brq::RecordServer();
  std::filesystem::create_directories(root + "/D/DAT");
  SetRecordServer("");
  std::string error;
  EXPECT_TRUE(CreateRecordFile(root + "/D/DAT/LOCAL.BTR", 20, 4, false, error)) << error;
  SetRecordServer(setting);
  return root;
}

// A database made by the version that kept record counts (made here with
// that version's statements, on files of this version), its programs' role
// with the rights that version's set-up gave it, with or without the default
// privileges it made: `form` says what of that form is left and names the
// command that changes it; `upgrade` changes it and says what it did, and a
// second run has nothing to do. The files keep their records and go on
// working for the programs' role, which can no longer change the catalog nor
// gets rights on the tables made from then on.
TEST_F(AdminForm, UpgradeBringsADatabaseOfTheCountingVersionToThisVersionsForm) {
  for (const bool defaults : {false, true}) {
    SCOPED_TRACE(defaults ? "with the default privileges" : "without default privileges");
    UpgradeTheCountingVersion(defaults);
  }
}

void AdminForm::UpgradeTheCountingVersion(bool defaults) {
  DriveTree tree(Home::Server);
  ProgramsRoleNamed role(tree);
  const std::string owner = Ask(tree.server()->Setting(tree.database()), "SELECT current_user");
  const std::string unique = tree.Create("UNIQUE.BTR", 20, 4), dups = tree.Create("DUPS.BTR", 20, 4, true);
  {
    Channel u, d;
    ASSERT_EQ(u.Open(DriveTree::Logical("UNIQUE.BTR")), 0);
    ASSERT_EQ(d.Open(DriveTree::Logical("DUPS.BTR")), 0);
    for (const char* r : {"AAAA 1", "BBBB 2"}) ASSERT_EQ(u.Write(BtrOp::Insert, r), 0);
    for (const char* r : {"XXXX 1", "XXXX 2", "YYYY 3"}) ASSERT_EQ(d.Write(BtrOp::Insert, r), 0);
  }
  const auto uniqueRecords = AllRecords(unique), dupsRecords = AllRecords(dups);
  ASSERT_EQ(tree.server()->Exec(tree.database(), CountingVersion(role.name(), defaults)), "");
  const std::string asRole = ::brq::RecordServer() + " user=" + role.name();
  ASSERT_EQ(Ask(asRole, "INSERT INTO brq_rec_1(k, data) VALUES('CCCC', 'CCCC 3              ')"), "");
  ASSERT_EQ(Ask(asRole, "SELECT records FROM brq_file WHERE id = 1"), "3") << "the triggers count";

  AdminRun r = Call({"form"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "2 record files, in an earlier version's form:\n"
                   "  record counts kept by triggers on 2 record tables (function brq_counted())\n"
                   "  count columns in the catalog (records, dupes)\n"
                   "  the programs' role " + role.name() + " may change the catalog\n" +
                   (defaults ? "  default privileges give the programs' role " + role.name() + " rights on what " +
                                   owner + " makes\n"
                             : "") +
                   "brqadmin upgrade brings it to this version's form\n");
  r = Call({"upgrade"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, UpgradeDone(role.name(), "2 record tables") +
                       (defaults ? "dropped the default privileges that gave the programs' role " + role.name() +
                                       " rights on what " + owner + " makes\n"
                                 : "") +
                       "2 record files, in this version's form\n");
  r = Call({"upgrade"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "nothing to do: 2 record files, in this version's form\n");
  r = Call({"form"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "2 record files, in this version's form\n");

  EXPECT_EQ(Ask(asRole, "UPDATE brq_file SET record_length = 10"), "!42501");
  EXPECT_EQ(Ask(asRole, "SELECT count(*) FROM brq_file"), "2");
  EXPECT_EQ(Ask(tree.server()->Setting(tree.database()),
                "SELECT count(*) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid WHERE c.relname LIKE 'brq_rec_%'"),
            "0");
  EXPECT_EQ(Ask(tree.server()->Setting(tree.database()), "SELECT count(*) FROM pg_default_acl"), "0");
  SetRecordServer(asRole);
  {
    Channel u, d;
    ASSERT_EQ(u.Open(DriveTree::Logical("UNIQUE.BTR")), 0);
    ASSERT_EQ(d.Open(DriveTree::Logical("DUPS.BTR")), 0);
    EXPECT_EQ(StatOf(u), (Counts{3, 3}));
    EXPECT_EQ(StatOf(d), (Counts{3, 2}));
    EXPECT_EQ(d.Write(BtrOp::Insert, "YYYY 4"), 0);
    EXPECT_EQ(StatOf(d), (Counts{4, 2}));
  }
  PositionBlock none{};
  std::uint32_t len = 0;
  EngineCall(BtrOp::Reset, none, {}, len, {}, 0);
  SetRecordServer(tree.server()->Setting(tree.database()));
  EXPECT_TRUE(Verifies(unique));
  EXPECT_TRUE(Verifies(dups));
  EXPECT_EQ(AllRecords(unique).size(), uniqueRecords.size() + 1);
  EXPECT_EQ(AllRecords(dups).size(), dupsRecords.size() + 1);
}

// As the programs' role, what is the database owner's work is refused
// before anything is changed, saying who is connected and who owns the
// database: making a file, copying one or all to the server, the upgrade.
// The form, that role's rights in it included, is told to it as to the
// owner.
TEST_F(AdminForm, AsTheProgramsRoleNothingIsMadeOrUpgradedAndTheFormIsToldWhole) {
  DriveTree tree(Home::Server);
  ProgramsRoleNamed role(tree);
  const std::string setting = tree.server()->Setting(tree.database()), asRole = setting + " user=" + role.name();
  const std::string owner = Ask(setting, "SELECT current_user");
  MakeCountingVersion(tree, role.name());
  const std::string root = LocalInstallation(tree);
  const std::string earlier = "1 record file, in an earlier version's form:\n"
                              "  record counts kept by triggers on 1 record table (function brq_counted())\n"
                              "  count columns in the catalog (records, dupes)\n"
                              "  the programs' role " + role.name() + " may change the catalog\n"
                              "brqadmin upgrade brings it to this version's form\n";
  const std::string refused = "brqadmin: record server: connected as " + role.name() +
                              ", not as the database's owner " + owner +
                              ": creating files, copying them to the server and upgrading are the owner's work";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"upgrade"}, refused + "; nothing changed\n"},
      {{"create", tree.Real("NEW.BTR"), "--record-length", "20", "--key-length", "4"}, refused + "\n"},
      {{"copy", "server:" + tree.Real("UNIQUE.BTR"), "server:" + tree.Real("NEW.BTR")}, refused + "; nothing copied\n"},
      {{"copy", root + "/D/DAT/LOCAL.BTR", "server:/D/DAT/LOCAL.BTR"}, refused + "; nothing copied\n"},
      {{"copy-all", root, "server:"}, refused + "; nothing copied\n"},
  };
  ::setenv("BRQ_RECORD_SERVER", asRole.c_str(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[0] + " " + c.args[1] : c.args[0]);
    const AdminRun r = Call(c.args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  const AdminRun asItSees = Call({"form"});
  ::setenv("BRQ_RECORD_SERVER", setting.c_str(), 1);
  EXPECT_EQ(asItSees.exit, 1) << asItSees.err;
  EXPECT_EQ(asItSees.out, earlier);
  const AdminRun r = Call({"form"});
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_EQ(r.out, earlier);
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(ListServerRecordFiles(names, error)) << error;
  EXPECT_EQ(names, std::vector<std::string>{"/D/DAT/BRQ/UNIQUE.BTR"});
  // A role that may not read the catalog is told who reads the form whole.
  ASSERT_EQ(Ask(setting, "REVOKE SELECT ON brq_file FROM " + role.name() + "; SELECT 'revoked'"), "revoked");
  ::setenv("BRQ_RECORD_SERVER", asRole.c_str(), 1);
  const AdminRun unread = Call({"form"});
  ::setenv("BRQ_RECORD_SERVER", setting.c_str(), 1);
  EXPECT_EQ(unread.exit, 1);
  EXPECT_EQ(unread.out, "");
  EXPECT_NE(unread.err.find("permission denied for table brq_file (connected as " + role.name() +
                            ", which may not read all of it: the database's owner " + owner + " reads it whole)\n"),
            std::string::npos)
      << unread.err;
}

// Rights the programs' role has through PUBLIC or through a role whose
// rights it has are not the upgrade's to take: it takes the role's own,
// reads the form again, says what it did and what is left, and ends with
// exit code 1, run once or again; form says the same. Once they are revoked
// where they were given, the form is this version's.
TEST_F(AdminForm, RightsThroughOthersAreToldAsLeftByTheUpgradeAndTheForm) {
  const std::string writers = "brq_writers_" + std::to_string(::getpid());
  const struct {
    std::string through;
    std::function<std::string(const std::string& role)> give;
    std::string take;
  } cases[] = {
      {"PUBLIC", [](const std::string&) { return std::string("GRANT UPDATE ON brq_file TO PUBLIC"); },
       "REVOKE UPDATE ON brq_file FROM PUBLIC"},
      {writers,
       [&](const std::string& role) {
         return "DROP ROLE IF EXISTS " + writers + "; CREATE ROLE " + writers + "; GRANT UPDATE ON brq_file TO " +
                writers + "; GRANT " + writers + " TO " + role;
       },
       "DROP OWNED BY " + writers + "; DROP ROLE " + writers},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.through);
    DriveTree tree(Home::Server);
    ProgramsRoleNamed role(tree);
    MakeCountingVersion(tree, role.name());
    ASSERT_EQ(tree.server()->Exec(tree.database(), c.give(role.name())), "");
    const std::string& through = c.through;
    const std::string programs = "the programs' role " + role.name();
    AdminRun r = Call({"form"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "1 record file, in an earlier version's form:\n"
                     "  record counts kept by triggers on 1 record table (function brq_counted())\n"
                     "  count columns in the catalog (records, dupes)\n"
                     "  " + programs + " may change the catalog (also through " + through + ")\n"
                     "brqadmin upgrade brings it to this version's form, but for the rights through " + through + "\n");
    const std::string left = "1 record file, in an earlier version's form:\n"
                             "  " + programs + " may change the catalog (through " + through + ")\n"
                             "brqadmin upgrade does not take the rights through " + through +
                             ": revoke them where they were given\n";
    r = Call({"upgrade"});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_EQ(r.out, "dropped the triggers that kept record counts (on 1 record table) and their function"
                     " brq_counted()\n"
                     "dropped the count columns of the catalog (records, dupes)\n" +
                         programs + " lost its own rights to change the catalog (it reads it)\n" + left);
    for (const char* command : {"upgrade", "form"}) {
      SCOPED_TRACE(command);
      r = Call({command});
      EXPECT_EQ(r.exit, 1) << r.err;
      EXPECT_EQ(r.out, left);
    }
    ASSERT_EQ(tree.server()->Exec(tree.database(), c.take), "");
    r = Call({"upgrade"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "nothing to do: 1 record file, in this version's form\n");
  }
}

// A create or a copy to the server (one file or all) on a database of the
// counting version brings it to this version's form first and says so as
// the upgrade says it: workstations still on that version can no longer use
// it. Then it does what it does. The first file made in a new database
// makes the catalog in this version's form: nothing was upgraded, and
// nothing is said of it. Either way the programs' role reads the catalog.
TEST_F(AdminForm, ACreateOrCopySaysWhatAnUpgradeDidOnlyWhereItUpgraded) {
  const struct {
    bool counting;  // on a database of the counting version, or a new one
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {true, {"create", "/D/DAT/BRQ/NEW.BTR", "--record-length", "20", "--key-length", "4"}, ""},
      {true, {"copy", "server:/D/DAT/BRQ/UNIQUE.BTR", "server:/D/DAT/BRQ/NEW.BTR"}, "0 records copied\n"},
      {true, {"copy", "LOCAL", "server:/D/DAT/BRQ/NEW.BTR"}, "0 records copied\n"},
      {true, {"copy-all", "ROOT", "server:"}, "/D/DAT/LOCAL.BTR: 0 records copied\n1 file copied\n"},
      {false, {"create", "/D/DAT/BRQ/NEW.BTR", "--record-length", "20", "--key-length", "4"}, ""},
      {false, {"copy", "LOCAL", "server:/D/DAT/BRQ/NEW.BTR"}, "0 records copied\n"},
      {false, {"copy-all", "ROOT", "server:"}, "/D/DAT/LOCAL.BTR: 0 records copied\n1 file copied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + (c.counting ? " on the counting version" : " on a new database"));
    DriveTree tree(Home::Server);
    ProgramsRoleNamed role(tree);
    if (c.counting) MakeCountingVersion(tree, role.name());
    const std::string root = LocalInstallation(tree);
    std::vector<std::string> args = c.args;
    if (args[1] == "LOCAL") args[1] = root + "/D/DAT/LOCAL.BTR";
    if (args[1] == "ROOT") args[1] = root;
    AdminRun r = Call(args);
    EXPECT_EQ(r.exit, 0) << r.err;
    const std::string upgraded = UpgradeDone(role.name(), "1 record table") + "1 record file, in this version's form\n";
    EXPECT_EQ(r.out, (c.counting ? upgraded : "") + c.out);
    r = Call({"form"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, (c.counting ? "2 record files" : "1 record file") + std::string(", in this version's form\n"));
    EXPECT_EQ(Ask(::brq::RecordServer() + " user=" + role.name(), "SELECT count(*) FROM brq_file"),
              c.counting ? "2" : "1");
  }
}


// Default privileges that give the programs' role rights on what a role
// makes whose default privileges the role connected may not change (the
// server's superuser's, for the database's owner): form and upgrade say who
// takes them and with what statement, and upgrade ends with exit code 1
// while they are left, having taken those it may. Once that role has run
// the statement, the form is this version's.
TEST_F(AdminForm, DefaultPrivilegesTheUpgradeCannotTakeAreToldWithWhoTakesThem) {
  const struct {
    std::string name;
    bool ownersToo;  // the owner's own default privileges give rights too
  } cases[] = {{"the superuser's only", false}, {"the owner's and the superuser's", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DriveTree tree(Home::Server);
    ProgramsRoleNamed role(tree);
    const std::string superuserSetting = ::brq::RecordServer();
    const std::string superuser = Ask(superuserSetting, "SELECT current_user");
    DatabaseOwner owner(tree);
    ASSERT_EQ(Call({"create", "/D/DAT/BRQ/KEPT.BTR", "--record-length", "20", "--key-length", "4"}).exit, 0);
    std::string give = "ALTER DEFAULT PRIVILEGES GRANT SELECT ON TABLES TO " + role.name();
    if (c.ownersToo) {
      give = "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES TO " + role.name() +
             "; ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT USAGE ON SEQUENCES TO " + role.name() +
             "; ALTER DEFAULT PRIVILEGES FOR ROLE " + owner.name() + " GRANT SELECT ON TABLES TO " + role.name();
    }
    ASSERT_EQ(tree.server()->Exec(tree.database(), give), "");
    const std::string programs = "the programs' role " + role.name();
    const std::string revoke =
        c.ownersToo ? "ALTER DEFAULT PRIVILEGES FOR ROLE " + superuser + " IN SCHEMA public REVOKE ALL ON SEQUENCES"
                      " FROM " + role.name() + "; ALTER DEFAULT PRIVILEGES FOR ROLE " + superuser +
                      " IN SCHEMA public REVOKE ALL ON TABLES FROM " + role.name()
                    : "ALTER DEFAULT PRIVILEGES FOR ROLE " + superuser + " REVOKE ALL ON TABLES FROM " + role.name();
    const std::string cannot = "brqadmin upgrade cannot take the default privileges of " + superuser + ": " +
                               superuser + " (or a superuser) revokes them: " + revoke + "\n";
    const std::string left = "1 record file, in an earlier version's form:\n"
                             "  default privileges give " + programs + " rights on what " + superuser + " makes\n" +
                             cannot;
    AdminRun r = Call({"form"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, c.ownersToo ? "1 record file, in an earlier version's form:\n"
                                   "  default privileges give " + programs + " rights on what " + superuser +
                                       " and " + owner.name() + " make\n"
                                       "brqadmin upgrade brings it to this version's form, but for the default"
                                       " privileges of " + superuser + "\n" + cannot
                                 : left);
    r = Call({"upgrade"});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_EQ(r.out, (c.ownersToo ? "dropped the default privileges that gave " + programs + " rights on what " +
                                        owner.name() + " makes\n"
                                  : "") +
                         left);
    for (const char* command : {"upgrade", "form"}) {
      SCOPED_TRACE(command);
      r = Call({command});
      EXPECT_EQ(r.exit, 1) << r.err;
      EXPECT_EQ(r.out, left);
    }
    ASSERT_EQ(tree.server()->Exec(tree.database(), revoke), "");
    r = Call({"upgrade"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "nothing to do: 1 record file, in this version's form\n");
  }
}

// What a restore of a backup leaves when files were made after the backup:
// the catalog and its next id as they were then, and the record tables of
// those files outside it. `form` names each of them; a create and a copy
// made then succeed the first time, and leave those tables as they were.
TEST_F(AdminForm, AfterARestoreACreateOrCopySucceedsAndTheTablesOutsideTheCatalogAreNamed) {
  DriveTree tree(Home::Server);
  const std::string setting = tree.server()->Setting(tree.database());
  tree.Create("KEPT.BTR", 20, 4);  // in the backup
  ASSERT_EQ(Call({"create", tree.Real("LATE1.BTR"), "--record-length", "20", "--key-length", "4"}).exit, 0);
  ASSERT_EQ(Call({"import", tree.Real("LATE1.BTR")}, "AAAA 1\n").exit, 0);
  ASSERT_EQ(Call({"create", tree.Real("LATE2.BTR"), "--record-length", "20", "--key-length", "4"}).exit, 0);
  ASSERT_EQ(Call({"import", tree.Real("LATE2.BTR")}, "AAAA 1\nBBBB 2\n").exit, 0);
  // The restore: the catalog as the backup holds it.
  ASSERT_EQ(tree.server()->Exec(tree.database(), "DELETE FROM brq_file WHERE name <> '/D/DAT/BRQ/KEPT.BTR';"
                                                 " SELECT setval(pg_get_serial_sequence('brq_file', 'id'), 1)"),
            "");
  const std::string outside =
      "brq_rec_2: a record table outside the catalog, 1 record; no program reads it\n"
      "brq_rec_3: a record table outside the catalog, 2 records; no program reads it\n";
  AdminRun r = Call({"form"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "1 record file, in this version's form\n" + outside);

  r = Call({"create", tree.Real("NEW.BTR"), "--record-length", "20", "--key-length", "4"});
  EXPECT_EQ(r.exit, 0) << r.err;
  r = Call({"copy", "server:" + tree.Real("KEPT.BTR"), "server:" + tree.Real("COPIED.BTR")});
  EXPECT_EQ(r.exit, 0) << r.err;
  for (const char* name : {"NEW.BTR", "COPIED.BTR"}) {
    SCOPED_TRACE(name);
    Channel ch;
    ASSERT_EQ(ch.Open(DriveTree::Logical(name)), 0);
    EXPECT_EQ(ch.Write(BtrOp::Insert, "ZZZZ new"), 0);
    EXPECT_EQ(AllRecords(tree.Real(name)), std::vector<std::string>{"ZZZZ new            "});
  }
  r = Call({"form"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "3 record files, in this version's form\n" + outside);
  EXPECT_EQ(Ask(setting, "SELECT string_agg(name || '=' || id, ' ' ORDER BY id) FROM brq_file"),
            "/D/DAT/BRQ/KEPT.BTR=1 /D/DAT/BRQ/NEW.BTR=4 /D/DAT/BRQ/COPIED.BTR=5");
}

}  // namespace
}  // namespace brq::test
