// The shared messages and flag values agree with the registered names and the name table that
// description files are read with.
#include "WOXGuiConstants.h"
#include "WOXStringAndIntTable.h"

#include <gtest/gtest.h>

namespace {

// Compares the message numbers with literals and a fresh registration, then looks up each listed
// flag by its spelling in the global name table and expects the value of the constant.
TEST(GuiConstants, MessagesAndFlagValuesAgreeWithTheNameTable) {
    EXPECT_EQ(WM_WOX_WHEEL, 0x4E0u);
    // Decimal 1248 is 0x4E0, so this message and WM_WOX_WHEEL share one number.
    EXPECT_EQ(QVM_MOUSEWHEEL, 1248u);
    // Zero is what RegisterWindowMessage returns on failure. Registering the same string again
    // yields the same number within a session, which is why the next line can compare against a
    // new call.
    EXPECT_NE(WM_DISPLAYCHANGE_NO_TOPMOST, 0u);
    EXPECT_EQ(WM_DISPLAYCHANGE_NO_TOPMOST, RegisterWindowMessageA("WM_DISPLAYCHANGE_NO_TOPMOST"));

    // A fatal check, because the loop below dereferences the table.
    ASSERT_NE(g_pWOXStringAndIntTable, nullptr);
    struct Case {
        const char* name;
        unsigned value;
    } cases[] = {
        {"WOXBDLG_FLG_HANDLE_KEYS", WOXBDLG_FLG_HANDLE_KEYS},
        {"WOXBDLG_FLG_MOUSE_REFLECT", WOXBDLG_FLG_MOUSE_REFLECT},
        {"WOXBDLG_FLG_CLOSE_BUTTON", WOXBDLG_FLG_CLOSE_BUTTON},
        {"WOXBDLG_FLG_NO_DRAGNDROP", WOXBDLG_FLG_NO_DRAGNDROP},
        {"WOXBDLG_FLG_USE_CONTROL_BLITTING", WOXBDLG_FLG_USE_CONTROL_BLITTING},
        {"WOXBDLG_FLG_CREATE_DECORATIONWINDOW", WOXBDLG_FLG_CREATE_DECORATIONWINDOW},
        {"WOXBDLG_FLG_DO_NOT_CLOSE_ON_ENTER", WOXBDLG_FLG_DO_NOT_CLOSE_ON_ENTER},
        {"WOXBDLG_FLG_DO_NOT_CLOSE_ON_ESCAPE", WOXBDLG_FLG_DO_NOT_CLOSE_ON_ESCAPE},
        {"WOXBDLG_OPT_DARKEN_SURFACE", WOXBDLG_OPT_DARKEN_SURFACE},
        {"WOXBDD_FLAG_USE_INI_Z_ORDER", WOXBDD_FLAG_USE_INI_Z_ORDER},
        {"WOXBDD_FLAG_USE_DIALOG_CLIENT_POSITION", WOXBDD_FLAG_USE_DIALOG_CLIENT_POSITION},
        {"WOXBDD_FLAG_IGNORE_VISTA_GLASS_FRAME", WOXBDD_FLAG_IGNORE_VISTA_GLASS_FRAME},
        {"WOXGUI_LEFT", WOXGUI_LEFT},
        {"WOXGUI_RIGHT", WOXGUI_RIGHT},
        {"WOXGUI_TOP", WOXGUI_TOP},
        {"WOXGUI_BOTTOM", WOXGUI_BOTTOM},
        {"WOXGUI_PERCENT_WIDTH", WOXGUI_PERCENT_WIDTH},
        {"WOXGUI_PERCENT_HEIGHT", WOXGUI_PERCENT_HEIGHT},
        {"WOXGUI_SIZEX", WOXGUI_SIZEX},
        {"WOXGUI_SIZEY", WOXGUI_SIZEY},
        {"WOXGUI_CENTERX", WOXGUI_CENTERX},
        {"WOXGUI_CENTERY", WOXGUI_CENTERY},
        {"WOXGUI_CENTER", WOXGUI_CENTER},
    };
    // The cast gives both sides the same signedness. A mismatch prints the flag's name and the
    // loop goes on, so one run shows every disagreeing entry.
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<unsigned>(g_pWOXStringAndIntTable->GetValue(c.name)), c.value) << c.name;
}

} // namespace
