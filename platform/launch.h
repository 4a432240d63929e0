#pragma once
// Program names and the start of an installed program.
#include <QString>
#include <QStringList>
#include <optional>

namespace brq {

// The name a program was started under (argv[0]): file name without its
// extension, upper-cased, cut or blank-padded to 8 characters.
QString ProgramNameFromPath(const QString& argv0);

// Names taken from a link record before a path is built from them.
bool IsValidProgramName(const QString& name);   // [A-Z0-9]{1,8}
bool IsValidSystemCode(const QString& code);    // [A-Z]{3}

// The real executable of a logical path such as "P:\BRQPRG \BRQ\BRQMENYN.EXE":
// the file name must be <NAME>.EXE with a valid program name, the file a
// regular file (not a symbolic link) lying inside the drive tree.
std::optional<QString> ResolveInstalledProgram(const QString& logical);

// Starts it detached with an argument list (through the launcher seam).
bool StartInstalledProgram(const QString& realPath, const QStringList& arguments);

}  // namespace brq
