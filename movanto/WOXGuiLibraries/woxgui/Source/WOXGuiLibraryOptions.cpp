// The GUI library's start-up options kept for its readers.
#include "WOXGuiLibraryOptions.h"

namespace {
BYTE g_LibraryCharset = DEFAULT_CHARSET; // set at start-up
} // namespace

BYTE GetWoxGuiLibraryCharset() {
    return g_LibraryCharset;
}

void SetWoxGuiLibraryCharset(BYTE charset) {
    g_LibraryCharset = charset;
}
