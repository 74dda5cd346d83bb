// Menus from compiled menu resources (LoadMenuIndirect).
#include "user_internal.h"
#include "win32/menuresource.h"

#include <cstring>
#include <string>

namespace {

// This bit also tells ReadLevel when to return, so it is tested after the item has been appended
// and is left out of the flags handed to AppendMenuA.
constexpr WORD kEnd = 0x80; // MF_END: the last item of its level

// A cursor over a byte range the caller owns. `at` moves forward through Word and stops at `end`;
// a failed read may still have consumed the words before it, so callers give up instead of
// retrying.
struct Reader {
    const BYTE* at;
    const BYTE* end;
    bool Word(WORD* out) {
        // Comparing the remaining distance avoids forming a pointer beyond `end`; one leftover
        // byte counts as a failed read.
        if (end - at < 2)
            return false;
        *out = WORD(at[0] | (at[1] << 8));
        at += 2;
        return true;
    }
    // A null-terminated UTF-16 text, as UTF-8.
    bool Text(std::string* out) {
        // The string is emptied first, so a failure halfway leaves just the characters decoded so
        // far.
        out->clear();
        for (;;) {
            WORD c = 0;
            if (!Word(&c))
                return false;
            if (c == 0)
                return true;
            uint32_t cp = c;
            if (c >= 0xD800 && c < 0xDC00) {
                WORD low = 0;
                // A high surrogate must be followed by a low one; anything else, or the end of the
                // data, fails the whole text.
                if (!Word(&low) || low < 0xDC00 || low >= 0xE000)
                    return false;
                // Each half gives ten bits: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600, which takes the four-byte branch below.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            // The first byte tells the length and each later byte carries six bits: U+00E9 becomes
            // C3 A9.
            if (cp < 0x80) {
                *out += char(cp);
            } else if (cp < 0x800) {
                *out += char(0xC0 | (cp >> 6));
                *out += char(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                *out += char(0xE0 | (cp >> 12));
                *out += char(0x80 | ((cp >> 6) & 0x3F));
                *out += char(0x80 | (cp & 0x3F));
            } else {
                *out += char(0xF0 | (cp >> 18));
                *out += char(0x80 | ((cp >> 12) & 0x3F));
                *out += char(0x80 | ((cp >> 6) & 0x3F));
                *out += char(0x80 | (cp & 0x3F));
            }
        }
    }
};

// One level's items into the menu, up to the item with MF_END.
bool ReadLevel(Reader& r, HMENU menu, int depth) {
    // Bounds the recursion on nested popups: the bar is depth 0, and a popup at depth 17 makes the
    // whole load fail.
    if (depth > 16)
        return false;
    for (;;) {
        WORD flags = 0, id = 0;
        if (!r.Word(&flags))
            return false;
        // A popup item has no id word; its text follows the flags directly. Reading an id here
        // would swallow the first character.
        if (!(flags & MF_POPUP) && !r.Word(&id))
            return false;
        std::string text;
        if (!r.Text(&text))
            return false;
        // A whitelist, because the template's end bit has the same value as MF_HILITE and would
        // otherwise reach the menu as a highlight.
        const UINT kept = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK | MF_MENUBREAK);
        if (flags & MF_POPUP) {
            HMENU sub = CreatePopupMenu();
            // The popup's own items follow its text in the data, so they must be read before the
            // next item of this level.
            if (!ReadLevel(r, sub, depth + 1) ||
                !AppendMenuA(menu, MF_POPUP | kept, UINT_PTR(sub), text.c_str())) {
                // Until AppendMenuA succeeds the popup belongs to nobody, so it is destroyed here;
                // popups already attached go down with their parent.
                DestroyMenu(sub);
                return false;
            }
        } else if (id == 0 && text.empty() && !(flags & ~kEnd)) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuA(menu, MF_STRING | kept, id, text.c_str());
        }
        if (flags & kEnd)
            return true;
    }
}

} // namespace

HMENU LoadMenuIndirectBounded(const void* menuTemplate, size_t size) {
    // Four bytes hold the two header words, so the reads below cannot fail and `size - 4` cannot
    // wrap.
    if (!menuTemplate || size < 4) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    Reader r{static_cast<const BYTE*>(menuTemplate), static_cast<const BYTE*>(menuTemplate) + size};
    WORD version = 0, offset = 0;
    r.Word(&version);
    r.Word(&offset);
    if (version != 0 || size_t(offset) > size - 4) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // The offset counts from the end of the header. With size 20 an offset of 16 passes the check
    // but leaves nothing to read, so ReadLevel fails at its first word.
    r.at += offset;
    HMENU bar = CreateMenu();
    if (!ReadLevel(r, bar, 0)) {
        DestroyMenu(bar);
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return bar;
}

HMENU LoadMenuIndirectA(const void* menuTemplate) {
    // Without a size the template is trusted to end where its last level does.
    return LoadMenuIndirectBounded(menuTemplate, size_t(1) << 20);
}
