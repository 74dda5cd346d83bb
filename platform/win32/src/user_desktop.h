// Internal: messages and global atoms between the processes of one desktop (user_desktop.cpp).
#pragma once

#include "win32/types.h"

#include <string>
#include <string_view>

namespace win32::user {

// Whether the process has a desktop whose atom table the global atoms are.
bool DesktopAtomsInUse();
ATOM DesktopAddAtom(std::string_view name);
ATOM DesktopFindAtom(std::string_view name);
bool DesktopAtomName(ATOM atom, std::string* name);
bool DesktopDeleteAtom(ATOM atom);

// Whether the handle is a desktop handle (a process id in its upper half).
bool IsTaggedHandle(HWND handle);
// A registered message to a window named by a desktop handle (of this or another process).
bool DesktopSendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, UINT timeout, LRESULT* result);
bool DesktopPostMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
// A registered message posted to the top-level windows of the desktop's other processes.
void DesktopBroadcastPost(UINT message, WPARAM wParam, LPARAM lParam);

} // namespace win32::user
