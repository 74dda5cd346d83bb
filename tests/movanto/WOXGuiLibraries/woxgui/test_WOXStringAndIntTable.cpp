// The symbolic-name table: lookups, flag expressions and style texts written back as names.
#include "WOXStringAndIntTable.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

const CWOXStringAndIntTable& Table() {
    EXPECT_NE(g_pWOXStringAndIntTable, nullptr); // built before main runs
    return *g_pWOXStringAndIntTable;
}

int Flags(const char* text, int start = 0) {
    int value = start;
    EXPECT_TRUE(Table().ParseFlags(text, &value)) << text;
    return value;
}

// A child window of a system class under a hidden top-level window, destroyed with the helper.
struct ScopedWindow {
    HWND parent;
    HWND hwnd;
    ScopedWindow(const char* className, DWORD style)
        : parent(
              CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr)),
          hwnd(CreateWindowExA(0, className, "", style | WS_CHILD, 0, 0, 40, 20, parent, nullptr, nullptr,
                               nullptr)) {}
    ~ScopedWindow() {
        if (parent)
            DestroyWindow(parent);
    }
};

} // namespace

TEST(WOXStringAndIntTable, EveryNameCarriesItsValue) {
    const CWOXStringAndIntTable& table = Table();
    EXPECT_EQ(table.GetCount(), 822u); // 647 library names, 58 further names, 117 style names
    size_t count = 0;
    const WOXOptionName* names = GetWOXOptionNames(&count);
    ASSERT_EQ(count, 647u);
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(table.GetValue(names[i].name), static_cast<int>(names[i].value)) << names[i].name;

    struct Case {
        const char* name;
        int value;
    };
    const Case cases[] = {
        {"WOXB_STATUS", 1},
        {"woxb_status", -1}, // exact spelling only
        {" WOXB_STATUS", -1},
        {"", -1},
        {"0", 0},
        {"WOXB_DIB_INVALID", -1},
        {"WOXCB_DEFAULT_BUTTONFLAGS", static_cast<int>(0xE8100008u)},
        {"WOXSB_OPT_STATICLESS", 0x100}, // two names share one value
        {"WOXSB_OPT_STATICMORE", 0x100},
        {"WS_POPUP", static_cast<int>(0x80000000u)},
        {"WS_EX_OVERLAPPEDWINDOW", 0x300},
        {"SRCCOPY", 0x00CC0020},
        {"CLEARTYPE_NATURAL_QUALITY", 6},
        {"SS_ELLIPSISMASK", 0xC000},
        {"TPM_RETURNCMD", 0x100},
        {"WS_OVERLAPPED", -1}, // zero-valued Windows names are left out
        {"BS_PUSHBUTTON", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.GetValue(c.name), c.value) << c.name;
    EXPECT_EQ(table.GetValue(nullptr), -1);
}

TEST(WOXStringAndIntTable, FlagExpressions) {
    struct Case {
        const char* text;
        int start;
        int expected;
    };
    const Case cases[] = {
        {"WS_CHILD | WS_VISIBLE", 1, 0x50000001}, // ORed in, never cleared
        {"WS_ CHILD", 0, 0x40000000},             // blanks are dropped inside names too
        {"WS_CHILD||WS_VISIBLE|", 0, 0x50000000},
        {"NOT_A_NAME|WS_VISIBLE", 0, 0x10000000},
        {"WS_VISIBLE\t", 0, 0}, // a tab stays part of the name
        {"WOXB_GETTEXT|WOXB_3DTEXT", 0, 0x6},
        {"WOXB_DIB_INVALID|WOXB_STATUS", 0, 1}, // -1 counts as unknown
        {"12", 0, 0},                           // numbers are not evaluated
    };
    for (const Case& c : cases)
        EXPECT_EQ(Flags(c.text, c.start), c.expected) << c.text;

    int untouched = 7;
    EXPECT_FALSE(Table().ParseFlags("", &untouched));
    EXPECT_FALSE(Table().ParseFlags(nullptr, &untouched));
    EXPECT_FALSE(Table().ParseFlags("WS_CHILD", nullptr));
    EXPECT_EQ(untouched, 7);

    // Only the first 512 characters are scanned: a name must be closed within them.
    auto padded = [](size_t length) {
        std::string text(length - std::string("|WS_CHILD").size(), ' ');
        return text + "|WS_CHILD";
    };
    EXPECT_EQ(Flags(padded(511).c_str()), 0x40000000);
    EXPECT_EQ(Flags(padded(512).c_str()), 0);
    std::string long600 = "WS_VISIBLE|" + std::string(589, 'X');
    EXPECT_EQ(Flags(long600.c_str()), 0x10000000);
}

TEST(WOXStringAndIntTable, StylesWrittenAsNames) {
    const CWOXStringAndIntTable& table = Table();
    struct Case {
        const char* className; // null: no window
        DWORD style;
        const char* expected;
    };
    const Case cases[] = {
        {"Button", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, "WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX"},
        {"Button", WS_CHILD | BS_CENTER, "WS_CHILD | BS_LEFT | BS_RIGHT | BS_CENTER"},
        {"ScrollBar", WS_CHILD, "WS_CHILD | SBS_HORZ"},
        {"Static", WS_CHILD | 0x1F, "WS_CHILD | SS_TYPEMASK"},
        {"Static", WS_CHILD | SS_WORDELLIPSIS,
         "WS_CHILD | SS_ENDELLIPSIS | SS_PATHELLIPSIS | SS_WORDELLIPSIS | SS_ELLIPSISMASK"},
        {"ComboBox", WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, "WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT"},
        {"Edit", WS_CHILD | ES_MULTILINE | ES_READONLY, "WS_CHILD | ES_MULTILINE | ES_READONLY"},
        {nullptr, WS_BORDER | WS_DLGFRAME, "WS_BORDER | WS_DLGFRAME"},
        {"Edit", WS_CHILD, "WS_CHILD"},
    };
    for (const Case& c : cases) {
        std::string text;
        if (c.className) {
            ScopedWindow window(c.className, c.style);
            ASSERT_NE(window.hwnd, nullptr) << c.className;
            ASSERT_TRUE(table.StyleToString(c.style, &text, window.hwnd));
        } else {
            ASSERT_TRUE(table.StyleToString(c.style, &text, nullptr));
        }
        EXPECT_EQ(text, c.expected) << (c.className ? c.className : "no window");
        // Read back, the text gives the style restricted to the bits the lists name.
        EXPECT_EQ(static_cast<DWORD>(Flags(text.c_str())), c.style) << text;
    }
    // Style 0 of a scroll bar alone gives the class part only; bits of no listed name are dropped.
    std::string text;
    {
        ScopedWindow window("ScrollBar", WS_CHILD);
        ASSERT_TRUE(table.StyleToString(0, &text, window.hwnd));
        EXPECT_EQ(text, "SBS_HORZ");
    }
    text = "prefix";
    EXPECT_TRUE(table.StyleToString(0x0000F000u, &text, nullptr));
    EXPECT_EQ(text, "prefix");
    EXPECT_FALSE(table.StyleToString(WS_CHILD, nullptr, nullptr));

    std::string ex;
    EXPECT_TRUE(table.ExStyleToString(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE, &ex));
    EXPECT_EQ(ex, "WS_EX_CLIENTEDGE | WS_EX_OVERLAPPEDWINDOW | WS_EX_WINDOWEDGE");
    EXPECT_EQ(static_cast<DWORD>(Flags(ex.c_str())), WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
    ex.clear();
    EXPECT_TRUE(table.ExStyleToString(WS_EX_APPWINDOW, &ex));
    EXPECT_EQ(ex, "");
    EXPECT_FALSE(table.ExStyleToString(0, nullptr));
}
