// BRQV0100: the currency-rate register.
#include "programs/families/currency/currencywindow.h"

int main(int argc, char** argv) { return brq::RunCurrencyProgram(argc, argv); }
