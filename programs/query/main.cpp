// The register query program.
#include "programs/families/query/querywindow.h"

int main(int argc, char** argv) { return brq::RunQueryProgram(argc, argv); }
