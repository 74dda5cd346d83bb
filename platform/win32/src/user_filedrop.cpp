// Files dropped on windows: the drop block of WM_DROPFILES, its readers, the choice of the window
// that takes a drop, and the decoding of the desktop's text/uri-list.
#include "win32/filedrop.h"

#include "hex_digit.h"

#include <shellapi.h>
#include <windows.h>

#include <cstring>

namespace win32 {

namespace {

// Only text is folded to lower case, so prefix must be passed in lower case. Folding covers ASCII
// letters alone and does not depend on the locale.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The local path of one address, or empty when it names none.
std::string LocalPathOf(std::string_view uri) {
    if (!StartsWithNoCase(uri, "file:"))
        return {};
    std::string_view rest = uri.substr(5);
    if (rest.substr(0, 2) == "//") {
        // An authority: empty or "localhost" is this machine; any other host is not.
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return {};
        const std::string_view host = rest.substr(0, slash);
        // The length test makes the match exact: a prefix test alone would also take
        // "localhost.example" for this machine.
        if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost")))
            return {};
        rest.remove_prefix(slash);
    }
    // A NUL byte ends a name in the drop block: an address holding one names no file.
    if (rest.empty() || rest[0] != '/' || rest.find('\0') != std::string_view::npos)
        return {};
    // A query or fragment is no part of the file's name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    path.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside the text before they are read. "%20" gives 2 * 16 + 0 = 32,
        // a space, and i moves past the digits; in "%2" the '%' is kept as it is.
        const int high = i + 2 < rest.size() ? HexDigitValue(rest[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(rest[i + 2]) : -1;
        if (low < 0) { // a stray '%' stands for itself
            path += '%';
            continue;
        }
        const char c = static_cast<char>(high * 16 + low);
        // An encoded NUL would cut the name short in the drop block, just as a raw one would, so
        // the whole address is dropped.
        if (c == '\0')
            return {};
        path += c;
        i += 2;
    }
    return path;
}

} // namespace

// Yields the local paths in list order. Comment lines and addresses that name no local file are
// left out silently, so the result can be shorter than the list or empty.
std::vector<std::string> DecodeUriList(std::string_view text) {
    std::vector<std::string> paths;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(begin, end - begin);
        // Each CR or LF ends a line by itself, so CRLF produces an empty line in between, which is
        // skipped below.
        begin = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\0'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        std::string path = LocalPathOf(line);
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    return paths;
}

HDROP MakeDropBlock(const std::vector<std::string>& paths, POINT clientPoint, bool nonClient) {
    // Each path takes its length plus a terminator, and one more NUL ends the list: "/a" and "/bc"
    // need 3 + 4 + 1 = 8 bytes after the header. An empty list still gets two NULs.
    size_t bytes = sizeof(DROPFILES) + 1;
    for (const std::string& p : paths)
        bytes += p.size() + 1;
    if (paths.empty())
        ++bytes;
    HGLOBAL block = GlobalAlloc(GHND, bytes);
    if (!block)
        return nullptr;
    auto* header = static_cast<DROPFILES*>(GlobalLock(block));
    if (!header) {
        GlobalFree(block);
        return nullptr;
    }
    header->pFiles = sizeof(DROPFILES);
    header->pt = clientPoint;
    header->fNC = nonClient ? TRUE : FALSE;
    header->fWide = FALSE;
    char* out = reinterpret_cast<char*>(header) + sizeof(DROPFILES);
    for (const std::string& p : paths) {
        std::memcpy(out, p.data(), p.size());
        // GHND zero-fills the block, so skipping one byte leaves the terminator in place, and the
        // list's final NUL is there too.
        out += p.size() + 1; // the terminators come from GHND
    }
    GlobalUnlock(block);
    return reinterpret_cast<HDROP>(block);
}

// Climbs from the window under the point through its parents, so a drop on a child control reaches
// the nearest enclosing window that accepts files.
HWND FindDropTarget(POINT screenPoint) {
    for (HWND w = WindowFromPoint(screenPoint); w; w = GetParent(w))
        if (static_cast<DWORD>(GetWindowLongA(w, GWL_EXSTYLE)) & WS_EX_ACCEPTFILES)
            return w;
    return nullptr;
}

bool DeliverFileDrop(const std::vector<std::string>& paths, POINT screenPoint) {
    if (paths.empty())
        return false;
    HWND target = FindDropTarget(screenPoint);
    if (!target) {
        OutputDebugStringA("file drop: no window under the point accepts files\n");
        return false;
    }
    POINT client = screenPoint;
    ScreenToClient(target, &client);
    RECT r{};
    GetClientRect(target, &r);
    // The right and bottom edges lie outside the client area: in one 100 wide, x = 99 is inside
    // and x = 100 is not.
    const bool nonClient = client.x < r.left || client.y < r.top || client.x >= r.right || client.y >= r.bottom;
    HDROP drop = MakeDropBlock(paths, client, nonClient);
    if (!drop)
        return false;
    // Once posted, the block belongs to the receiver, which frees it with DragFinish; if posting
    // fails, it must be freed here.
    if (!PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
        DragFinish(drop);
        return false;
    }
    return true;
}

} // namespace win32

namespace {

// The header of a readable block, locked; null for a bad one.
const DROPFILES* LockDrop(HDROP drop, SIZE_T* size) {
    HGLOBAL block = reinterpret_cast<HGLOBAL>(drop);
    if (!block)
        return nullptr;
    *size = GlobalSize(block);
    if (*size < sizeof(DROPFILES))
        return nullptr;
    const auto* header = static_cast<const DROPFILES*>(GlobalLock(block));
    // The file list may start neither inside the header nor past the end. A start exactly at the
    // end passes and reads as an empty list. After a non-null return the caller has to unlock the
    // block.
    if (header && (header->pFiles < sizeof(DROPFILES) || header->pFiles > *size)) {
        GlobalUnlock(block);
        return nullptr;
    }
    return header;
}

} // namespace

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    if (!IsWindow(hwnd))
        return;
    DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
    // Changes only the bit that FindDropTarget looks for and keeps the other extended styles.
    style = accept ? (style | WS_EX_ACCEPTFILES) : (style & ~WS_EX_ACCEPTFILES);
    SetWindowLongA(hwnd, GWL_EXSTYLE, static_cast<LONG>(style));
}

// Index 0xFFFFFFFF returns the number of paths, and an index past the last returns 0, as does a
// wide-character block. Without a buffer the answer is the path's length, not counting the
// terminator.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size) {
    SIZE_T bytes = 0;
    const DROPFILES* header = LockDrop(drop, &bytes);
    if (!header)
        return 0;
    UINT answer = 0;
    if (!header->fWide) {
        const char* p = reinterpret_cast<const char*>(header) + header->pFiles;
        const char* end = reinterpret_cast<const char*>(header) + bytes;
        UINT n = 0;
        while (p < end && *p) {
            const char* stop = static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
            if (!stop)
                break; // an unterminated last path is no path
            const UINT length = static_cast<UINT>(stop - p);
            if (index == n) {
                answer = length;
                if (file && size) {
                    // One byte is reserved for the terminator: a 10-character path into a buffer
                    // of 4 copies 3, adds the NUL and returns 3.
                    const UINT copied = length < size ? length : size - 1;
                    std::memcpy(file, p, copied);
                    file[copied] = '\0';
                    answer = copied;
                }
                break;
            }
            ++n;
            p = stop + 1;
        }
        if (index == 0xFFFFFFFFu)
            answer = n;
    }
    GlobalUnlock(reinterpret_cast<HGLOBAL>(drop));
    return answer;
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
    SIZE_T bytes = 0;
    const DROPFILES* header = LockDrop(drop, &bytes);
    if (!header) {
        if (point)
            *point = POINT{0, 0};
        return FALSE;
    }
    if (point)
        *point = header->pt;
    // The result tells whether the drop hit the client area; the point is filled in for both
    // cases.
    const BOOL client = header->fNC ? FALSE : TRUE;
    GlobalUnlock(reinterpret_cast<HGLOBAL>(drop));
    return client;
}

// Ends the receiver's ownership: the handle must not be queried afterwards.
void DragFinish(HDROP drop) {
    if (drop)
        GlobalFree(reinterpret_cast<HGLOBAL>(drop));
}
