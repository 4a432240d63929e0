#pragma once
// Font files a test makes: an installed face under another family name, to
// stand for "other fonts" a machine may have.
#include <QString>

namespace brq::test {

// Writes a copy of the TrueType font `source` to `target` named `family`: its
// family, full, unique and PostScript names (each at most as long as the
// source's own) say `family`, so that fontconfig and the toolkit list it as a
// face of that family. False, with the reason in `error`, otherwise.
bool WriteRenamedFont(const QString& source, const QString& family, const QString& target, QString& error);

}  // namespace brq::test
