// BRQU0100: prints the business register for an interval of codes.
#include "programs/families/print/printwindow.h"

int main(int argc, char** argv) { return brq::RunPrintProgram(argc, argv); }
