/*
 * Decodes URI lists into local paths, builds drop blocks and reads them back with the shell's own
 * calls, and checks which window a drop is delivered to. PathsOf copies the names out of a block
 * and leaves the block alone; TakeDrop fetches a queued WM_DROPFILES, reads it through PathsOf and
 * then frees the block. In the routing test each delivered drop is taken before the next one is
 * sent, so an answer belongs to the drop just made.
 */
#include "test_user_support.h"

#include "win32/filedrop.h"

#include <shellapi.h>

#include <string>
#include <vector>

using namespace usertest;

namespace {

class FileDropTest : public UserTest {};

std::vector<std::string> PathsOf(HDROP drop) {
    std::vector<std::string> out;
    // Index 0xFFFFFFFF asks for the number of names. A null handle gives 0 and so an empty list.
    const UINT n = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
        // Without a buffer the call returns the length less the terminator: 2 for "/c".
        std::string s(DragQueryFileA(drop, i, nullptr, 0), '\0');
        // The size counts the terminator, which lands on the string's own closing NUL. With size()
        // alone "/c" would come back as "/".
        DragQueryFileA(drop, i, s.data(), static_cast<UINT>(s.size() + 1));
        out.push_back(s);
    }
    return out;
}

// The WM_DROPFILES the window got (its block read and freed), or nothing.
bool TakeDrop(HWND window, std::vector<std::string>* paths, POINT* point) {
    MSG m;
    // The filter leaves other messages queued, but takes a drop for any window of the thread, so
    // one sent to the wrong window shows up.
    while (PeekMessageA(&m, nullptr, WM_DROPFILES, WM_DROPFILES, PM_REMOVE)) {
        if (m.hwnd != window)
            return false;
        HDROP drop = reinterpret_cast<HDROP>(m.wParam);
        *paths = PathsOf(drop);
        DragQueryPoint(drop, point);
        // Frees the block, so names and point have to be read before it.
        DragFinish(drop);
        return true;
    }
    return false;
}

} // namespace

TEST(FileDropUriList, LocalAddressesAreDecodedAndOthersLeftOut) {
    // An empty `paths` means that no line names a local file. Hex digits and the scheme are read
    // in either case, and one slash after the scheme is enough. An encoded NUL drops the whole
    // address, while the cut-off "%2" stays as plain text.
    struct Case {
        const char* text;
        std::vector<std::string> paths;
    } cases[] = {
        {"file:///tmp/a.wav\r\nfile:///tmp/b%20c.wav\r\n", {"/tmp/a.wav", "/tmp/b c.wav"}},
        {"file://localhost/x/%C3%A9t%c3%a9.wav", {"/x/\xC3\xA9t\xC3\xA9.wav"}},
        {"FILE:/p/q.wav\n# a comment\r\n\r\nfile:///r.wav", {"/p/q.wav", "/r.wav"}},
        {"http://host/a.wav\r\nfile://otherhost/a.wav\r\nsmb:///a.wav\r\nfile:relative.wav", {}},
        {"file:///a%00b.wav\r\nfile:///ok%2", {"/ok%2"}},
        {"file:///song.wav?x=1#frag", {"/song.wav"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32::DecodeUriList(c.text), c.paths) << c.text;
    // A NUL byte inside an address would end the name in the drop block: that address is left out.
    static const char withNul[] = "file:///a\0b.wav\r\nfile:///c.wav";
    EXPECT_EQ(win32::DecodeUriList(std::string_view(withNul, sizeof withNul - 1)),
              std::vector<std::string>{"/c.wav"});
}

TEST(FileDropBlock, PathsAndPointReadBackAndBadBlocksGiveNothing) {
    const std::vector<std::string> paths = {"/a/one.wav", "/b/d\xC3\xA9ux.wav", "/c"};
    HDROP drop = win32::MakeDropBlock(paths, POINT{12, 34}, false);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(PathsOf(drop), paths);
    POINT p{};
    EXPECT_TRUE(DragQueryPoint(drop, &p));
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 34);
    char small[5] = {};
    // Five bytes hold four characters and the terminator, and the terminator is not counted.
    EXPECT_EQ(DragQueryFileA(drop, 0, small, sizeof small), 4u);
    EXPECT_STREQ(small, "/a/o");
    EXPECT_EQ(DragQueryFileA(drop, 3, small, sizeof small), 0u);
    DragFinish(drop);
    EXPECT_EQ(DragQueryFileA(nullptr, 0xFFFFFFFFu, nullptr, 0), 0u);
    EXPECT_FALSE(DragQueryPoint(nullptr, &p));
    // An offset past the block reads as no list.
    HGLOBAL bad = GlobalAlloc(GHND, sizeof(DROPFILES) + 4);
    // GHND zeroes the block, so the offset is the only field set, and 4096 lies far behind its
    // end.
    static_cast<DROPFILES*>(GlobalLock(bad))->pFiles = 4096;
    GlobalUnlock(bad);
    EXPECT_EQ(DragQueryFileA(reinterpret_cast<HDROP>(bad), 0xFFFFFFFFu, nullptr, 0), 0u);
    DragFinish(reinterpret_cast<HDROP>(bad));
}

TEST_F(FileDropTest, TheDropGoesToTheNearestAcceptingWindowUnderThePoint) {
    HWND top = MakeTop(100, 100, 300, 200);
    HWND child = MakeChild(top, 10, 10, 100, 80);
    // On the screen the child begins at (110,110) and the grandchild at (115,115). The grandchild
    // never accepts files, so a drop on it has to climb.
    HWND grandchild = MakeChild(child, 5, 5, 50, 40, 2);
    const std::vector<std::string> paths = {"/x/1.wav", "/x/2.wav"};
    // Nobody accepts: nothing is sent.
    EXPECT_FALSE(win32::DeliverFileDrop(paths, POINT{120, 120}));
    std::vector<std::string> got;
    POINT at{};
    EXPECT_FALSE(TakeDrop(top, &got, &at));
    // The child accepts: a drop on its own child reaches it in its client coordinates.
    DragAcceptFiles(top, TRUE);
    DragAcceptFiles(child, TRUE);
    // The point is inside the grandchild; in the child's client area it is (120-110, 125-110) =
    // (10,15).
    ASSERT_TRUE(win32::DeliverFileDrop(paths, POINT{120, 125}));
    ASSERT_TRUE(TakeDrop(child, &got, &at));
    EXPECT_EQ(got, paths);
    EXPECT_EQ(at.x, 10);
    EXPECT_EQ(at.y, 15);
    // Outside the child the top window takes it; a child that stops accepting passes it up.
    DragAcceptFiles(child, FALSE);
    ASSERT_TRUE(win32::DeliverFileDrop(paths, POINT{120, 125}));
    EXPECT_TRUE(TakeDrop(top, &got, &at));
    ASSERT_TRUE(win32::DeliverFileDrop({"/y"}, POINT{350, 250}));
    EXPECT_TRUE(TakeDrop(top, &got, &at));
    EXPECT_EQ(got, std::vector<std::string>{"/y"});
    // An empty list is refused even though the top window accepts files here.
    EXPECT_FALSE(win32::DeliverFileDrop({}, POINT{350, 250}));
    (void)grandchild;
}
