// A text page program: the text page window run with this program's row of
// the text page settings (BRQ_PROGRAM_NAME, from the build).
#include "programs/families/textpage/textpagewindow.h"

int main(int argc, char** argv) { return brq::RunTextPageProgram(QStringLiteral(BRQ_PROGRAM_NAME), argc, argv); }
