// Internal: the X server's CLIPBOARD for file lists. While the process shows windows on an X
// display (DISPLAY set, not headless), a file list put on the clipboard (CF_HDROP) is offered to
// the other programs as text/uri-list, x-special/gnome-copied-files ("cut" for a list whose drop
// point x is the cut marker 0x4071996) and plain text; and when another program owns the
// CLIPBOARD, its file list is read into a CF_HDROP block.
#pragma once

#include "win32/types.h"

#include <string>
#include <vector>

struct _XDisplay; // Xlib's Display

namespace win32::user {

// Whether the bridge is in use in this process.
bool XClipboardEnabled();
// This process offers the paths from now on (cut: the "cut" of gnome-copied-files).
void XClipboardOffer(const std::vector<std::string>& paths, bool cut);
// This process gives up the CLIPBOARD (an emptied clipboard).
void XClipboardWithdraw();
// Whether another program took the CLIPBOARD since this process offered its list.
bool XClipboardLost();
// Another program's file list; false when the CLIPBOARD has none (or this process owns it).
bool XClipboardRead(std::vector<std::string>* paths, bool* cut);

// Errors of the display's connection are dropped from now on (a peer window that went away is no
// fault of ours), as those of the clipboard's own; null ends it. The first call installs the
// process's handlers, as an offer does.
void XQuietErrorsOf(_XDisplay* display);

// The texts of the offered list, and their readers (the readers leave out what is no local file).
std::string FormatUriList(const std::vector<std::string>& paths);
std::string FormatGnomeCopiedFiles(const std::vector<std::string>& paths, bool cut);
std::vector<std::string> ParseGnomeCopiedFiles(const std::string& text, bool* cut);

} // namespace win32::user
