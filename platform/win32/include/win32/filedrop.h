// Files dropped from the desktop: the presenter hands the paths of one drop to DeliverFileDrop,
// which sends them to the window under the point as one WM_DROPFILES (<shellapi.h>).
#pragma once

#include "win32/types.h"

#include <string>
#include <string_view>
#include <vector>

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

} // namespace win32
