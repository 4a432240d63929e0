// A register whose entries are kept in two records: the pair window run with
// this program's row of the pair settings (BRQ_PROGRAM_NAME, from the build).
#include "programs/families/pair/pairwindow.h"

int main(int argc, char** argv) { return brq::RunPairProgram(QStringLiteral(BRQ_PROGRAM_NAME), argc, argv); }
