/*
 * Adds the results of two Parts functions called from test code: 2 + 3 = 5.
 */
#include "parts/Parts.h"
int TestParts() { return PartsForTests(2) + PartsInWords(3); }
