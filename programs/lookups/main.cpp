// A lookup program: the lookup window run with this program's row of the
// lookup settings (BRQ_PROGRAM_NAME, from the build).
#include "programs/families/lookup/lookupwindow.h"

int main(int argc, char** argv) { return brq::RunLookupProgram(QStringLiteral(BRQ_PROGRAM_NAME), argc, argv); }
