/*
 * Checks which state the explorer's menu rules give a command in a given situation.
 * ExplorerMenuItemState looks at nothing but the command id and an ExplorerMenuContext, so no
 * window or real menu is needed. Each row builds a context, usually FileFocused with a field or
 * two changed, and compares the returned bits.
 */
#include "ExplorerV3/ExplorerMenuRules.h"

#include <gtest/gtest.h>

using namespace explorerv3;

namespace {

// An answer has two parts: kMenuSetEnabled says that the rule decides, and kMenuEnabled says what
// it decides. The first bit alone therefore greys the item, while zero leaves it as it is.
constexpr uint32_t On = kMenuSetEnabled | kMenuEnabled;
constexpr uint32_t Off = kMenuSetEnabled;
constexpr uint32_t Left = 0;

// The starting point is an ordinary file in focus, with its scan result and an existing path,
// outside the album and with no files on the clipboard.
ExplorerMenuContext FileFocused() {
    ExplorerMenuContext c;
    c.hasList = true;
    c.listMode = 2;
    c.hasFocused = true;
    c.focusedIsFile = true;
    c.focusedHasResult = true;
    c.focusedPathExists = true;
    c.currentScheme = 1;
    return c;
}

TEST(ExplorerMenuRules, ItemsFollowTheFocusedEntryAndTheLocation) {
    struct Case {
        const char* what;
        unsigned id;
        // The lambdas capture nothing, so they convert to plain function pointers, and each call
        // gives a fresh context that no other row has changed.
        ExplorerMenuContext (*context)();
        uint32_t state;
    };
    // Having nothing to act on does not mean the same for all commands: without focus, copy
    // (33293) is greyed but delete (33621) is left alone. The album also overrules a choice that
    // is otherwise open, so deleting a folder turns from On to Off there.
    const Case cases[] = {
        {"copy a file", 33293, [] { return FileFocused(); }, On},
        {"copy on a network drive", 33293, [] { auto c = FileFocused(); c.locationProtected = true; return c; }, Off},
        {"copy without focus", 33293, [] { auto c = FileFocused(); c.hasFocused = false; return c; }, Off},
        {"paste without file list", 33408, [] { return FileFocused(); }, Off},
        {"paste a file list", 33408, [] { auto c = FileFocused(); c.clipboardHasFiles = true; return c; }, On},
        {"paste on a network drive", 33408,
         [] { auto c = FileFocused(); c.clipboardHasFiles = true; c.locationProtected = true; return c; }, Off},
        {"delete a folder", 33621, [] { auto c = FileFocused(); c.focusedIsFile = false; c.focusedIsFolder = true; return c; }, On},
        {"delete without focus", 33621, [] { auto c = FileFocused(); c.hasFocused = false; return c; }, Left},
        {"delete in the album: folder", 33621,
         [] { auto c = FileFocused(); c.albumActive = true; c.focusedIsFile = false; c.focusedIsFolder = true; return c; }, Off},
        {"rename in the album", 33622, [] { auto c = FileFocused(); c.albumActive = true; return c; }, Off},
        {"rename without list", 33622, [] { auto c = FileFocused(); c.hasList = false; return c; }, Left},
        {"properties without scan result", 33623, [] { auto c = FileFocused(); c.focusedHasResult = false; return c; }, Off},
        {"view modes in the drive list", 33285, [] { auto c = FileFocused(); c.listMode = 4; return c; }, Off},
        {"view modes without list", 33288, [] { ExplorerMenuContext c; return c; }, Left},
        {"new folder", 33421, [] { return FileFocused(); }, On},
        {"new folder in the album", 33421, [] { auto c = FileFocused(); c.albumActive = true; return c; }, Off},
        {"containing folder of a missing file", 34996, [] { auto c = FileFocused(); c.focusedPathExists = false; return c; }, Off},
        {"folder as a button at the root", 33415, [] { auto c = FileFocused(); c.currentScheme = 0; return c; }, Off},
        {"always greyed", 36819, [] { return FileFocused(); }, Off},
        {"no rule", 34975, [] { return FileFocused(); }, Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ExplorerMenuItemState(c.id, c.context()), c.state);
    }
}

} // namespace
