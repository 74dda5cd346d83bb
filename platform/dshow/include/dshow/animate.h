// The animation control: the window class ANIMATE_CLASSA (messages and styles in
// win32/commctrl.h) showing an AVI file's frames, read through the AVIFile calls, one per frame
// period on a window timer, centred in the window (ACS_CENTER) or stretched over it. ACS_AUTOPLAY
// starts playing, repeated for ever, when a file opens. A file that cannot be opened or has no
// video stream leaves the control empty and ACM_OPENA answers FALSE.
#pragma once

#include <windows.h>

// Registers the class once; TRUE when it is there.
BOOL RegisterAnimateControl();

namespace dshow {
// What the control shows, for its owners' tests: the frame it shows (-1 none) and the frames of
// its file.
int AnimateShownFrame(HWND control);
int AnimateFrameCount(HWND control);
} // namespace dshow
