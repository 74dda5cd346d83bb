// Working copies kept between draws: a plain 24- or 32-bit picture widened into a 32-bit working
// layer is kept on the drawing thread with a copy of the bytes it was made from, and handed out
// again while the picture's header and pixels still equal those bytes (so a picture written
// through its bits is widened anew, whatever wrote it). The exact-size copies the nine-part drawing
// takes of a kept picture's pieces before scaling them are kept with it.
#pragma once

#include "Forward.h"

#include <windows.h>

// The memory DC of this thread's 32-bit working copy of the picture, made (as a zeroed working
// layer the picture was drawn into at (0, 0)) when there is none with the picture's present
// bytes; null for pictures that are not kept (other depths or headers, too large): the caller
// widens them itself. The DC stays valid until the next call on this thread; only read from it.
HDC FindKeptWorkingCopy(HDC dc, const CWOX_DIBBase& picture);

// When src is the DC of a kept working copy: the memory DC of a working layer of exactly the
// part's size holding the part copied from it at (0, 0), made on first use; null otherwise.
HDC FindKeptPiece(HDC src, const RECT& part);

// Drops this thread's kept copies.
void ReleaseKeptWorkingCopies();
