// Files dropped from the desktop: the presenter hands the paths of one drop to DeliverFileDrop,
// which sends them to the window under the point as one WM_DROPFILES (<shellapi.h>). Files dragged
// out of the program go to the other program under the pointer by DragFilesOut.
#pragma once

#include "win32/types.h"

#include <string>
#include <string_view>
#include <vector>

#ifndef DROPEFFECT_NONE
#define DROPEFFECT_NONE 0u
#define DROPEFFECT_COPY 1u
#define DROPEFFECT_MOVE 2u
#define DROPEFFECT_LINK 4u
#endif
#ifndef DRAGDROP_S_DROP
#define DRAGDROP_S_DROP (static_cast<HRESULT>(0x00040100L))
#define DRAGDROP_S_CANCEL (static_cast<HRESULT>(0x00040101L))
#endif

namespace win32 {

// The local paths of a text/uri-list (RFC 2483): lines ended by CR LF (a bare LF or CR is taken
// as well), '#' lines are comments, every "file:" address is percent-decoded ("file:///p",
// "file://localhost/p", "file:/p"); addresses of other schemes or hosts, and those that decode
// to a NUL byte or to no absolute path, are left out.
std::vector<std::string> DecodeUriList(std::string_view text);

// A drop block (<shellapi.h>) holding the paths and the point; null when memory runs out.
HDROP MakeDropBlock(const std::vector<std::string>& paths, POINT clientPoint, bool nonClient);

// The window that takes a drop at the screen point: the window under it or its nearest ancestor
// that accepts files; null when none does.
HWND FindDropTarget(POINT screenPoint);

// Posts one WM_DROPFILES with the paths to the drop target under the screen point. False (nothing
// sent) when no window there accepts files or the list is empty.
bool DeliverFileDrop(const std::vector<std::string>& paths, POINT screenPoint);

// Drags the files out of the program while a mouse button is held, as DoDragDrop does: the other
// program's window under the pointer (an XDND target of the X display) is offered the list as
// text/uri-list and takes it when the button is released over it. Blocks until the button is
// released or Escape is pressed. DRAGDROP_S_DROP when a target took the drop, with the effect it
// performed (DROPEFFECT_NONE when it did not say it finished within 20 s); DRAGDROP_S_CANCEL for
// Escape or a release over no target or over one that refused; E_FAIL at once where no X display
// is shown (headless) or it cannot be reached, nothing dragged; E_INVALIDARG for no paths or no
// allowed effect. Windows of this process are no target.
HRESULT DragFilesOut(const std::vector<std::string>& paths, DWORD allowedEffects, DWORD* effect);

} // namespace win32
