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
