// The system's control classes ("Static", "Button", "Edit", "ListBox"): their styles, messages
// and notifications with the documented values. The classes are registered by the layer the
// first time a class name is looked up, so plain CreateWindowEx finds them.
#pragma once

#include "win32/types.h"
#include "win32/user.h"
#include "win32/dialog.h"

// Supplies the vocabulary shared by programs and the control windows: class names to create them,
// style bits, messages to drive them and codes they report back. The older controls report through
// WM_COMMAND, the common controls mostly through WM_NOTIFY with a structure that begins with an
// NMHDR, and track bars and scroll bars through the scroll messages. Many message numbers are
// counted from WM_USER and repeat between classes, so a message has meaning only together with the
// class of the window that receives it. Names ending in A have an alias without the suffix.
#define WC_STATICA "Static"
#define WC_BUTTONA "Button"
#define WC_EDITA "Edit"
#define WC_LISTBOXA "ListBox"
#define WC_STATIC WC_STATICA
#define WC_BUTTON WC_BUTTONA
#define WC_EDIT WC_EDITA
#define WC_LISTBOX WC_LISTBOXA

// ---------------------------------------------------------------------------------------------
// Static.
#define SS_LEFT 0x00000000u
#define SS_CENTER 0x00000001u
#define SS_RIGHT 0x00000002u
#define SS_ICON 0x00000003u
#define SS_BLACKRECT 0x00000004u
#define SS_GRAYRECT 0x00000005u
#define SS_WHITERECT 0x00000006u
#define SS_BLACKFRAME 0x00000007u
#define SS_GRAYFRAME 0x00000008u
#define SS_WHITEFRAME 0x00000009u
#define SS_SIMPLE 0x0000000Bu
#define SS_LEFTNOWORDWRAP 0x0000000Cu
#define SS_OWNERDRAW 0x0000000Du
#define SS_BITMAP 0x0000000Eu
#define SS_ETCHEDHORZ 0x00000010u
#define SS_ETCHEDVERT 0x00000011u
#define SS_ETCHEDFRAME 0x00000012u
// The low five bits hold one type number, not separate flags: SS_ICON (3) has the same bits as
// SS_CENTER | SS_RIGHT. Mask first, then compare: 0x010E & 0x1F gives 0x0E, SS_BITMAP, with
// SS_NOTIFY left outside the mask.
#define SS_TYPEMASK 0x0000001Fu
#define SS_NOPREFIX 0x00000080u
// By the Win32 convention the STN_ codes reach the parent only from a static control with this
// style.
#define SS_NOTIFY 0x00000100u
#define SS_CENTERIMAGE 0x00000200u
#define SS_SUNKEN 0x00001000u
#define SS_ENDELLIPSIS 0x00004000u
#define SS_PATHELLIPSIS 0x00008000u
// The ellipsis styles form a two-bit field, and this value is both of the others together (0x4000
// | 0x8000). Testing for SS_ENDELLIPSIS with a plain AND would also match it.
#define SS_WORDELLIPSIS 0x0000C000u

#define STM_SETICON 0x0170u
#define STM_GETICON 0x0171u
#define STM_SETIMAGE 0x0172u
#define STM_GETIMAGE 0x0173u
#define STN_CLICKED 0
#define STN_DBLCLK 1
#define STN_ENABLE 2
#define STN_DISABLE 3

// Tells which kind of handle goes with STM_SETIMAGE and BM_SETIMAGE (in wParam).
// ImageList_LoadImageA takes the same numbers as its type argument.
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

// ---------------------------------------------------------------------------------------------
// Button.
#define BS_PUSHBUTTON 0x00000000u
#define BS_DEFPUSHBUTTON 0x00000001u
#define BS_CHECKBOX 0x00000002u
#define BS_AUTOCHECKBOX 0x00000003u
#define BS_RADIOBUTTON 0x00000004u
#define BS_3STATE 0x00000005u
#define BS_AUTO3STATE 0x00000006u
#define BS_GROUPBOX 0x00000007u
#define BS_USERBUTTON 0x00000008u
#define BS_AUTORADIOBUTTON 0x00000009u
#define BS_PUSHBOX 0x0000000Au
#define BS_OWNERDRAW 0x0000000Bu
// The button kind is a number in the low four bits. A style of 0x4009 masks to 9,
// BS_AUTORADIOBUTTON, although bit 0 alone would suggest BS_DEFPUSHBUTTON.
#define BS_TYPEMASK 0x0000000Fu
#define BS_LEFTTEXT 0x00000020u
#define BS_TEXT 0x00000000u
#define BS_ICON 0x00000040u
#define BS_BITMAP 0x00000080u
#define BS_LEFT 0x00000100u
#define BS_RIGHT 0x00000200u
// Horizontal placement is a two-bit field: centre is left and right together. BS_VCENTER is built
// the same way from BS_TOP and BS_BOTTOM, so compare the masked field and not one bit.
#define BS_CENTER 0x00000300u
#define BS_TOP 0x00000400u
#define BS_BOTTOM 0x00000800u
#define BS_VCENTER 0x00000C00u
#define BS_PUSHLIKE 0x00001000u
#define BS_MULTILINE 0x00002000u
#define BS_NOTIFY 0x00004000u
#define BS_FLAT 0x00008000u
#define BS_RIGHTBUTTON BS_LEFTTEXT

#define BM_GETCHECK 0x00F0u
#define BM_SETCHECK 0x00F1u
#define BM_GETSTATE 0x00F2u
#define BM_SETSTATE 0x00F3u
#define BM_SETSTYLE 0x00F4u
#define BM_CLICK 0x00F5u
#define BM_GETIMAGE 0x00F6u
#define BM_SETIMAGE 0x00F7u
#define BM_SETDONTCLICK 0x00F8u

// Arrives in the high word of WM_COMMAND's wParam, with the control's identifier in the low word.
// A menu command also has 0 in the high word; lParam tells them apart, as it holds the control's
// window for a button and is null for a menu.
#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
#define BN_PUSHED BN_HILITE
#define BN_UNPUSHED BN_UNHILITE
#define BN_DBLCLK BN_DOUBLECLICKED
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// Owner drawing (WM_DRAWITEM).
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
// The ODA_ bits say why drawing is asked for and the ODS_ bits say what state the item is in. Both
// are masks and several bits may be set at once, whereas the ODT_ values above are plain numbers;
// ODT_HEADER and ODT_TAB further down continue that list.
#define ODA_DRAWENTIRE 0x0001u
#define ODA_SELECT 0x0002u
#define ODA_FOCUS 0x0004u
#define ODS_SELECTED 0x0001u
#define ODS_GRAYED 0x0002u
#define ODS_DISABLED 0x0004u
#define ODS_CHECKED 0x0008u
#define ODS_FOCUS 0x0010u
#define ODS_DEFAULT 0x0020u
#define ODS_NOACCEL 0x0100u
#define ODS_NOFOCUSRECT 0x0200u

// ---------------------------------------------------------------------------------------------
// Edit.
#define ES_LEFT 0x0000u
#define ES_CENTER 0x0001u
#define ES_RIGHT 0x0002u
#define ES_MULTILINE 0x0004u
#define ES_UPPERCASE 0x0008u
#define ES_LOWERCASE 0x0010u
#define ES_PASSWORD 0x0020u
#define ES_AUTOVSCROLL 0x0040u
#define ES_AUTOHSCROLL 0x0080u
#define ES_NOHIDESEL 0x0100u
#define ES_OEMCONVERT 0x0400u
#define ES_READONLY 0x0800u
#define ES_WANTRETURN 0x1000u
#define ES_NUMBER 0x2000u

#define EM_GETSEL 0x00B0u
// By the Win32 convention wParam is the start and lParam the end of the selection; 0 and -1 select
// the whole text, and a start of -1 removes the selection.
#define EM_SETSEL 0x00B1u
#define EM_GETRECT 0x00B2u
#define EM_SETRECT 0x00B3u
#define EM_SETRECTNP 0x00B4u
#define EM_SCROLL 0x00B5u
#define EM_LINESCROLL 0x00B6u
#define EM_SCROLLCARET 0x00B7u
#define EM_GETMODIFY 0x00B8u
#define EM_SETMODIFY 0x00B9u
#define EM_GETLINECOUNT 0x00BAu
// Takes a line number, with -1 for the line of the caret, and answers the character index where
// that line starts.
#define EM_LINEINDEX 0x00BBu
#define EM_SETHANDLE 0x00BCu
#define EM_GETHANDLE 0x00BDu
#define EM_GETTHUMB 0x00BEu
// wParam is a character index, not a line number. To measure line n, ask EM_LINEINDEX for its
// start first and pass that on.
#define EM_LINELENGTH 0x00C1u
#define EM_REPLACESEL 0x00C2u
// The caller stores the buffer's size in its first WORD before sending. The copied text gets no
// terminator, so the returned count has to be used to end the string.
#define EM_GETLINE 0x00C4u
#define EM_LIMITTEXT 0x00C5u
#define EM_CANUNDO 0x00C6u
#define EM_UNDO 0x00C7u
#define EM_FMTLINES 0x00C8u
#define EM_LINEFROMCHAR 0x00C9u
#define EM_SETTABSTOPS 0x00CBu
#define EM_SETPASSWORDCHAR 0x00CCu
#define EM_EMPTYUNDOBUFFER 0x00CDu
#define EM_GETFIRSTVISIBLELINE 0x00CEu
#define EM_SETREADONLY 0x00CFu
#define EM_GETPASSWORDCHAR 0x00D2u
#define EM_SETMARGINS 0x00D3u
#define EM_GETMARGINS 0x00D4u
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLIMITTEXT 0x00D5u
#define EM_POSFROMCHAR 0x00D6u
#define EM_CHARFROMPOS 0x00D7u

// Edit codes start at 0x0100, above the small numbers of the button, list box and combo box codes.
// They too arrive in the high word of WM_COMMAND's wParam.
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
// By the Win32 convention this comes before the changed text is drawn, and EN_CHANGE comes after.
// Setting the control's text from either handler raises them again, so such a handler needs a
// guard against recursion.
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602

// ---------------------------------------------------------------------------------------------
// ListBox.
#define LBS_NOTIFY 0x0001u
#define LBS_SORT 0x0002u
#define LBS_NOREDRAW 0x0004u
#define LBS_MULTIPLESEL 0x0008u
#define LBS_OWNERDRAWFIXED 0x0010u
#define LBS_OWNERDRAWVARIABLE 0x0020u
// Matters for owner-drawn lists: without it the pointer given to LB_ADDSTRING is kept as the
// item's data rather than as text, and LB_GETTEXT returns that value.
#define LBS_HASSTRINGS 0x0040u
#define LBS_USETABSTOPS 0x0080u
#define LBS_NOINTEGRALHEIGHT 0x0100u
#define LBS_MULTICOLUMN 0x0200u
#define LBS_WANTKEYBOARDINPUT 0x0400u
#define LBS_EXTENDEDSEL 0x0800u
#define LBS_DISABLENOSCROLL 0x1000u
#define LBS_NODATA 0x2000u
#define LBS_NOSEL 0x4000u
// Mixes list box bits from the low word with window style bits from the high word. WS_VSCROLL and
// WS_BORDER must be defined where the macro is used.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

// Answers the index where the item landed, which in an LBS_SORT list need not be the end.
// LB_INSERTSTRING puts the item at the given index without sorting, with -1 for the end.
#define LB_ADDSTRING 0x0180u
#define LB_INSERTSTRING 0x0181u
#define LB_DELETESTRING 0x0182u
#define LB_SELITEMRANGEEX 0x0183u
#define LB_RESETCONTENT 0x0184u
#define LB_SETSEL 0x0185u
#define LB_SETCURSEL 0x0186u
#define LB_GETSEL 0x0187u
#define LB_GETCURSEL 0x0188u
#define LB_GETTEXT 0x0189u
#define LB_GETTEXTLEN 0x018Au
#define LB_GETCOUNT 0x018Bu
#define LB_GETHORIZONTALEXTENT 0x0193u
#define LB_SETHORIZONTALEXTENT 0x0194u
#define LB_SELECTSTRING 0x018Cu
#define LB_GETTOPINDEX 0x018Eu
// Matches the beginning of an item's text, while LB_FINDSTRINGEXACT wants the whole of it. wParam
// is the index before the first one searched, so -1 covers the list from its start.
#define LB_FINDSTRING 0x018Fu
#define LB_GETSELCOUNT 0x0190u
#define LB_GETSELITEMS 0x0191u
#define LB_SETTOPINDEX 0x0197u
#define LB_GETITEMRECT 0x0198u
#define LB_GETITEMDATA 0x0199u
#define LB_SETITEMDATA 0x019Au
#define LB_SETCARETINDEX 0x019Eu
#define LB_GETCARETINDEX 0x019Fu
#define LB_SETITEMHEIGHT 0x01A0u
#define LB_GETITEMHEIGHT 0x01A1u
#define LB_FINDSTRINGEXACT 0x01A2u
#define LB_ITEMFROMPOINT 0x01A9u
#define LB_OKAY 0
// Also what LB_GETCURSEL answers when nothing is selected, so test for it before using the result
// as an index. From LB_GETITEMDATA it is ambiguous when an item may itself hold -1.
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

// Negative, but it travels in a 16-bit high word, where -2 reads as 0xFFFE (65534). Convert the
// word to a signed short before comparing.
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// ---------------------------------------------------------------------------------------------
// ComboBox.
#define WC_COMBOBOXA "ComboBox"
#define WC_COMBOBOX WC_COMBOBOXA

#define CBS_SIMPLE 0x0001u
#define CBS_DROPDOWN 0x0002u
// The kind is a number from 1 to 3 in the low two bits, and this one equals CBS_SIMPLE |
// CBS_DROPDOWN. Test with (style & 3) == value.
#define CBS_DROPDOWNLIST 0x0003u
#define CBS_OWNERDRAWFIXED 0x0010u
#define CBS_OWNERDRAWVARIABLE 0x0020u
#define CBS_AUTOHSCROLL 0x0040u
#define CBS_OEMCONVERT 0x0080u
#define CBS_SORT 0x0100u
#define CBS_HASSTRINGS 0x0200u
#define CBS_NOINTEGRALHEIGHT 0x0400u
#define CBS_DISABLENOSCROLL 0x0800u
#define CBS_UPPERCASE 0x2000u
#define CBS_LOWERCASE 0x4000u

#define CB_GETEDITSEL 0x0140u
#define CB_LIMITTEXT 0x0141u
#define CB_SETEDITSEL 0x0142u
// Combo boxes have message numbers of their own: CB_ADDSTRING is 0x0143 and LB_ADDSTRING is
// 0x0180, so LB_ messages cannot be sent to a combo box in their place.
#define CB_ADDSTRING 0x0143u
#define CB_DELETESTRING 0x0144u
#define CB_GETCOUNT 0x0146u
#define CB_GETCURSEL 0x0147u
#define CB_GETLBTEXT 0x0148u
#define CB_GETLBTEXTLEN 0x0149u
#define CB_INSERTSTRING 0x014Au
#define CB_RESETCONTENT 0x014Bu
#define CB_FINDSTRING 0x014Cu
#define CB_SELECTSTRING 0x014Du
#define CB_SETCURSEL 0x014Eu
#define CB_SHOWDROPDOWN 0x014Fu
#define CB_GETITEMDATA 0x0150u
#define CB_SETITEMDATA 0x0151u
#define CB_GETDROPPEDCONTROLRECT 0x0152u
// An index of -1 means the selection field; 0 or above means the list items, by the Win32
// convention.
#define CB_SETITEMHEIGHT 0x0153u
#define CB_GETITEMHEIGHT 0x0154u
#define CB_GETDROPPEDSTATE 0x0157u
#define CB_FINDSTRINGEXACT 0x0158u
#define CB_GETTOPINDEX 0x015Bu
#define CB_SETTOPINDEX 0x015Cu
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

// Not the same number as CB_ERRSPACE: the notification is -1 and the message result is -2. In the
// high word of wParam it reads as 0xFFFF.
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
// Tells that the user accepted a choice, while CBN_SELENDCANCEL tells that the list was left
// without one. CBN_SELCHANGE alone does not settle this, since it also comes while moving through
// an open list.
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// ---------------------------------------------------------------------------------------------
// Common controls. Their classes are there from the start; InitCommonControls(Ex) only checks.
typedef struct tagINITCOMMONCONTROLSEX {
    // The caller sets this to the structure's size before the call.
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;
#define ICC_LISTVIEW_CLASSES 0x00000001u
#define ICC_TREEVIEW_CLASSES 0x00000002u
#define ICC_BAR_CLASSES 0x00000004u
#define ICC_TAB_CLASSES 0x00000008u
#define ICC_UPDOWN_CLASS 0x00000010u
#define ICC_PROGRESS_CLASS 0x00000020u
// Covers the low eight bits, which include the six class bits above it. ICC_DATE_CLASSES (0x100)
// and ICC_STANDARD_CLASSES (0x4000) lie outside and have to be added separately.
#define ICC_WIN95_CLASSES 0x000000FFu
#define ICC_DATE_CLASSES 0x00000100u
#define ICC_STANDARD_CLASSES 0x00004000u
void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);

// Styles every common control shares.
#define CCS_TOP 0x00000001u
#define CCS_NOMOVEY 0x00000002u
// The placement is a two-bit field: bottom is 3, the same bits as CCS_TOP | CCS_NOMOVEY. Compare
// style & 3 with the value.
#define CCS_BOTTOM 0x00000003u
#define CCS_NORESIZE 0x00000004u
#define CCS_NOPARENTALIGN 0x00000008u
#define CCS_ADJUSTABLE 0x00000020u
#define CCS_NODIVIDER 0x00000040u

// Track bar: the position is the control's own; changes are told with WM_HSCROLL/WM_VSCROLL.
#define TRACKBAR_CLASSA "msctls_trackbar32"
#define TRACKBAR_CLASS TRACKBAR_CLASSA
#define TBS_AUTOTICKS 0x0001u
#define TBS_VERT 0x0002u
// Zero, so it cannot be tested with an AND; a bar is horizontal when TBS_VERT is absent.
// TBS_BOTTOM and TBS_RIGHT are zero defaults in the same way.
#define TBS_HORZ 0x0000u
#define TBS_TOP 0x0004u
#define TBS_BOTTOM 0x0000u
// Shares 0x0004 with TBS_TOP. The orientation decides the reading: ticks above a horizontal bar,
// to the left of a vertical one.
#define TBS_LEFT 0x0004u
#define TBS_RIGHT 0x0000u
#define TBS_BOTH 0x0008u
#define TBS_NOTICKS 0x0010u
#define TBS_ENABLESELRANGE 0x0020u
#define TBS_FIXEDLENGTH 0x0040u
#define TBS_NOTHUMB 0x0080u
#define TBS_TOOLTIPS 0x0100u
#define TBS_REVERSED 0x0200u

#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_GETTIC (WM_USER + 3)
#define TBM_SETTIC (WM_USER + 4)
// wParam says whether to redraw and lParam holds the position. The order is easy to swap, since
// PBM_SETPOS takes its position in wParam.
#define TBM_SETPOS (WM_USER + 5)
// Packs both bounds into lParam, minimum in the low word and maximum in the high word, which
// limits each to 16 bits. TBM_SETRANGEMIN and TBM_SETRANGEMAX give a bound the whole lParam.
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETSEL (WM_USER + 10)
#define TBM_SETSELSTART (WM_USER + 11)
#define TBM_SETSELEND (WM_USER + 12)
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_GETSELSTART (WM_USER + 17)
#define TBM_GETSELEND (WM_USER + 18)
#define TBM_CLEARSEL (WM_USER + 19)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)

// Delivered in the low word of wParam with WM_HSCROLL or WM_VSCROLL. The numbers match the scroll
// bar's SB_ request codes (TB_THUMBTRACK is 5, like SB_THUMBTRACK), so lParam, the control's
// window, is what identifies the sender. The high word carries a position just for the two THUMB
// codes; for the others ask with TBM_GETPOS.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// Status bar.
#define STATUSCLASSNAMEA "msctls_statusbar32"
#define STATUSCLASSNAME STATUSCLASSNAMEA
#define SBARS_SIZEGRIP 0x0100u
#define SBARS_TOOLTIPS 0x0800u
// wParam joins the part number in the low byte with an SBT_ drawing style above it: part 2 with
// SBT_POPOUT is 0x0202. The message names share the SB_ prefix with scroll bar constants but have
// nothing else in common with them.
#define SB_SETTEXTA (WM_USER + 1)
#define SB_GETTEXTA (WM_USER + 2)
#define SB_GETTEXTLENGTHA (WM_USER + 3)
// lParam is an array of right edges in client coordinates, not of widths, and -1 extends a part to
// the bar's right border. {100, 250, -1} makes parts of about 100 and 150 pixels and one with the
// rest.
#define SB_SETPARTS (WM_USER + 4)
#define SB_GETPARTS (WM_USER + 6)
#define SB_GETBORDERS (WM_USER + 7)
#define SB_SETMINHEIGHT (WM_USER + 8)
#define SB_SIMPLE (WM_USER + 9)
#define SB_GETRECT (WM_USER + 10)
#define SB_ISSIMPLE (WM_USER + 14)
#define SB_SETTEXT SB_SETTEXTA
#define SB_GETTEXT SB_GETTEXTA
#define SB_GETTEXTLENGTH SB_GETTEXTLENGTHA
// The part number that stands for the text of simple mode. It takes up the whole low byte, which
// is why the SBT_ styles begin at 0x0100.
#define SB_SIMPLEID 0x00FF
#define SBT_OWNERDRAW 0x1000u
#define SBT_NOBORDERS 0x0100u
#define SBT_POPOUT 0x0200u
#define SBT_RTLREADING 0x0400u

// ---------------------------------------------------------------------------------------------
// ScrollBar controls (SB_CTL). The owner moves the thumb; the control reports requests with
// WM_HSCROLL/WM_VSCROLL.
#define WC_SCROLLBARA "ScrollBar"
#define WC_SCROLLBAR WC_SCROLLBARA
#define SBS_HORZ 0x0000u
#define SBS_VERT 0x0001u
#define SBS_TOPALIGN 0x0002u
// The same bit as SBS_TOPALIGN; SBS_VERT decides which of the two is meant. SBS_BOTTOMALIGN and
// SBS_RIGHTALIGN share theirs in the same way.
#define SBS_LEFTALIGN 0x0002u
#define SBS_BOTTOMALIGN 0x0004u
#define SBS_RIGHTALIGN 0x0004u
#define SBS_SIZEBOX 0x0008u
#define SBS_SIZEGRIP 0x0010u

#define SBM_SETPOS 0x00E0u
#define SBM_GETPOS 0x00E1u
#define SBM_SETRANGE 0x00E2u
#define SBM_GETRANGE 0x00E3u
#define SBM_ENABLE_ARROWS 0x00E4u
#define SBM_SETRANGEREDRAW 0x00E6u
#define SBM_SETSCROLLINFO 0x00E9u
#define SBM_GETSCROLLINFO 0x00EAu

#ifndef SIF_RANGE
// The guard tests SIF_RANGE alone but covers the other SIF_ bits and SCROLLINFO too. A header that
// comes earlier and defines SIF_RANGE therefore has to supply the whole group.
#define SIF_RANGE 0x0001u
#define SIF_PAGE 0x0002u
#define SIF_POS 0x0004u
#define SIF_DISABLENOSCROLL 0x0008u
#define SIF_TRACKPOS 0x0010u
// Comes to 0x17. SIF_DISABLENOSCROLL (0x08) is left out because it is an instruction for setting
// and names no field to fetch.
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
typedef struct tagSCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    // The page shortens the travel of the thumb: the highest position is nMax - (nPage - 1). With
    // a range of 0 to 99 and a page of 10 the last position is 90, not 99.
    UINT nPage;
    int nPos;
    // The thumb's place during a drag, in full 32 bits, whereas the scroll messages carry just 16
    // bits of it. It is an output: setting scroll information does not use it.
    int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;
#endif

// ---------------------------------------------------------------------------------------------
// Image lists: equal-sized images kept as 32-bit pixels with an optional mask.
struct MovantoImageList;
// A pointer to a structure that is merely declared here, so callers can pass it on but not look
// inside, and the compiler rejects other handle types in its place.
typedef MovantoImageList* HIMAGELIST;
#define ILC_MASK 0x00000001u
#define ILC_COLOR 0x00000000u
// Fills the colour field (bits 1 to 7), in which the other ILC_COLOR values are bit depths: 0x18
// is 24. Since 24 contains the bits of 16 and 8, compare the whole field. ILC_COLOR32 | ILC_MASK
// is 0x21, and 0x21 & 0xFE gives 0x20.
#define ILC_COLORDDB 0x000000FEu
#define ILC_COLOR4 0x00000004u
#define ILC_COLOR8 0x00000008u
#define ILC_COLOR16 0x00000010u
#define ILC_COLOR24 0x00000018u
#define ILC_COLOR32 0x00000020u
#define ILD_NORMAL 0x00000000u
#define ILD_TRANSPARENT 0x00000001u
#define ILD_MASK 0x00000010u
#define ILD_IMAGE 0x00000020u
// An ordinary RGB colour has a zero high byte, so neither this nor CLR_DEFAULT can be mistaken for
// one. As a background it means none, as a mask colour no mask.
#define CLR_NONE 0xFFFFFFFFu
#define CLR_DEFAULT 0xFF000000u

// Null (with the last error) for sizes that are not positive.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// A bitmap as wide as several images adds them all; answers the first index, -1 on failure.
// With ILC_MASK, mask pixels that are set (white) are transparent.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// Makes the mask from the picture itself: pixels of maskColor become the transparent ones.
// ImageList_Add instead expects a mask bitmap prepared by the caller.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor);
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// index -1 removes every image.
BOOL ImageList_Remove(HIMAGELIST list, int index);
// Answers the previous background colour, so a caller can put it back afterwards. CLR_NONE draws
// the images without a background.
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// A new icon of one image (DestroyIcon frees it): the mask's set bits are the image's transparent
// pixels (a list without ILC_MASK gives an all-black mask: every pixel shows), the colour bitmap
// holds the pixels, black where transparent, with their alpha for 32-bit lists that carry one.
// Null with ERROR_INVALID_PARAMETER for an index outside the list.
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
// dx and dy give the size of the part to draw; by the Win32 convention 0 for both means the full
// image.
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF bk,
                      COLORREF fg, UINT style);
// A list cut from one bitmap (IMAGE_BITMAP only): the program's bitmap resource of that id or
// name, or with LR_LOADFROMFILE a BMP file; images cx wide and as high as the bitmap, the mask
// colour transparent (CLR_NONE: no mask). Null for a missing bitmap or one narrower than cx.
HIMAGELIST ImageList_LoadImageA(HINSTANCE instance, LPCSTR name, int cx, int grow, COLORREF maskColor, UINT type,
                                UINT flags);
#define ImageList_LoadImage ImageList_LoadImageA
// Passes no flags, hence no LR_LOADFROMFILE: name is a bitmap resource here and not a file.
#define ImageList_LoadBitmap(instance, name, cx, grow, mask) \
    ImageList_LoadImageA(instance, name, cx, grow, mask, IMAGE_BITMAP, 0)

// ---------------------------------------------------------------------------------------------
// Header control: column titles with widths; clicks and divider drags told with WM_NOTIFY.
#define WC_HEADERA "SysHeader32"
#define WC_HEADER WC_HEADERA
#define ODT_HEADER 100
#define HDS_HORZ 0x0000u
#define HDS_BUTTONS 0x0002u
#define HDS_HOTTRACK 0x0004u
#define HDS_HIDDEN 0x0008u
#define HDS_DRAGDROP 0x0040u
#define HDS_FULLDRAG 0x0080u

#define HDI_WIDTH 0x0001u
// One bit serves both names because both describe the single field cxy: a width in a horizontal
// header, a height otherwise.
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002u
#define HDI_FORMAT 0x0004u
#define HDI_LPARAM 0x0008u
#define HDI_BITMAP 0x0010u
#define HDI_IMAGE 0x0020u
#define HDI_ORDER 0x0080u
#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
// Alignment is a number in the low two bits, with left as 0. Clear the field through this mask
// before setting another alignment, or right and centre add up to 3.
#define HDF_JUSTIFYMASK 0x0003
#define HDF_SORTDOWN 0x0200
#define HDF_SORTUP 0x0400
#define HDF_STRING 0x4000
#define HDF_OWNERDRAW 0x8000

typedef struct _HD_ITEMA {
    // HDI_ bits that say which fields count. When setting, fields without their bit are left as
    // they are; when reading, fields without their bit are not filled in.
    UINT mask;
    int cxy;
    LPSTR pszText;
    HBITMAP hbm;
    // The room in pszText when reading text, terminator included. The caller supplies that buffer
    // and sets both fields before HDM_GETITEM.
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage;
    int iOrder;
} HDITEMA, *LPHDITEMA, HDITEM, *LPHDITEM;

typedef struct _HD_LAYOUT {
    // For HDM_LAYOUT the caller passes the area available to header and content together. The
    // header takes its strip off this rectangle and writes its own place to pwpos, which the
    // caller then applies with SetWindowPos.
    RECT* prc;
    WINDOWPOS* pwpos;
} HDLAYOUT, *LPHDLAYOUT;

#define HHT_NOWHERE 0x0001u
#define HHT_ONHEADER 0x0002u
#define HHT_ONDIVIDER 0x0004u
// On the divider of a zero-width item.
#define HHT_ONDIVOPEN 0x0008u
#define HHT_TORIGHT 0x0400u
#define HHT_TOLEFT 0x0800u
typedef struct _HD_HITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
} HDHITTESTINFO, *LPHDHITTESTINFO;

// The header, tree view and tab control have bases of their own (0x1200, 0x1100 and 0x1300). The
// list view, date-time picker and month calendar all start at 0x1000, so their numbers do overlap.
#define HDM_FIRST 0x1200u
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_INSERTITEMA (HDM_FIRST + 1)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_GETITEMA (HDM_FIRST + 3)
#define HDM_SETITEMA (HDM_FIRST + 4)
#define HDM_LAYOUT (HDM_FIRST + 5)
#define HDM_HITTEST (HDM_FIRST + 6)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
// Item order: wparam a display position, answers the item index at it.
#define HDM_ORDERTOINDEX (HDM_FIRST + 15)
// wparam the entry count, lparam an int array: item indices in display order.
#define HDM_GETORDERARRAY (HDM_FIRST + 17)
#define HDM_SETORDERARRAY (HDM_FIRST + 18)
#define HDM_INSERTITEM HDM_INSERTITEMA
#define HDM_GETITEM HDM_GETITEMA
#define HDM_SETITEM HDM_SETITEMA

typedef struct tagNMHEADERA {
    NMHDR hdr;
    int iItem;
    int iButton;
    HDITEMA* pitem;
} NMHEADERA, *LPNMHEADERA, NMHEADER, *LPNMHEADER;

// Notification codes are unsigned and wrap below zero: 0U - 300U is 0xFFFFFED4. The codes count
// downwards from there, so HDN_ITEMCLICK is 0U - 302U. Compare them as unsigned values, as NMHDR's
// code is unsigned too.
#define HDN_FIRST (0U - 300U)
#define HDN_ITEMCHANGINGA (HDN_FIRST - 0)
#define HDN_ITEMCHANGEDA (HDN_FIRST - 1)
#define HDN_ITEMCLICKA (HDN_FIRST - 2)
#define HDN_ITEMDBLCLICKA (HDN_FIRST - 3)
#define HDN_DIVIDERDBLCLICKA (HDN_FIRST - 5)
#define HDN_BEGINTRACKA (HDN_FIRST - 6)
// Column dragging (HDS_DRAGDROP): answering TRUE refuses the drag, or the drop (pitem->iOrder is
// the new display position).
#define HDN_BEGINDRAG (HDN_FIRST - 10)
#define HDN_ENDDRAG (HDN_FIRST - 11)
#define HDN_ENDTRACKA (HDN_FIRST - 7)
#define HDN_TRACKA (HDN_FIRST - 8)
#define HDN_ITEMCHANGING HDN_ITEMCHANGINGA
#define HDN_ITEMCHANGED HDN_ITEMCHANGEDA
#define HDN_ITEMCLICK HDN_ITEMCLICKA
#define HDN_ITEMDBLCLICK HDN_ITEMDBLCLICKA
#define HDN_DIVIDERDBLCLICK HDN_DIVIDERDBLCLICKA
#define HDN_BEGINTRACK HDN_BEGINTRACKA
#define HDN_ENDTRACK HDN_ENDTRACKA
#define HDN_TRACK HDN_TRACKA

// ---------------------------------------------------------------------------------------------
// Tool tips: a popup that shows a tool's text after the mouse rests on it. The owner relays
// its mouse messages with TTM_RELAYEVENT.
#define TOOLTIPS_CLASSA "tooltips_class32"
#define TOOLTIPS_CLASS TOOLTIPS_CLASSA
#define TTS_ALWAYSTIP 0x01u
#define TTS_NOPREFIX 0x02u
// uId is then a window handle and the tool is that whole window, so rect is not used. Without the
// flag uId is a number chosen by the owner, and rect bounds the tool inside hwnd.
#define TTF_IDISHWND 0x0001u
#define TTF_CENTERTIP 0x0002u
// Asks the tool tip to watch the tool's window for mouse messages itself, which takes the place of
// relaying them.
#define TTF_SUBCLASS 0x0010u
#define TTF_TRACK 0x0020u
#define TTF_ABSOLUTE 0x0080u
#define TTF_TRANSPARENT 0x0100u
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3
// A marker and not an address: the value -1 in place of a text means that the owner is asked with
// TTN_GETDISPINFO when the tip is needed. It has to be compared before the pointer is read as a
// string.
#define LPSTR_TEXTCALLBACKA (reinterpret_cast<LPSTR>(static_cast<INT_PTR>(-1)))
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA

typedef struct tagTOOLINFOA {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    // Together with hwnd this identifies a tool. Messages that look up, change or delete a tool
    // need the same pair it was added with.
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
} TOOLINFOA, *LPTOOLINFOA, TOOLINFO, *LPTOOLINFO;

typedef struct _TT_HITTESTINFOA {
    HWND hwnd;
    POINT pt;
    TOOLINFOA ti;
} TTHITTESTINFOA, *LPTTHITTESTINFOA;

typedef struct tagNMTTDISPINFOA {
    NMHDR hdr;
    LPSTR lpszText;
    // Room for 79 characters and the terminator. For a longer text the owner points lpszText at
    // storage of its own, which must stay valid after the handler returns.
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
} NMTTDISPINFOA, *LPNMTTDISPINFOA, NMTTDISPINFO, *LPNMTTDISPINFO;

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_ADDTOOLA (WM_USER + 4)
#define TTM_DELTOOLA (WM_USER + 5)
#define TTM_NEWTOOLRECTA (WM_USER + 6)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLINFOA (WM_USER + 8)
#define TTM_HITTESTA (WM_USER + 10)
#define TTM_GETTEXTA (WM_USER + 11)
#define TTM_UPDATETIPTEXTA (WM_USER + 12)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_POP (WM_USER + 28)
#define TTM_POPUP (WM_USER + 34)
#define TTM_ADDTOOL TTM_ADDTOOLA
#define TTM_DELTOOL TTM_DELTOOLA
#define TTM_NEWTOOLRECT TTM_NEWTOOLRECTA
#define TTM_GETTOOLINFO TTM_GETTOOLINFOA
#define TTM_HITTEST TTM_HITTESTA
#define TTM_GETTEXT TTM_GETTEXTA
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTA

#define TTN_FIRST (0U - 520U)
#define TTN_GETDISPINFOA (TTN_FIRST - 0)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
#define TTN_GETDISPINFO TTN_GETDISPINFOA
#define TTN_NEEDTEXT TTN_GETDISPINFOA

// ---------------------------------------------------------------------------------------------
// Date-time picker: a date or time edited field by field with the keyboard, with a month
// calendar as drop-down (or an up-down control with DTS_UPDOWN).
#define DATETIMEPICK_CLASSA "SysDateTimePick32"
#define DATETIMEPICK_CLASS DATETIMEPICK_CLASSA
#define DTS_UPDOWN 0x0001u
#define DTS_SHOWNONE 0x0002u
#define DTS_SHORTDATEFORMAT 0x0000u
#define DTS_LONGDATEFORMAT 0x0004u
// Contains the bit of DTS_UPDOWN (0x0008 | 0x0001), so a time picker has the up-down control
// instead of the drop-down calendar. Test with (style & 9) == 9, as a plain AND also matches a
// date picker with DTS_UPDOWN.
#define DTS_TIMEFORMAT 0x0009u
#define DTS_APPCANPARSE 0x0010u
#define DTS_RIGHTALIGN 0x0020u

#define DTM_FIRST 0x1000u
#define DTM_GETSYSTEMTIME (DTM_FIRST + 1)
#define DTM_SETSYSTEMTIME (DTM_FIRST + 2)
// Works on an array of two SYSTEMTIMEs, the minimum first. The GDTR_ bits tell which of the two
// bounds is in force.
#define DTM_GETRANGE (DTM_FIRST + 3)
#define DTM_SETRANGE (DTM_FIRST + 4)
#define DTM_SETFORMATA (DTM_FIRST + 5)
#define DTM_SETFORMAT DTM_SETFORMATA
#define GDT_ERROR (-1)
#define GDT_VALID 0
// The answer of a DTS_SHOWNONE picker whose box is not ticked. The time that goes with it is not
// to be used.
#define GDT_NONE 1
#define GDTR_MIN 0x0001u
#define GDTR_MAX 0x0002u

// The picker's codes count upwards from this base, unlike those of the header: DTN_DATETIMECHANGE
// is 0U - 759U and DTN_CLOSEUP is 0U - 753U.
#define DTN_FIRST (0U - 760U)
#define DTN_DATETIMECHANGE (DTN_FIRST + 1)
typedef struct tagNMDATETIMECHANGE {
    NMHDR nmhdr;
    // GDT_VALID or GDT_NONE; look at it before reading st.
    DWORD dwFlags;
    SYSTEMTIME st;
} NMDATETIMECHANGE, *LPNMDATETIMECHANGE;

// ---------------------------------------------------------------------------------------------
// Month calendar: one month as a grid of weeks from Monday, French month and day names, arrows
// to the previous and next month. A click on a day selects it (MCN_SELECT to the owner, else the
// parent); Escape tells the owner NM_KILLFOCUS. A date-time picker opens one as its drop-down.
#define MONTHCAL_CLASSA "SysMonthCal32"
#define MONTHCAL_CLASS MONTHCAL_CLASSA
#define MCM_FIRST 0x1000u
#define MCM_GETCURSEL (MCM_FIRST + 1)
#define MCM_SETCURSEL (MCM_FIRST + 2)
#define MCM_GETMINREQRECT (MCM_FIRST + 9)
#define MCM_HITTEST (MCM_FIRST + 14)
#define MCHT_NOWHERE 0x00000000u
#define MCHT_TITLE 0x00010000u
#define MCHT_CALENDAR 0x00020000u
#define MCHT_NEXT 0x01000000u
#define MCHT_PREV 0x02000000u
// Hit codes are composed of an area, a direction and a small number: this one is 0x01010003. The
// small numbers overlap in their bits (3 contains 1 and 2), so compare the full code; MCHT_NEXT
// alone also matches a day of the following month, 0x01020001.
#define MCHT_TITLEBTNNEXT (MCHT_TITLE | MCHT_NEXT | 0x0003u)
#define MCHT_TITLEBTNPREV (MCHT_TITLE | MCHT_PREV | 0x0003u)
#define MCHT_CALENDARDAY (MCHT_CALENDAR | 0x0002u)
#define MCHT_CALENDARDATE (MCHT_CALENDAR | 0x0001u)
#define MCHT_CALENDARDATENEXT (MCHT_CALENDARDATE | MCHT_NEXT)
#define MCHT_CALENDARDATEPREV (MCHT_CALENDARDATE | MCHT_PREV)
typedef struct {
    UINT cbSize;
    POINT pt;
    UINT uHit;
    SYSTEMTIME st;
} MCHITTESTINFO, *PMCHITTESTINFO;
#define MCN_FIRST (0U - 746U)
#define MCN_SELECT MCN_FIRST
typedef struct tagNMSELCHANGE {
    NMHDR nmhdr;
    SYSTEMTIME stSelStart;
    SYSTEMTIME stSelEnd;
} NMSELCHANGE, *LPNMSELCHANGE;
#define DTN_DROPDOWN (DTN_FIRST + 6)
#define DTN_CLOSEUP (DTN_FIRST + 7)
#define DTM_GETMONTHCAL (DTM_FIRST + 8)
#define DTM_CLOSEMONTHCAL (DTM_FIRST + 13)

// ---------------------------------------------------------------------------------------------
// Up-down control: two arrow buttons that step a position within a range, told to the parent
// with UDN_DELTAPOS (a non-zero answer refuses the step) and WM_VSCROLL / WM_HSCROLL.
// The animation control (class ANIMATE_CLASSA, provided by the media library, dshow/animate.h):
// it shows the frames of an AVI file one after the other.
#define ANIMATE_CLASSA "SysAnimate32"
#define ACS_CENTER 0x0001u
#define ACS_TRANSPARENT 0x0002u
#define ACS_AUTOPLAY 0x0004u
#define ACM_OPENA (WM_USER + 100) // lParam: the file's path (null closes)
#define ACM_PLAY (WM_USER + 101)  // wParam: repeats (-1 for ever), lParam: MAKELONG(from, to); to -1 the last
#define ACM_STOP (WM_USER + 102)
#define ACM_ISPLAYING (WM_USER + 104)
#define UPDOWN_CLASSA "msctls_updown32"
#define UPDOWN_CLASS UPDOWN_CLASSA
#define UDS_WRAP 0x0001u
#define UDS_SETBUDDYINT 0x0002u
#define UDS_ALIGNRIGHT 0x0004u
#define UDS_ALIGNLEFT 0x0008u
#define UDS_AUTOBUDDY 0x0010u
#define UDS_ARROWKEYS 0x0020u
#define UDS_HORZ 0x0040u
#define UDS_NOTHOUSANDS 0x0080u
#define UD_MAXVAL 0x7fff
// -32767 and not -32768, so the range is symmetric. Both limits fit the 16-bit words of
// UDM_SETRANGE; wider ranges need UDM_SETRANGE32.
#define UD_MINVAL (-UD_MAXVAL)
// Has the same number as ACM_PLAY above, which the window class keeps apart. lParam holds the
// upper bound in the low word and the lower bound in the high word, the reverse of TBM_SETRANGE
// and PBM_SETRANGE.
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)
typedef struct _NM_UPDOWN {
    NMHDR hdr;
    int iPos;
    // The step about to be made, sent before the position changes. The parent may alter it here to
    // make another step, or refuse it by its answer: with iPos 5 and iDelta 1 the proposed
    // position is 6.
    int iDelta;
} NMUPDOWN, *LPNMUPDOWN;

// ---------------------------------------------------------------------------------------------
// Progress bar: a position between a low and a high bound, drawn as a filled share.
#define PROGRESS_CLASSA "msctls_progress32"
#define PROGRESS_CLASS PROGRESS_CLASSA
#define PBS_SMOOTH 0x01u
#define PBS_VERTICAL 0x04u
#define CCM_FIRST 0x2000u
// Counted from a base common to several control classes, not from WM_USER, so it does not collide
// with a class's own messages. PBM_SETBKCOLOR is this same message.
#define CCM_SETBKCOLOR (CCM_FIRST + 1)
// Carries two 16-bit bounds in lParam, the low one in the low word. PBM_SETRANGE32 takes the low
// bound in wParam and the high one in lParam for values above 65535.
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define PBM_SETBKCOLOR CCM_SETBKCOLOR
typedef struct {
    int iLow;
    int iHigh;
} PBRANGE, *PPBRANGE;

// ---------------------------------------------------------------------------------------------
// Tree view: items in a hierarchy with text, item data and expansion state. Selection changes,
// expansion and deletion are told to the parent with WM_NOTIFY.
#define WC_TREEVIEWA "SysTreeView32"
#define WC_TREEVIEW WC_TREEVIEWA
struct MovantoTreeItem;
typedef MovantoTreeItem* HTREEITEM;

#define TVS_HASBUTTONS 0x0001u
#define TVS_HASLINES 0x0002u
#define TVS_LINESATROOT 0x0004u
#define TVS_EDITLABELS 0x0008u
#define TVS_DISABLEDRAGDROP 0x0010u
#define TVS_SHOWSELALWAYS 0x0020u
#define TVS_FULLROWSELECT 0x1000u
#define TVS_NOSCROLL 0x2000u

// This and the three values below are markers at the very top of the address range, not items, and
// must be compared before a handle is followed. The negative number is widened to pointer size
// first: with 8-byte pointers TVI_ROOT is 0xFFFFFFFFFFFF0000 and TVI_FIRST is one above it.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFD)))

#define TVIF_TEXT 0x0001u
#define TVIF_IMAGE 0x0002u
#define TVIF_PARAM 0x0004u
#define TVIF_STATE 0x0008u
#define TVIF_HANDLE 0x0010u
#define TVIF_SELECTEDIMAGE 0x0020u
#define TVIF_CHILDREN 0x0040u

#define TVIS_SELECTED 0x0002u
#define TVIS_CUT 0x0004u
#define TVIS_DROPHILITED 0x0008u
#define TVIS_BOLD 0x0010u
#define TVIS_EXPANDED 0x0020u
#define TVIS_EXPANDEDONCE 0x0040u
// The state image index (1-based, 0 = none) lives in bits 12..15 of the state word.
#define TVIS_STATEIMAGEMASK 0xF000u
#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

#define TVE_COLLAPSE 0x0001u
#define TVE_EXPAND 0x0002u
// Both action bits together, so mask with 3 and compare; testing TVE_EXPAND alone also matches a
// toggle.
#define TVE_TOGGLE 0x0003u

#define TVGN_ROOT 0x0000u
#define TVGN_NEXT 0x0001u
#define TVGN_PREVIOUS 0x0002u
#define TVGN_PARENT 0x0003u
#define TVGN_CHILD 0x0004u
#define TVGN_FIRSTVISIBLE 0x0005u
#define TVGN_NEXTVISIBLE 0x0006u
#define TVGN_PREVIOUSVISIBLE 0x0007u
#define TVGN_DROPHILITE 0x0008u
// The selected item. With TVM_GETNEXTITEM it asks for the selection, and with TVM_SELECTITEM it
// sets it, a null item clearing it. TVGN_DROPHILITE works the same way for the drop target and
// leaves the selection alone.
#define TVGN_CARET 0x0009u
#define TVGN_LASTVISIBLE 0x000Au

#define TVC_UNKNOWN 0x0000u
#define TVC_BYMOUSE 0x0001u
#define TVC_BYKEYBOARD 0x0002u

#define TVHT_NOWHERE 0x0001u
#define TVHT_ONITEMICON 0x0002u
#define TVHT_ONITEMLABEL 0x0004u
#define TVHT_ONITEMINDENT 0x0008u
#define TVHT_ONITEMBUTTON 0x0010u
#define TVHT_ONITEMRIGHT 0x0020u
#define TVHT_ONITEMSTATEICON 0x0040u
// Comes to 0x46: icon, label and state icon. The button, the indent and the space to the right lie
// on the item's row but do not count as on the item.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ABOVE 0x0100u
#define TVHT_BELOW 0x0200u
#define TVHT_TORIGHT 0x0400u
#define TVHT_TOLEFT 0x0800u

typedef struct tagTVITEMA {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    // Selects the bits of state that take part: the new state is (old & ~stateMask) | (state &
    // stateMask). To set state image 2 use the mask 0xF000 and the state 0x2000; the selection and
    // bold bits then stay.
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
} TVITEMA, *LPTVITEMA, TVITEM, *LPTVITEM;

typedef struct tagTVINSERTSTRUCTA {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMA item;
} TVINSERTSTRUCTA, *LPTVINSERTSTRUCTA, TVINSERTSTRUCT, *LPTVINSERTSTRUCT;

typedef struct tagTVHITTESTINFO {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
} TVHITTESTINFO, *LPTVHITTESTINFO;

// Receives the lParam values of two items, not their handles or texts, so items must carry data
// that can be ordered. A negative result puts the first item ahead; lParamSort is the lParam of
// TVSORTCB, passed through.
typedef int(CALLBACK* PFNTVCOMPARE)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
typedef struct tagTVSORTCB {
    HTREEITEM hParent;
    PFNTVCOMPARE lpfnCompare;
    LPARAM lParam;
} TVSORTCB, *LPTVSORTCB;

typedef struct tagNMTREEVIEWA {
    NMHDR hdr;
    UINT action;
    // The item that loses the selection, with itemNew for the one that gains it. A deleted item is
    // described here too, and itemNew then says nothing.
    TVITEMA itemOld;
    TVITEMA itemNew;
    POINT ptDrag;
} NMTREEVIEWA, *LPNMTREEVIEWA, NMTREEVIEW, *LPNMTREEVIEW;

typedef struct tagTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
} NMTVKEYDOWN, *LPNMTVKEYDOWN;

#define TV_FIRST 0x1100u
#define TVM_INSERTITEMA (TV_FIRST + 0)
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEMA (TV_FIRST + 12)
#define TVM_SETITEMA (TV_FIRST + 13)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_SORTCHILDREN (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SORTCHILDRENCB (TV_FIRST + 21)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_GETITEMSTATE (TV_FIRST + 39)
#define TVM_INSERTITEM TVM_INSERTITEMA
#define TVM_GETITEM TVM_GETITEMA
#define TVM_SETITEM TVM_SETITEMA

#define TVN_FIRST (0U - 400U)
#define TVN_SELCHANGINGA (TVN_FIRST - 1)
#define TVN_SELCHANGEDA (TVN_FIRST - 2)
#define TVN_ITEMEXPANDINGA (TVN_FIRST - 5)
#define TVN_ITEMEXPANDEDA (TVN_FIRST - 6)
// The last chance to free what the item's lParam refers to; the value is in itemOld.lParam.
#define TVN_DELETEITEMA (TVN_FIRST - 9)
#define TVN_KEYDOWN (TVN_FIRST - 12)
#define TVN_SELCHANGING TVN_SELCHANGINGA
#define TVN_SELCHANGED TVN_SELCHANGEDA
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGA
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDA
#define TVN_DELETEITEM TVN_DELETEITEMA

// Notifications every common control may send with WM_NOTIFY.
#ifndef NM_FIRST
#define NM_FIRST (0U - 0U)
// These codes count down from zero and are shared between the control classes, so the window or
// identifier in NMHDR has to tell which control sent them.
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#endif

// ---------------------------------------------------------------------------------------------
// Tab control: one row of tabs along the top of a display area. A click selects a tab, asking
// the parent first with TCN_SELCHANGING (a non-zero answer refuses), then telling it with
// TCN_SELCHANGE; releasing the button sends NM_CLICK. TCM_SETCURSEL sends no notification.
#define WC_TABCONTROLA "SysTabControl32"
#define WC_TABCONTROL WC_TABCONTROLA
#define TCS_BUTTONS 0x0100u
#define TCS_MULTILINE 0x0200u
#define TCS_FIXEDWIDTH 0x0400u
#define TCS_FOCUSNEVER 0x8000u
#define TCS_OWNERDRAWFIXED 0x2000u
#define TCIF_TEXT 0x0001u
#define TCIF_IMAGE 0x0002u
// 0x0008 here, whereas the tree view and list view use 0x0004 for their lParam bit. The mask
// constants of one control cannot be used for another.
#define TCIF_PARAM 0x0008u
#define TCIF_STATE 0x0010u
#define TCIS_BUTTONPRESSED 0x0001u
#define TCIS_HIGHLIGHTED 0x0002u
#define TCM_FIRST 0x1300u
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
// Answers the index of the tab that was selected before, or -1 for none. As no notification
// follows, the caller has to switch the displayed page itself.
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
// Converts in two directions: with wParam FALSE a window rectangle becomes the display area left
// under the tabs, with TRUE a wanted display area becomes the window size needed for it.
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_SETITEMSIZE (TCM_FIRST + 41)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_SETMINTABWIDTH (TCM_FIRST + 49)
#define TCM_GETITEM TCM_GETITEMA
#define TCM_SETITEM TCM_SETITEMA
#define TCM_INSERTITEM TCM_INSERTITEMA
#define TCHT_NOWHERE 0x0001u
#define TCHT_ONITEMICON 0x0002u
#define TCHT_ONITEMLABEL 0x0004u
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)
#define TCN_FIRST (0U - 550U)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)
#define ODT_TAB 101
typedef struct tagTCITEMA {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
} TCITEMA, *LPTCITEMA, TCITEM, *LPTCITEM, TC_ITEM;
typedef struct tagTCHITTESTINFO {
    POINT pt;
    UINT flags;
} TCHITTESTINFO, *LPTCHITTESTINFO;

// ---------------------------------------------------------------------------------------------
// List view: rows of items with sub-item texts under columns. The report view (LVS_REPORT) is
// the one drawn here: a header child over rows of cells; the other views keep their items and
// show them as one column. Selection changes and deleted items are told to the parent with
// WM_NOTIFY.
#define WC_LISTVIEWA "SysListView32"
#define WC_LISTVIEW WC_LISTVIEWA

#define LVS_ICON 0x0000u
#define LVS_REPORT 0x0001u
#define LVS_SMALLICON 0x0002u
#define LVS_LIST 0x0003u
// The view is a number in two bits: LVS_LIST (3) contains the bit of LVS_REPORT. Mask and compare
// to recognise the report view.
#define LVS_TYPEMASK 0x0003u
#define LVS_SINGLESEL 0x0004u
#define LVS_SHOWSELALWAYS 0x0008u
#define LVS_NOSCROLL 0x2000u
#define LVS_NOCOLUMNHEADER 0x4000u
#define LVS_NOSORTHEADER 0x8000u

#define LVCF_FMT 0x0001u
#define LVCF_WIDTH 0x0002u
#define LVCF_TEXT 0x0004u
#define LVCF_SUBITEM 0x0008u
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVCFMT_JUSTIFYMASK 0x0003

#define LVIF_TEXT 0x0001u
#define LVIF_IMAGE 0x0002u
#define LVIF_PARAM 0x0004u
#define LVIF_STATE 0x0008u
#define LVIS_FOCUSED 0x0001u
#define LVIS_SELECTED 0x0002u
// The state image index (1-based, 0 = none): with check boxes 1 shows the box empty, 2 checked.
#define LVIS_STATEIMAGEMASK 0xF000u
// Moves a 1-based image index into bits 12 to 15. For a check box, 1 gives 0x1000 (empty) and 2
// gives 0x2000 (checked); use LVIS_STATEIMAGEMASK as the state mask with it.
#define INDEXTOSTATEIMAGEMASK(i) (static_cast<UINT>(i) << 12)
// An extended style of the list view itself, set with LVM_SETEXTENDEDLISTVIEWSTYLE. Given to
// CreateWindowEx as a window style, the same bit would mean something else.
#define LVS_EX_CHECKBOXES 0x00000004u
#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

#define LVNI_ALL 0x0000u
#define LVNI_FOCUSED 0x0001u
#define LVNI_SELECTED 0x0002u

#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2

#define LVHT_NOWHERE 0x0001u
#define LVHT_ONITEMICON 0x0002u
#define LVHT_ONITEMLABEL 0x0004u
#define LVHT_ONITEMSTATEICON 0x0008u
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
// Shares the value 0x0008 with LVHT_ONITEMSTATEICON, so flags & LVHT_ONITEM is also non-zero for a
// point above the list. The item index, -1 when no item was hit, settles which is meant.
#define LVHT_ABOVE 0x0008u
#define LVHT_BELOW 0x0010u

typedef struct tagLVCOLUMNA {
    UINT mask;
    int fmt;
    int cx;
    LPSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
} LVCOLUMNA, *LPLVCOLUMNA, LVCOLUMN, *LPLVCOLUMN, LV_COLUMN;

typedef struct tagLVITEMA {
    UINT mask;
    int iItem;
    // 0 is the item itself, whose text stands in the first column; 1 and up are the cells to its
    // right. The lParam belongs to the item and not to a cell.
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
} LVITEMA, *LPLVITEMA, LVITEM, *LPLVITEM, LV_ITEM;

typedef struct tagLVHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
    int iSubItem;
} LVHITTESTINFO, *LPLVHITTESTINFO;

typedef struct tagNMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    // Compare with uOldState to see what changed. An item has just become selected when
    // LVIS_SELECTED is set here and clear there; testing the new state alone also fires when
    // merely the focus moves.
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW;

#define LVM_FIRST 0x1000u
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_FINDITEMA (LVM_FIRST + 13)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEMA (LVM_FIRST + 5)
#define LVM_SETITEMA (LVM_FIRST + 6)
#define LVM_INSERTITEMA (LVM_FIRST + 7)
// Items after the deleted one move down by one index, so a loop that deletes several should run
// from the last to the first.
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
// The search begins after the index in wParam, and -1 starts before the first item. To walk the
// selection, pass LVNI_SELECTED and feed each answer back in until it is -1.
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
// The rectangle is input as well as output: its left field must hold an LVIR_ code before the
// message is sent, and is then overwritten by the result.
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_GETCOLUMNA (LVM_FIRST + 25)
#define LVM_SETCOLUMNA (LVM_FIRST + 26)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
// wParam is the item index, with -1 for every item, and lParam an LVITEM of which state and
// stateMask are used. Clearing the selection of the whole list takes -1, state 0 and mask
// LVIS_SELECTED.
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
// lParam is an LVITEM in which the caller has set iSubItem, pszText and cchTextMax. The answer is
// the number of characters copied.
#define LVM_GETITEMTEXTA (LVM_FIRST + 45)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_FINDITEM LVM_FINDITEMA
#define LVM_GETITEM LVM_GETITEMA
#define LVM_SETITEM LVM_SETITEMA
#define LVM_INSERTITEM LVM_INSERTITEMA
#define LVM_GETCOLUMN LVM_GETCOLUMNA
#define LVM_SETCOLUMN LVM_SETCOLUMNA
#define LVM_INSERTCOLUMN LVM_INSERTCOLUMNA
#define LVM_GETITEMTEXT LVM_GETITEMTEXTA
#define LVM_SETITEMTEXT LVM_SETITEMTEXTA

// LVM_FINDITEM: the search record (wParam the index after which to search, -1 from the start).
#define LVFI_PARAM 0x0001u
#define LVFI_STRING 0x0002u
// Accepts an item whose text merely begins with psz; LVFI_STRING alone wants the whole text to
// match.
#define LVFI_PARTIAL 0x0008u
#define LVFI_WRAP 0x0020u
typedef struct tagLVFINDINFOA {
    UINT flags;
    LPCSTR psz;
    LPARAM lParam;
    POINT pt;
    UINT vkDirection;
} LVFINDINFOA, *LPLVFINDINFOA;
typedef LVFINDINFOA LVFINDINFO;
#ifndef CLR_NONE
#define CLR_NONE 0xFFFFFFFFu
#endif

#define LVN_FIRST (0U - 100U)
// Sent before the change, and a TRUE answer refuses it. LVN_ITEMCHANGED follows once the change is
// made, when it can no longer be refused.
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
// The clicked column is in iSubItem of the NMLISTVIEW, and iItem is -1. The list does not sort
// itself on this; the owner does.
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
