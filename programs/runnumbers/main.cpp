// The transaction texts and run numbers: the run-number window run with this
// program's row of its settings (BRQ_PROGRAM_NAME, from the build).
#include "programs/families/runnumber/runnumberwindow.h"

int main(int argc, char** argv) { return brq::RunRunNumberProgram(QStringLiteral(BRQ_PROGRAM_NAME), argc, argv); }
