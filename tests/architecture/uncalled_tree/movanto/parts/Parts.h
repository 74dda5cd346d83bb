// A header of the program: one function the program calls, one only a test calls, one named only
// in a comment and a text of the program, one listed as uncalled that the program now calls.
#pragma once
int CountParts(int n);
int PartsForTests(int n);
int PartsInWords(int n);
int NowCalled(int n);
// Written by a macro row of the source: still called by nobody.
int MadeByRow(int n);
struct CParts {
    int Member() const;
    int MemberFromTool() const;
};
