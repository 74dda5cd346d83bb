// Window messages and flag values that the GUI library and its users share. The values agree with
// the symbolic-name table that description files use.
#pragma once

#include <windows.h>

// Mouse wheel forwarded to the window under the cursor: wParam the sign-extended wheel delta,
// lParam the key flags.
#define WM_WOX_WHEEL (WM_USER + 224)
#define QVM_MOUSEWHEEL WM_WOX_WHEEL

// Process-wide registered message; every unit including this header registers it.
inline const UINT WM_DISPLAYCHANGE_NO_TOPMOST = RegisterWindowMessageA("WM_DISPLAYCHANGE_NO_TOPMOST");

// Flags word of the skinned dialog.
#define WOXBDLG_FLG_HANDLE_KEYS 0x00000008u
#define WOXBDLG_FLG_MOUSE_REFLECT 0x00000020u
#define WOXBDLG_FLG_CLOSE_BUTTON 0x00000080u
#define WOXBDLG_FLG_NO_DRAGNDROP 0x00000800u
#define WOXBDLG_FLG_USE_CONTROL_BLITTING 0x00800000u
#define WOXBDLG_FLG_CREATE_DECORATIONWINDOW 0x02000000u
#define WOXBDLG_FLG_DO_NOT_CLOSE_ON_ENTER 0x10000000u
#define WOXBDLG_FLG_DO_NOT_CLOSE_ON_ESCAPE 0x20000000u
#define WOXBDLG_OPT_DARKEN_SURFACE 0x00000400u

// Designer flags.
#define WOXBDD_FLAG_NONE 0x0u
#define WOXBDD_FLAG_USE_INI_Z_ORDER 0x1u
#define WOXBDD_FLAG_USE_DIALOG_CLIENT_POSITION 0x2u
#define WOXBDD_FLAG_IGNORE_VISTA_GLASS_FRAME 0x4u

// Placement rules: edge codes, percentage codes, rule flags, manager flag.
#define WOXGUI_NONE 0x0u
#define WOXGUI_LEFT 0x1u
#define WOXGUI_RIGHT 0x2u
#define WOXGUI_TOP 0x4u
#define WOXGUI_BOTTOM 0x8u
#define WOXGUI_PERCENT_WIDTH 0x10u
#define WOXGUI_PERCENT_HEIGHT 0x20u
#define WOXGUI_SIZEX 0x80u
#define WOXGUI_SIZEY 0x100u
#define WOXGUI_CENTERX 0x200u
#define WOXGUI_CENTERY 0x400u
#define WOXGUI_CENTER (WOXGUI_CENTERX | WOXGUI_CENTERY)
#define WOXGUI_LAYOUT_PARENT_RELATIVE 0x2u

// Run-time control ids: from 101 upward, below 0xE000.
#define WOX_FIRST_RUNTIME_CONTROL_ID 101
#define WOX_LAST_RUNTIME_CONTROL_ID 0xDFFF
// Event mask of a button's press and release notifications.
#define WOX_BUTTON_PRESS_RELEASE_MASK 0x6u

// Skin folder, fonts folder and the caption control with its font.
#define WOX_SKIN_FOLDER "Bitmaps/woxgui.4.0/"
#define WOX_SKIN_FONTS_FOLDER "Bitmaps/woxgui.4.0/fonts/"
#define WOX_CAPTION_CONTROL_NAME "IDC_TITLE_CAPTION"
#define WOX_CAPTION_FONT_NAME "woxgui4_0_caption"
