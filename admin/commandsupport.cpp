// brqadmin's usage text, and how its commands end, wait and count
// (admin/commandsupport.h).
#include "admin/commandsupport.h"

#include <sys/stat.h>

#include <cstdio>

namespace brq::commands {

namespace {

constexpr const char* kUsage =
    "usage: brqadmin create FILE --record-length N --key-length K [--duplicates]\n"
    "       brqadmin import [--utf8] FILE < records\n"
    "       brqadmin export [--utf8] FILE > records\n"
    "       brqadmin stat FILE\n"
    "       brqadmin verify FILE\n"
    "       brqadmin backup FILE COPY\n"
    "       brqadmin locks FILE\n"
    "       brqadmin copy SOURCE TARGET\n"
    "       brqadmin copy-all [--keep-existing] ROOT server:\n"
    "       brqadmin copy-all [--keep-existing] server: ROOT\n"
    "       brqadmin remove-copied ROOT\n"
    "       brqadmin form\n"
    "       brqadmin upgrade\n"
    "       brqadmin restore DUMP\n"
    "records: one record per line (LF or CR LF), Windows-1252 bytes; a short line is filled\n"
    "         with blanks. --utf8: the lines are UTF-8 text, converted from and to Windows-1252;\n"
    "         a character Windows-1252 cannot hold stops the import. An import is all or nothing.\n"
    "FILE: a local record file; with BRQ_RECORD_SERVER set, a file on that record server, named by\n"
    "      its logical path (D:\\BRQDAT\\BRQ\\BRQ-DATA.BTR) or as /D/BRQDAT/BRQ/BRQ-DATA.BTR; a name no\n"
    "      logical path gives is refused. A file made there gives the programs' role\n"
    "      (BRQ_PROGRAMS_ROLE, else brq) the rights the programs need on it, no more. Only the\n"
    "      database's owner (or a role with its rights) makes files there, as create, copy and\n"
    "      copy-all do, and upgrades; a second brqadmin doing that waits for the first, or for a\n"
    "      restore (30 s). A copy-all holds off every other from its first file to its last.\n"
    "      import, export, stat, verify, locks and form wait for a restore alike, and then\n"
    "      meet the restored database.\n"
    "copy: SOURCE and TARGET are local files, or server:NAME for a file on the record server of\n"
    "      BRQ_RECORD_SERVER; TARGET must not exist; checked record for record, all or nothing.\n"
    "      A SOURCE that verify finds damaged, or a local one a program has open, is refused;\n"
    "      no program opens a local SOURCE while it is copied.\n"
    "      A copy from the server is written readable by the user who runs it only (0600);\n"
    "      a place where SQLite's -wal or -shm or a lock file is left without its record file\n"
    "      is refused, naming it. Ctrl+C (SIGINT) or SIGTERM ends copy, copy-all and\n"
    "      remove-copied in order: the file at work is left as it was (a copy half made is\n"
    "      removed), what was done is said, and the exit code is 1.\n"
    "copy-all: every record file of an installation whose drive root (the folder VENK_DRIVES\n"
    "      names) is ROOT, each copied as copy copies it: every *.BTR file under ROOT's drive\n"
    "      folders to the server under its path from the drive letter on (ROOT/D/BRQDAT/BRQ/X.BTR\n"
    "      is server:/D/BRQDAT/BRQ/X.BTR), or every file of the server's catalog to that place\n"
    "      under ROOT (ROOT and its folders made as needed, never through a symbolic link).\n"
    "      A symbolic link is followed at ROOT and at its drive folders, never below them: a link\n"
    "      there to a folder, or named *.BTR, is reported and counts as not copied, and so is a\n"
    "      second name of a folder or file (a drive folder linked to another, a hard link): what\n"
    "      is there is copied once, under the same name every run: the one the server holds; where\n"
    "      it holds none, one not reached through a link, else the first in byte order; where it\n"
    "      holds two or more, every name is reported and none is copied. A target that\n"
    "      exists is never overwritten: one with the shape and the records of its source counts\n"
    "      as there already, any other is reported and its source counts as not copied (with\n"
    "      --keep-existing reported as left as it is); a name no logical path gives is refused.\n"
    "      Each file and a summary are reported; the files copied stay copied; the exit code is\n"
    "      1 when any file was not copied, so 0 when every one is there (drive folders without\n"
    "      record files too: nothing to copy). The way back writes files and folders that only\n"
    "      the user who runs it can read (0600, 0700).\n"
    "remove-copied: removes every record file under ROOT's drive folders (found as copy-all\n"
    "      finds them) that the record server holds with the same shape and records, record\n"
    "      for record, whole: with its lock file and SQLite's -wal and -shm, or not at all\n"
    "      where this user may not remove one of them (another user's in a folder with the\n"
    "      sticky bit); keeps, and names with why, every other one (not on the server, other\n"
    "      records there, open in a program, unreadable, a part it may not remove), every link\n"
    "      copy-all does not follow, every second name of a folder or file, and every -wal,\n"
    "      -shm or lock file left without its record file (for you to remove); a file is\n"
    "      removed under the name copy-all copies it under, and kept while a hard link would keep\n"
    "      its records under another. No program opens a file from its comparison to its\n"
    "      removal, and no other brqadmin (a restore) works on the server from its first look\n"
    "      there to its last removal; one at work is waited for (30 s). It only reads the\n"
    "      server: the programs' setting will do. Exit code 1 when any was kept, so 0 when\n"
    "      none is left.\n"
    "form: the form of the record server's database: this version's, or what an earlier version\n"
    "      left in it; every record table outside the catalog (a restore of a backup made\n"
    "      before its file leaves it; no program reads it); and every file of the catalog\n"
    "      without its record table (no program can open it). Exit code 1 when any is found.\n"
    "upgrade: brings a database made by an earlier version to this version's form, in one\n"
    "      transaction, and says what it changed; nothing to do when it has that form already.\n"
    "      What is left (rights the programs' role has through PUBLIC or another role, or by\n"
    "      default privileges of a role the one connected cannot change: not the upgrade's to\n"
    "      take) is said as form says it, who takes it too, with exit code 1. A create or copy\n"
    "      to the server does the same first and says so. The programs of every workstation are\n"
    "      closed meanwhile.\n"
    "restore: puts the record server's database back as the dump DUMP holds it (pg_dump -Fc of\n"
    "      the database, made as its owner), in one transaction whatever it holds, as the\n"
    "      database's owner (run by the owner, a role with its rights or a superuser), with\n"
    "      pg_restore and psql from PATH: a file made after the dump is gone with its records.\n"
    "      Refused while any other session is connected to the database (a program under any\n"
    "      role, psql, pg_dump), at once while another brqadmin is at work (naming it), and for\n"
    "      a dump that holds no catalog of record files, or not its rows, or not the record\n"
    "      table of a file its catalog names, or not that table's rows; a dump pg_restore cannot\n"
    "      read whole changes nothing. A brqadmin that makes, copies, upgrades or removes copied\n"
    "      files meanwhile waits for it, and is not counted as connected. Once its COMMIT is\n"
    "      sent, whatever ends psql (Ctrl+C too), the server is asked whether it was kept. Says\n"
    "      how many record files the database held and holds. Exit code 1 when it failed, or\n"
    "      when it is not known whether it was kept.\n";

}  // namespace

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "brqadmin: %s\n", message.c_str());
  return 1;
}

void SayWaiting(const std::string& line) { std::fprintf(stderr, "brqadmin: %s\n", line.c_str()); }

std::string Counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void ForTheOwnerOnly() { ::umask(077); }

}  // namespace brq::commands
