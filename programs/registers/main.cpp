// A register program: the register window run with this
// program's row of the register settings (BRQ_PROGRAM_NAME, from the build).
#include "programs/families/register/registerwindow.h"

int main(int argc, char** argv) { return brq::RunRegisterProgram(QStringLiteral(BRQ_PROGRAM_NAME), argc, argv); }
