// BRQV0101: the base-currency window.
#include "programs/families/basecurrency/basecurrencywindow.h"

int main(int argc, char** argv) { return brq::RunBaseCurrencyProgram(argc, argv); }
