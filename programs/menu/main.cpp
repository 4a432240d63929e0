// The module menu BRQMENYN.
#include "programs/families/menu/menuwindow.h"

int main(int argc, char** argv) { return brq::RunMenuProgram(argc, argv); }
