#include "shell/ProgramFonts.h"

#include <windows.h>

const char* GetProgramFontName(int flags) {
    (void)flags; // every variant uses the same face
    // The maker's own interface font is not installed with this build: the face the program
    // takes in its place is Arial (metric-compatible Liberation Sans through fontconfig).
    return "Arial";
}

int GetFontQuality() {
    return CLEARTYPE_QUALITY;
}
