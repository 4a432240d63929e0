// A fixed-table program: the fixed-table window run with this program's row
// of the fixed-table settings (BRQ_PROGRAM_NAME, from the build).
#include "programs/families/fixedtable/fixedtablewindow.h"

int main(int argc, char** argv) { return brq::RunFixedTableProgram(QStringLiteral(BRQ_PROGRAM_NAME), argc, argv); }
