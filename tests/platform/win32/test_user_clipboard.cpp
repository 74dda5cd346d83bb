// The text clipboard: open/close discipline, ownership of the data blocks, formats.
#include "test_user_support.h"

#include "win32/sysinfo.h"

#include <cstring>
#include <thread>

using namespace usertest;

namespace {

using UserClipboard = UserTest;

// With terminate, the size includes the closing zero: "abc" takes 4 bytes, or 3 without it. The
// block is the caller's to free until SetClipboardData accepts it.
HGLOBAL Text(const char* s, bool terminate = true) {
    size_t n = strlen(s) + (terminate ? 1 : 0);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    memcpy(GlobalLock(h), s, n);
    GlobalUnlock(h);
    return h;
}

TEST_F(UserClipboard, TextRoundTripAndOwnership) {
    HWND a = MakeTop();
    HWND b = MakeTop();
    ASSERT_TRUE(OpenClipboard(a));
    ASSERT_TRUE(EmptyClipboard());
    // Not freed here, since a successful SetClipboardData hands the block to the clipboard.
    HGLOBAL h = Text("Coller ceci");
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), h);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardOwner(), a);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));

    ASSERT_TRUE(OpenClipboard(b));
    // The handle still belongs to the clipboard: unlock it, don't free it, and don't use it after
    // EmptyClipboard.
    HANDLE got = GetClipboardData(CF_TEXT);
    ASSERT_TRUE(got);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(got)), "Coller ceci");
    GlobalUnlock(got);
    // Enumeration starts at 0 and continues from the last format returned; 0 marks the end.
    EXPECT_EQ(EnumClipboardFormats(0), static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), 0u);
    // Emptying tells the previous owner and makes the opener the owner.
    EmptyClipboard();
    EXPECT_EQ(Rec().Count(a, WM_DESTROYCLIPBOARD), 1);
    EXPECT_EQ(GetClipboardOwner(), b);
    EXPECT_EQ(CountClipboardFormats(), 0);
    CloseClipboard();
}

TEST_F(UserClipboard, MisuseIsRefused) {
    // Cleared so that the error checked below must come from EmptyClipboard.
    SetLastError(0);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_FALSE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Text without its terminating zero would be read past its end.
    HGLOBAL bad = Text("abc", false);
    EXPECT_EQ(SetClipboardData(CF_TEXT, bad), nullptr);
    // A refused block stays with the caller, so it is freed here.
    GlobalFree(bad);
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    // Another thread cannot open it meanwhile.
    BOOL otherOpened = TRUE;
    std::thread t([&] { otherOpened = OpenClipboard(nullptr); });
    // Joining first makes the plain BOOL safe to read.
    t.join();
    EXPECT_FALSE(otherOpened);
    CloseClipboard();
    UINT fmt = RegisterClipboardFormatA("Movanto Objets");
    EXPECT_GE(fmt, 0xC000u);
    // Names match regardless of case, so both spellings share one number.
    EXPECT_EQ(RegisterClipboardFormatA("movanto objets"), fmt);
}

} // namespace
