#pragma once
// The statements of the admin tool's work on the record server, and the SQL
// text they share: a text as an SQL literal, a refusal the tool raises and
// tells from the server's own, an advisory lock held, the catalog's rows
// without their record table; libpq's message, and a statement run with
// text parameters or with its failure told. For the makers' lock, the
// catalog, the server's files and the restore (admin/); nothing here
// connects or holds a lock.
#include <libpq-fe.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace brq {

// False, with the message, where work on the record server finds none set.
bool ServerSet(std::string& error);

namespace server {

// libpq's last message on `pg`, on one line, after "what: ".
std::string Message(PGconn* pg, const std::string& what);
// `role` quoted as an SQL name.
std::string Quoted(PGconn* pg, const std::string& role);

// What begins the message of every error that the admin tool's own
// statements raise on the server (RefusalSql), so that it is told from the
// server's own: the reason, once that is taken off (OwnRefusal).
inline constexpr std::string_view kRefusalMark = "brqadmin: ";
// A PL/pgSQL RAISE of the reason `messageSql` (an SQL text expression),
// with the error condition named.
std::string RefusalSql(const std::string& messageSql, const char* condition = "raise_exception");
// The reason of an error the server gave with `message`, when one of the
// admin tool's statements raised it.
std::optional<std::string> OwnRefusal(std::string_view message);
// `text` as an SQL string literal.
std::string SqlText(std::string_view text);

// An SQL condition on the row `lock` of pg_locks: it is the advisory lock
// on `key` in the database connected (or the one `databaseSql` names),
// granted.
std::string AdvisoryKeyHeldSql(const std::string& lock, std::int64_t key,
                               const std::string& databaseSql = "current_database()");

// The catalog's rows whose file has no record table (a dump of part of the
// database leaves them: no program can open the file), in SQL: id and
// name, by id.
std::string CatalogRowsWithoutTableSql();

// A statement with text parameters; `binary` asks for the results as bytes.
PGresult* Query(PGconn* pg, const char* sql, std::initializer_list<std::string> params, bool binary = false);
// A statement without results; false with libpq's message after "record
// server: ".
bool Exec(PGconn* pg, const std::string& sql, std::string& error);

}  // namespace server

}  // namespace brq
