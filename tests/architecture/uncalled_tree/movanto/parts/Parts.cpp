#include "parts/Parts.h"
int CountParts(int n) { return n + NowCalled(n); }
int PartsForTests(int n) { return n; }
// PartsInWords(n) is not called here, and "PartsInWords" is only a text.
int PartsInWords(int n) { return n; }
int NowCalled(int n) { return n; }
#define PART_ROW(name, k) \
    int name(int n) { return n + k; }
PART_ROW(MadeByRow, 3)
int CParts::Member() const { return CountParts(1); }
int CParts::MemberFromTool() const { return 2; }
int Start() { return CParts().Member(); }
