// The program's own entry, compiled under another name so that the assembly test runs it whole,
// in the order the program runs it.
#define main MovantoProgramMain
#include MOVANTO_MAIN_SOURCE
#undef main
