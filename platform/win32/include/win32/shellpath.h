// The shell's path tests and canonical form, for native paths ("/media/a/Video/clip.avi"), the
// "//server/share/..." form of network mounts and URLs ("scheme://host/..."). Both '/' and '\\'
// separate components; the root of a native path is its leading separator, that of a network
// path its server and share.
#pragma once

#include "win32/types.h"

// Begins with two separators.
BOOL PathIsUNCA(LPCSTR path);
// A network path naming only its server ("//server"), without a separator after it.
BOOL PathIsUNCServerA(LPCSTR path);
// A network path naming exactly a server and a share ("//server/share"), nothing after the share.
BOOL PathIsUNCServerShareA(LPCSTR path);
// A scheme (a letter, then letters, digits, '+', '-' or '.', two characters at least) and "://".
BOOL PathIsURLA(LPCSTR path);
// The first character after the root (after the separator that follows a share), null for a path
// without a root (relative, a bare server, a URL) or a null path.
LPCSTR PathSkipRootA(LPCSTR path);
// path without its "." components and with each ".." taking away the component before it (never
// the root). out holds MAX_PATH characters; FALSE (and out empty) for a null argument or a result
// that does not fit.
BOOL PathCanonicalizeA(LPSTR out, LPCSTR path);

// Roots are the mount roots GetLogicalDriveStringsA lists ("/", "/media/usb/"), numbered in its
// order, and the "//server/share" of network paths. '/' is the separator these functions add.

// Reduces path to its root: the longest mount root that holds it, or "//server/share". FALSE
// when nothing is left (a relative path, a URL).
BOOL PathStripToRootA(LPSTR path);
// Appends a separator unless path ends with one; the new end, or null when the result would not
// fit in MAX_PATH characters.
LPSTR PathAddBackslashA(LPSTR path);
// Removes one trailing separator unless path is a root; the address of the last character.
LPSTR PathRemoveBackslashA(LPSTR path);
// Removes the last component and the separator before it (a root keeps its separator); TRUE when
// something was removed.
BOOL PathRemoveFileSpecA(LPSTR path);
// The last component (a trailing separator stays with it); path itself when it has no separator.
LPSTR PathFindFileNameA(LPCSTR path);
// Joins more to path with one separator; FALSE (path unchanged) when the result would not fit in
// MAX_PATH characters.
BOOL PathAppendA(LPSTR path, LPCSTR more);
// A mount root, with or without its closing separator, "//server", "//server/share".
BOOL PathIsRootA(LPCSTR path);
// The number of the mount root that holds an absolute native path; -1 otherwise.
int PathGetDriveNumberA(LPCSTR path);
// Writes mount root number drive (with its closing separator) to root (MAX_PATH characters);
// root, or null (and root empty) when there is no such root.
LPSTR PathBuildRootA(LPSTR root, int drive);
