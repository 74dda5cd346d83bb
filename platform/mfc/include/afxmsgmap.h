// Message maps: each class that handles messages or commands declares a table of entries that
// name a message (or command id, control code, notification) and the member that handles it.
// Every entry carries a small dispatch function made for its handler at compile time, so the
// handler's signature is checked where the entry is written.
//
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//       ON_WM_SIZE()
//       ON_BN_CLICKED(IDC_APPLY, &CMyDlg::OnApply)
//       ON_MESSAGE(WM_USER + 5, &CMyDlg::OnMyMessage)
//   END_MESSAGE_MAP()
#pragma once

#include "win32/user.h"

#include "afxwindefs.h"

// Turns tables written with macros into typed calls on message handlers. Each mapped class owns a
// static entry array, ended by a zero entry, and a link to the map of its base; the virtual
// GetMessageMap yields the map of the object's own class, so a search can start there and follow
// the links upward. AfxFindMessageEntry picks an entry by message, code and id, and the entry's
// function receives the target with an AFX_MSGCALL to unpack for the member handler. Macro,
// signature kind and dispatch function must agree, because parts of the call are untyped.
class CCmdTarget;

// What one dispatch hands to an entry's dispatch function.
struct AFX_MSGCALL {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT nID;     // command or control id
    // Untyped, so the dispatch function has to be the one that fits the entry's kind: a function
    // for updates paired with a notification entry would read an AFX_NOTIFY as a CCmdUI.
    void* pExtra; // CCmdUI* for updates, AFX_NOTIFY* for notifications
};

// Window messages: the answer is the message result. Commands and notifications: the answer is
// TRUE when the command counts as handled.
typedef LRESULT (*AFX_PMSG)(CCmdTarget* target, const AFX_MSGCALL& call);

// The underlying type is UINT_PTR because the nSig field that holds these values also has to hold
// an address.
enum AfxSig : UINT_PTR {
    // Marks the end of a table; it is 0, like the other fields of the closing entry.
    AfxSig_end = 0,
    AfxSig_msg,       // a window message
    AfxSig_cmd,       // a command or control notification
    AfxSig_cmdui,     // an update request
    AfxSig_notify,    // a WM_NOTIFY notification
    AfxSig_reflect_h, // reflected WM_CTLCOLOR: a null brush means not handled
};

// The macros fill this aggregate by position, so the order of the fields is fixed. ON_COMMAND(100,
// f) produces {WM_COMMAND, 0, 100, 100, AfxSig_cmd, function for f}.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // the message (WM_COMMAND / WM_NOTIFY for commands), 0xC000 for registered
    // Control and notification codes are stored as 16 bits, so 0xFFFFFFFF for updates cannot equal
    // one of them.
    UINT nCode;    // control code, notification code (low word) or CN_UPDATE_COMMAND_UI
    UINT nID;      // first control id, 0 for window messages
    // Inclusive; an entry for a single id has the same value here as in nID.
    UINT nLastID;  // last control id of a range
    UINT_PTR nSig; // an AfxSig, or the address of the UINT of a registered message
    AFX_PMSG pfn;  // the dispatch function
};

struct AFX_MSGMAP {
    // A function and not a pointer to the map: the base's map is a static inside its own
    // GetThisMessageMap and is reached by calling it, so the order in which the maps come into
    // being does not matter.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    // No length is stored; a scan ends at the AfxSig_end entry.
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Command codes of OnCmdMsg.
#define CN_COMMAND 0
// Becomes 0xFFFFFFFF when converted to UINT, the value that ON_UPDATE_COMMAND_UI writes into
// nCode.
#define CN_UPDATE_COMMAND_UI (static_cast<int>(-1))
// Negative, so as a UINT it lies outside the 0 to 0xFFFF range of control codes.
#define CN_EVENT (static_cast<int>(-100))

// Reflected messages arrive at the control as WM_REFLECT_BASE + message.
#define WM_REFLECT_BASE 0xBC00u

// Ids from 0x8000 on are commands (menus, accelerators, tool bars).
#define IS_COMMAND_ID(nID) ((nID)&0x8000)

// pExtra of WM_NOTIFY handlers.
struct AFX_NOTIFY {
    // The message result travels through this pointer because the return value of a notification's
    // dispatch already says whether it was handled.
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// What a class's maps hold for one command id: its update handler and its command handler.
struct AFX_CMDENTRIES {
    // Two pointers, because the update handler and the command handler of one id are separate
    // entries that differ in nCode (0xFFFFFFFF and 0).
    const AFX_MSGMAP_ENTRY* update;
    const AFX_MSGMAP_ENTRY* command;
};

// Filled by OnCmdMsg instead of calling the handler when given.
struct AFX_CMDHANDLERINFO {
    // Has to be kept beside pmf, which is a plain function that takes its target as the first
    // argument.
    CCmdTarget* pTarget;
    AFX_PMSG pmf;
};

// lParam of WM_REFLECT_BASE + WM_CTLCOLOR.
struct AFX_CTLCOLOR {
    // Window, device context and control type are three values, more than wParam and lParam can
    // carry, so they go by address.
    HWND hWnd;
    HDC hDC;
    UINT nCtlType;
};

// The entry for a message, command or notification in one table, or null.
const AFX_MSGMAP_ENTRY* AFXAPI AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg, UINT nCode,
                                                   UINT nID);

// ---------------------------------------------------------------------------------------------
// Declaring and writing message maps.

#define DECLARE_MESSAGE_MAP()                                                                                \
protected:                                                                                                   \
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();                                                     \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens a function body and an array that END_MESSAGE_MAP must close; between the two, only entry
// macros belong. Because the table sits inside a static member function, it may name protected and
// private handlers of the class. ThisClass serves the ON_WM_ entries and may stay unused in a
// table without them; TheBaseClass is used by the closing macro.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                                      \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                                                 \
        using ThisClass [[maybe_unused]] = theClass;                                                         \
        using TheBaseClass = baseClass;                                                                      \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// For class templates with a single type parameter. Its name is an argument so that the base class
// and the entries can refer to it. A base class written with a comma in its template arguments
// would be split into two macro arguments.
#define BEGIN_TEMPLATE_MESSAGE_MAP(theClass, type_name, baseClass)                                           \
    template <typename type_name> const AFX_MSGMAP* theClass<type_name>::GetMessageMap() const {             \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    template <typename type_name> const AFX_MSGMAP* PASCAL theClass<type_name>::GetThisMessageMap() {        \
        using ThisClass [[maybe_unused]] = theClass<type_name>;                                              \
        using TheBaseClass = baseClass;                                                                      \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Each entry macro ends with a comma, so the zero entry can follow directly. The link goes to the
// class named as baseClass: naming a more distant ancestor would leave the handlers of the classes
// in between out of the search.
#define END_MESSAGE_MAP()                                                                                    \
    { 0, 0, 0, 0, AfxSig_end, nullptr }                                                                      \
    }                                                                                                        \
    ;                                                                                                        \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};            \
    return &messageMap;                                                                                      \
    }

// ---------------------------------------------------------------------------------------------
// Commands, control notifications and notify messages.

#define AFX_CMD_ENTRY(msg, code, id, idLast, sig, thunk, fn)                                                 \
    {msg, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(idLast), sig, &afx::thunk<fn>},

// CN_COMMAND is 0, and so is BN_CLICKED, so ON_COMMAND and ON_BN_CLICKED with the same id and
// handler give identical entries. A menu item and a button that share an id thus share the
// handler.
#define ON_COMMAND(id, memberFxn) AFX_CMD_ENTRY(WM_COMMAND, CN_COMMAND, id, id, AfxSig_cmd, Cmd_v, memberFxn)
// As in MFC, the handler takes the id and returns a BOOL; FALSE leaves the command unhandled, so
// that routing can go on.
#define ON_COMMAND_EX(id, memberFxn)                                                                         \
    AFX_CMD_ENTRY(WM_COMMAND, CN_COMMAND, id, id, AfxSig_cmd, Cmd_b_u, memberFxn)
// Covers the ids from id to idLast, both included, and passes the id to the handler so that it can
// tell them apart. ON_COMMAND_RANGE(100, 109, f) is one entry for ten commands.
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                              \
    AFX_CMD_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, AfxSig_cmd, Cmd_v_u, memberFxn)
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                                                           \
    AFX_CMD_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, AfxSig_cmd, Cmd_b_u, memberFxn)
// May stand beside ON_COMMAND for the same id, since the code keeps the two apart.
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                                  \
    AFX_CMD_ENTRY(WM_COMMAND, 0xFFFFFFFFu, id, id, AfxSig_cmdui, CmdUI, memberFxn)
// Uses the same dispatch function as the single form; the handler learns the id from the CCmdUI
// object it receives.
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                                    \
    AFX_CMD_ENTRY(WM_COMMAND, 0xFFFFFFFFu, id, idLast, AfxSig_cmdui, CmdUI, memberFxn)
// WM_COMMAND carries the control code in the high word of wParam, so the code is cut to 16 bits to
// compare equal.
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                               \
    AFX_CMD_ENTRY(WM_COMMAND, static_cast<WORD>(wNotifyCode), id, id, AfxSig_cmd, Cmd_v, memberFxn)
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                                                 \
    AFX_CMD_ENTRY(WM_COMMAND, static_cast<WORD>(wNotifyCode), id, idLast, AfxSig_cmd, Cmd_v_u, memberFxn)
// Notification codes are often negative, and the cast keeps their low word: NM_CLICK, -2, is
// stored as 0xFFFE. A search must shorten the code of the NMHDR in the same way or it will not
// match.
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                                \
    AFX_CMD_ENTRY(WM_NOTIFY, static_cast<WORD>(wNotifyCode), id, id, AfxSig_notify, Notify_v, memberFxn)
// The handler also gets the control id, which it needs to tell the controls of the range apart.
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                                  \
    AFX_CMD_ENTRY(WM_NOTIFY, static_cast<WORD>(wNotifyCode), id, idLast, AfxSig_notify, Notify_v_u, memberFxn)
// The BOOL answer decides whether the notification counts as handled; the message result still
// goes through pResult.
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                                             \
    AFX_CMD_ENTRY(WM_NOTIFY, static_cast<WORD>(wNotifyCode), id, id, AfxSig_notify, Notify_b_u, memberFxn)
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn)                                               \
    AFX_CMD_ENTRY(WM_NOTIFY, static_cast<WORD>(wNotifyCode), id, idLast, AfxSig_notify, Notify_b_u, memberFxn)

// Reflected to the control itself.
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                                           \
    AFX_CMD_ENTRY(WM_REFLECT_BASE + WM_COMMAND, static_cast<WORD>(wNotifyCode), 0, 0, AfxSig_cmd, Cmd_v,     \
                  memberFxn)
// The ids are 0, as the message is the control's own. With the BOOL form the control can answer
// FALSE, which in MFC lets the parent handle the notification as well.
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                                                        \
    AFX_CMD_ENTRY(WM_REFLECT_BASE + WM_COMMAND, static_cast<WORD>(wNotifyCode), 0, 0, AfxSig_cmd, Cmd_b,     \
                  memberFxn)
// The code is the 16-bit form 0xFFFF here, not 0xFFFFFFFF as in ON_UPDATE_COMMAND_UI, so a search
// for a reflected update has to use the short form.
#define ON_UPDATE_COMMAND_UI_REFLECT(memberFxn)                                                              \
    AFX_CMD_ENTRY(WM_REFLECT_BASE + WM_COMMAND, 0xFFFFu, 0, 0, AfxSig_cmdui, CmdUI, memberFxn)
// Matches by code alone: the id fields are 0, so the search must pass 0 and not the control's id.
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                                            \
    AFX_CMD_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<WORD>(wNotifyCode), 0, 0, AfxSig_notify,          \
                  Notify_v, memberFxn)
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                                         \
    AFX_CMD_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<WORD>(wNotifyCode), 0, 0, AfxSig_notify,          \
                  Notify_b, memberFxn)

// Control notifications by kind (the codes come from the controls' header).
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
// The macros from here to ON_STN_DISABLE merely supply the code to ON_CONTROL. Their handlers take
// no arguments and do not learn which control sent the notification; use ON_CONTROL_RANGE for one
// handler over several controls.
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
// Buttons send the focus codes only with the BS_NOTIFY style.
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
// Arrives after the control has displayed the new text, EN_UPDATE before it does.
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_ERRSPACE(id, memberFxn) ON_CONTROL(EN_ERRSPACE, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_EN_HSCROLL(id, memberFxn) ON_CONTROL(EN_HSCROLL, id, memberFxn)
#define ON_EN_VSCROLL(id, memberFxn) ON_CONTROL(EN_VSCROLL, id, memberFxn)
#define ON_LBN_ERRSPACE(id, memberFxn) ON_CONTROL(LBN_ERRSPACE, id, memberFxn)
// Needs the LBS_NOTIFY style and reports choices made by the user; selecting an item with
// LB_SETCURSEL does not send it.
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_ERRSPACE(id, memberFxn) ON_CONTROL(CBN_ERRSPACE, id, memberFxn)
// Sent for the user's choice, not for CB_SETCURSEL.
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
// This code and CBN_EDITUPDATE come from combo boxes with an edit field; a CBS_DROPDOWNLIST box
// sends neither.
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
// Static controls send their notifications only with the SS_NOTIFY style.
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)
#define ON_STN_ENABLE(id, memberFxn) ON_CONTROL(STN_ENABLE, id, memberFxn)
#define ON_STN_DISABLE(id, memberFxn) ON_CONTROL(STN_DISABLE, id, memberFxn)

// ---------------------------------------------------------------------------------------------
// Window messages. Each handler has the framework's signature for its message.

#define AFX_MSG_ENTRY(msg, thunk, fn) {msg, 0, 0, 0, AfxSig_msg, &afx::thunk<fn>},

// LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn) AFX_MSG_ENTRY(message, Msg_l_w_l, memberFxn)
// nMessageVariable: a UINT holding the number RegisterWindowMessage gave.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                                   \
    {0xC000u, 0, 0, 0, reinterpret_cast<UINT_PTR>(&(nMessageVariable)), &afx::Msg_l_w_l<memberFxn>},
// void memberFxn(WPARAM, LPARAM) of a CWinThread, for messages posted to the thread.
#define ON_THREAD_MESSAGE(message, memberFxn) {message, 0, 0, 0, AfxSig_msg, &afx::Thread_v_w_l<memberFxn>},
// The registered number is known only at run time, so the entry stores the address of the
// variable, which must outlive the table and be filled before the message is expected. Apart from
// the dispatch function this equals ON_REGISTERED_MESSAGE.
#define ON_REGISTERED_THREAD_MESSAGE(nMessageVariable, memberFxn)                                            \
    {0xC000u, 0, 0, 0, reinterpret_cast<UINT_PTR>(&(nMessageVariable)), &afx::Thread_v_w_l<memberFxn>},

// The ON_WM_ macros name the handler themselves through ThisClass, so they work only inside a
// message map, and a missing member or a wrong signature fails to compile. OnCreate returns -1 to
// refuse the window.
#define ON_WM_CREATE() AFX_MSG_ENTRY(WM_CREATE, Msg_i_cs, &ThisClass::OnCreate)
// Arrives before WM_CREATE; answering FALSE stops the creation.
#define ON_WM_NCCREATE() AFX_MSG_ENTRY(WM_NCCREATE, Msg_b_cs, &ThisClass::OnNcCreate)
// The child windows still exist at this point; by WM_NCDESTROY they are gone.
#define ON_WM_DESTROY() AFX_MSG_ENTRY(WM_DESTROY, Msg_v_v, &ThisClass::OnDestroy)
#define ON_WM_NCDESTROY() AFX_MSG_ENTRY(WM_NCDESTROY, Msg_v_v, &ThisClass::OnNcDestroy)
#define ON_WM_MOVE() AFX_MSG_ENTRY(WM_MOVE, Msg_v_move, &ThisClass::OnMove)
#define ON_WM_SIZE() AFX_MSG_ENTRY(WM_SIZE, Msg_v_size, &ThisClass::OnSize)
// The handler gets the drag rectangle itself and can change it to constrain the sizing; OnMoving
// works the same way.
#define ON_WM_SIZING() AFX_MSG_ENTRY(WM_SIZING, Msg_v_u_rect, &ThisClass::OnSizing)
#define ON_WM_MOVING() AFX_MSG_ENTRY(WM_MOVING, Msg_v_u_rect, &ThisClass::OnMoving)
#define ON_WM_ACTIVATE() AFX_MSG_ENTRY(WM_ACTIVATE, Msg_v_activate, &ThisClass::OnActivate)
#define ON_WM_ACTIVATEAPP() AFX_MSG_ENTRY(WM_ACTIVATEAPP, Msg_v_b_dw, &ThisClass::OnActivateApp)
#define ON_WM_SETFOCUS() AFX_MSG_ENTRY(WM_SETFOCUS, Msg_v_Ww, &ThisClass::OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_MSG_ENTRY(WM_KILLFOCUS, Msg_v_Ww, &ThisClass::OnKillFocus)
// The window gaining the capture comes in lParam, while the focus messages carry theirs in wParam,
// hence a different dispatch function.
#define ON_WM_CAPTURECHANGED() AFX_MSG_ENTRY(WM_CAPTURECHANGED, Msg_v_Wl, &ThisClass::OnCaptureChanged)
#define ON_WM_ENABLE() AFX_MSG_ENTRY(WM_ENABLE, Msg_v_b, &ThisClass::OnEnable)
// The handler must validate the update region, normally through BeginPaint, or WM_PAINT keeps
// coming back.
#define ON_WM_PAINT() AFX_MSG_ENTRY(WM_PAINT, Msg_v_v, &ThisClass::OnPaint)
#define ON_WM_NCPAINT() AFX_MSG_ENTRY(WM_NCPAINT, Msg_v_v, &ThisClass::OnNcPaint)
#define ON_WM_CLOSE() AFX_MSG_ENTRY(WM_CLOSE, Msg_v_v, &ThisClass::OnClose)
// TRUE says that the background has been erased; with FALSE it stays marked for erasing in the
// next BeginPaint.
#define ON_WM_ERASEBKGND() AFX_MSG_ENTRY(WM_ERASEBKGND, Msg_b_D, &ThisClass::OnEraseBkgnd)
#define ON_WM_SHOWWINDOW() AFX_MSG_ENTRY(WM_SHOWWINDOW, Msg_v_b_u, &ThisClass::OnShowWindow)
// Win32 has a separate colour message for each kind of control; a single entry serves them here,
// and the handler gets the kind as its last argument.
#define ON_WM_CTLCOLOR() AFX_MSG_ENTRY(WM_CTLCOLOR, Msg_h_D_W_u, &ThisClass::OnCtlColor)
#define ON_WM_SETCURSOR() AFX_MSG_ENTRY(WM_SETCURSOR, Msg_b_W_u_u, &ThisClass::OnSetCursor)
#define ON_WM_MOUSEACTIVATE() AFX_MSG_ENTRY(WM_MOUSEACTIVATE, Msg_i_W_u_u, &ThisClass::OnMouseActivate)
#define ON_WM_GETMINMAXINFO() AFX_MSG_ENTRY(WM_GETMINMAXINFO, Msg_v_mmi, &ThisClass::OnGetMinMaxInfo)
// Sent to the owner of the item, so the control's id comes first; for a menu it is 0.
#define ON_WM_DRAWITEM() AFX_MSG_ENTRY(WM_DRAWITEM, Msg_v_i_dis, &ThisClass::OnDrawItem)
#define ON_WM_MEASUREITEM() AFX_MSG_ENTRY(WM_MEASUREITEM, Msg_v_i_mis, &ThisClass::OnMeasureItem)
#define ON_WM_DELETEITEM() AFX_MSG_ENTRY(WM_DELETEITEM, Msg_v_i_del, &ThisClass::OnDeleteItem)
#define ON_WM_COMPAREITEM() AFX_MSG_ENTRY(WM_COMPAREITEM, Msg_i_i_cmp, &ThisClass::OnCompareItem)
#define ON_WM_VKEYTOITEM() AFX_MSG_ENTRY(WM_VKEYTOITEM, Msg_i_u_Lb_u, &ThisClass::OnVKeyToItem)
#define ON_WM_CHARTOITEM() AFX_MSG_ENTRY(WM_CHARTOITEM, Msg_i_u_Lb_u, &ThisClass::OnCharToItem)
// Changes the handler makes to the structure take effect, because the move has not happened yet.
#define ON_WM_WINDOWPOSCHANGING()                                                                            \
    AFX_MSG_ENTRY(WM_WINDOWPOSCHANGING, Msg_v_wp, &ThisClass::OnWindowPosChanging)
// Reports a finished change. Default processing of this message is what sends WM_SIZE and WM_MOVE,
// so a handler that skips it suppresses both.
#define ON_WM_WINDOWPOSCHANGED() AFX_MSG_ENTRY(WM_WINDOWPOSCHANGED, Msg_v_wp, &ThisClass::OnWindowPosChanged)
// The flag tells what lParam points to: with FALSE there is just one rectangle, and the rest of
// the structure must not be read.
#define ON_WM_NCCALCSIZE() AFX_MSG_ENTRY(WM_NCCALCSIZE, Msg_v_b_nccs, &ThisClass::OnNcCalcSize)
// The point is in screen coordinates, unlike the client coordinates of OnMouseMove and the button
// handlers.
#define ON_WM_NCHITTEST() AFX_MSG_ENTRY(WM_NCHITTEST, Msg_l_p, &ThisClass::OnNcHitTest)
#define ON_WM_NCACTIVATE() AFX_MSG_ENTRY(WM_NCACTIVATE, Msg_b_b, &ThisClass::OnNcActivate)
#define ON_WM_GETDLGCODE() AFX_MSG_ENTRY(WM_GETDLGCODE, Msg_u_v, &ThisClass::OnGetDlgCode)
#define ON_WM_MOUSEMOVE() AFX_MSG_ENTRY(WM_MOUSEMOVE, Msg_v_u_p, &ThisClass::OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MSG_ENTRY(WM_LBUTTONDOWN, Msg_v_u_p, &ThisClass::OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MSG_ENTRY(WM_LBUTTONUP, Msg_v_u_p, &ThisClass::OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MSG_ENTRY(WM_LBUTTONDBLCLK, Msg_v_u_p, &ThisClass::OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MSG_ENTRY(WM_RBUTTONDOWN, Msg_v_u_p, &ThisClass::OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MSG_ENTRY(WM_RBUTTONUP, Msg_v_u_p, &ThisClass::OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_MSG_ENTRY(WM_RBUTTONDBLCLK, Msg_v_u_p, &ThisClass::OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_MSG_ENTRY(WM_MBUTTONDOWN, Msg_v_u_p, &ThisClass::OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_MSG_ENTRY(WM_MBUTTONUP, Msg_v_u_p, &ThisClass::OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() AFX_MSG_ENTRY(WM_MBUTTONDBLCLK, Msg_v_u_p, &ThisClass::OnMButtonDblClk)
// Which X button was pressed sits in the high word of wParam, so these handlers take one argument
// more than the other button handlers.
#define ON_WM_XBUTTONDOWN() AFX_MSG_ENTRY(WM_XBUTTONDOWN, Msg_v_u_u_p, &ThisClass::OnXButtonDown)
#define ON_WM_XBUTTONUP() AFX_MSG_ENTRY(WM_XBUTTONUP, Msg_v_u_u_p, &ThisClass::OnXButtonUp)
#define ON_WM_XBUTTONDBLCLK() AFX_MSG_ENTRY(WM_XBUTTONDBLCLK, Msg_v_u_u_p, &ThisClass::OnXButtonDblClk)
// The rotation is signed, with 120 for one notch and negative values toward the user; the point is
// in screen coordinates.
#define ON_WM_MOUSEWHEEL() AFX_MSG_ENTRY(WM_MOUSEWHEEL, Msg_b_u_s_p, &ThisClass::OnMouseWheel)
#define ON_WM_MOUSEHWHEEL() AFX_MSG_ENTRY(WM_MOUSEHWHEEL, Msg_v_u_s_p, &ThisClass::OnMouseHWheel)
// Hover and leave messages come only after TrackMouseEvent has asked for them, and each request is
// used up when its message arrives.
#define ON_WM_MOUSEHOVER() AFX_MSG_ENTRY(WM_MOUSEHOVER, Msg_v_u_p, &ThisClass::OnMouseHover)
#define ON_WM_MOUSELEAVE() AFX_MSG_ENTRY(WM_MOUSELEAVE, Msg_v_v, &ThisClass::OnMouseLeave)
// In the non-client handlers the first argument is the hit-test code, not the key flags, and the
// point is in screen coordinates.
#define ON_WM_NCMOUSEMOVE() AFX_MSG_ENTRY(WM_NCMOUSEMOVE, Msg_v_u_p, &ThisClass::OnNcMouseMove)
#define ON_WM_NCLBUTTONDOWN() AFX_MSG_ENTRY(WM_NCLBUTTONDOWN, Msg_v_u_p, &ThisClass::OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() AFX_MSG_ENTRY(WM_NCLBUTTONUP, Msg_v_u_p, &ThisClass::OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() AFX_MSG_ENTRY(WM_NCLBUTTONDBLCLK, Msg_v_u_p, &ThisClass::OnNcLButtonDblClk)
#define ON_WM_NCRBUTTONDOWN() AFX_MSG_ENTRY(WM_NCRBUTTONDOWN, Msg_v_u_p, &ThisClass::OnNcRButtonDown)
#define ON_WM_NCRBUTTONUP() AFX_MSG_ENTRY(WM_NCRBUTTONUP, Msg_v_u_p, &ThisClass::OnNcRButtonUp)
// The key handlers share one form: lParam is split into the repeat count (low word) and the key
// flags (high word).
#define ON_WM_KEYDOWN() AFX_MSG_ENTRY(WM_KEYDOWN, Msg_v_key, &ThisClass::OnKeyDown)
#define ON_WM_KEYUP() AFX_MSG_ENTRY(WM_KEYUP, Msg_v_key, &ThisClass::OnKeyUp)
#define ON_WM_CHAR() AFX_MSG_ENTRY(WM_CHAR, Msg_v_key, &ThisClass::OnChar)
#define ON_WM_DEADCHAR() AFX_MSG_ENTRY(WM_DEADCHAR, Msg_v_key, &ThisClass::OnDeadChar)
// System keys that the handler does not use have to reach default processing, or combinations such
// as Alt+F4 stop working.
#define ON_WM_SYSKEYDOWN() AFX_MSG_ENTRY(WM_SYSKEYDOWN, Msg_v_key, &ThisClass::OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_MSG_ENTRY(WM_SYSKEYUP, Msg_v_key, &ThisClass::OnSysKeyUp)
#define ON_WM_SYSCHAR() AFX_MSG_ENTRY(WM_SYSCHAR, Msg_v_key, &ThisClass::OnSysChar)
// Windows uses the low four bits of the command itself, so mask them before comparing: 0xF012 &
// 0xFFF0 is 0xF010, SC_MOVE.
#define ON_WM_SYSCOMMAND() AFX_MSG_ENTRY(WM_SYSCOMMAND, Msg_v_u_l, &ThisClass::OnSysCommand)
#define ON_WM_TIMER() AFX_MSG_ENTRY(WM_TIMER, Msg_v_timer, &ThisClass::OnTimer)
// The message carries the thumb position in 16 bits only; GetScrollInfo gives the full value for
// longer ranges.
#define ON_WM_HSCROLL() AFX_MSG_ENTRY(WM_HSCROLL, Msg_v_scroll, &ThisClass::OnHScroll)
#define ON_WM_VSCROLL() AFX_MSG_ENTRY(WM_VSCROLL, Msg_v_scroll, &ThisClass::OnVScroll)
#define ON_WM_INITMENU() AFX_MSG_ENTRY(WM_INITMENU, Msg_v_M, &ThisClass::OnInitMenu)
#define ON_WM_INITMENUPOPUP() AFX_MSG_ENTRY(WM_INITMENUPOPUP, Msg_v_M_u_b, &ThisClass::OnInitMenuPopup)
#define ON_WM_UNINITMENUPOPUP() AFX_MSG_ENTRY(WM_UNINITMENUPOPUP, Msg_v_M_u, &ThisClass::OnUnInitMenuPopup)
// Flags of 0xFFFF together with a null menu mean that the menu has closed.
#define ON_WM_MENUSELECT() AFX_MSG_ENTRY(WM_MENUSELECT, Msg_v_menuselect, &ThisClass::OnMenuSelect)
// The result packs an action into its high word and an item position into the low word, hence the
// LRESULT form.
#define ON_WM_MENUCHAR() AFX_MSG_ENTRY(WM_MENUCHAR, Msg_l_menuchar, &ThisClass::OnMenuChar)
#define ON_WM_ENTERMENULOOP() AFX_MSG_ENTRY(WM_ENTERMENULOOP, Msg_v_b, &ThisClass::OnEnterMenuLoop)
#define ON_WM_EXITMENULOOP() AFX_MSG_ENTRY(WM_EXITMENULOOP, Msg_v_b, &ThisClass::OnExitMenuLoop)
#define ON_WM_ENTERIDLE() AFX_MSG_ENTRY(WM_ENTERIDLE, Msg_v_u_Wl, &ThisClass::OnEnterIdle)
#define ON_WM_PARENTNOTIFY() AFX_MSG_ENTRY(WM_PARENTNOTIFY, Msg_v_u_l, &ThisClass::OnParentNotify)
// The position is (-1,-1) when the menu was requested from the keyboard, so the handler has to
// choose a place itself.
#define ON_WM_CONTEXTMENU() AFX_MSG_ENTRY(WM_CONTEXTMENU, Msg_v_W_p, &ThisClass::OnContextMenu)
#define ON_WM_SETTINGCHANGE() AFX_MSG_ENTRY(WM_SETTINGCHANGE, Msg_v_u_sz, &ThisClass::OnSettingChange)
#define ON_WM_SYSCOLORCHANGE() AFX_MSG_ENTRY(WM_SYSCOLORCHANGE, Msg_v_v, &ThisClass::OnSysColorChange)
#define ON_WM_DISPLAYCHANGE() AFX_MSG_ENTRY(WM_DISPLAYCHANGE, Msg_v_display, &ThisClass::OnDisplayChange)
#define ON_WM_DROPFILES() AFX_MSG_ENTRY(WM_DROPFILES, Msg_v_drop, &ThisClass::OnDropFiles)
// The entry is for WM_HELP; macro and message differ in name here.
#define ON_WM_HELPINFO() AFX_MSG_ENTRY(WM_HELP, Msg_b_help, &ThisClass::OnHelpInfo)
// The handler may still alter the new style in the structure; in OnStyleChanged it is already set.
#define ON_WM_STYLECHANGING() AFX_MSG_ENTRY(WM_STYLECHANGING, Msg_v_i_ss, &ThisClass::OnStyleChanging)
#define ON_WM_STYLECHANGED() AFX_MSG_ENTRY(WM_STYLECHANGED, Msg_v_i_ss, &ThisClass::OnStyleChanged)
#define ON_WM_CANCELMODE() AFX_MSG_ENTRY(WM_CANCELMODE, Msg_v_v, &ThisClass::OnCancelMode)
#define ON_WM_CHILDACTIVATE() AFX_MSG_ENTRY(WM_CHILDACTIVATE, Msg_v_v, &ThisClass::OnChildActivate)
// Answering FALSE asks for the session to go on. Cleanup belongs in OnEndSession, whose flag says
// whether the session really ends.
#define ON_WM_QUERYENDSESSION() AFX_MSG_ENTRY(WM_QUERYENDSESSION, Msg_b_v, &ThisClass::OnQueryEndSession)
#define ON_WM_ENDSESSION() AFX_MSG_ENTRY(WM_ENDSESSION, Msg_v_b, &ThisClass::OnEndSession)
#define ON_WM_DEVICECHANGE() AFX_MSG_ENTRY(WM_DEVICECHANGE, Msg_b_u_dw, &ThisClass::OnDeviceChange)
#define ON_WM_ENTERSIZEMOVE() AFX_MSG_ENTRY(WM_ENTERSIZEMOVE, Msg_v_v, &ThisClass::OnEnterSizeMove)
#define ON_WM_EXITSIZEMOVE() AFX_MSG_ENTRY(WM_EXITSIZEMOVE, Msg_v_v, &ThisClass::OnExitSizeMove)
#define ON_WM_MDIACTIVATE() AFX_MSG_ENTRY(WM_MDIACTIVATE, Msg_v_mdiactivate, &ThisClass::OnMDIActivate)
#define ON_WM_APPCOMMAND() AFX_MSG_ENTRY(WM_APPCOMMAND, Msg_v_appcommand, &ThisClass::OnAppCommand)
#define ON_WM_PRINTCLIENT() AFX_MSG_ENTRY(WM_PRINTCLIENT, Msg_l_D_u, &ThisClass::OnPrintClient)

// Reflected to the control itself.
#define ON_WM_CTLCOLOR_REFLECT()                                                                             \
    {WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, AfxSig_reflect_h, &afx::Msg_h_D_u<&ThisClass::CtlColor>},
// The reflected handlers have no On prefix, and this one gets no control id, because the control
// draws its own items.
#define ON_WM_DRAWITEM_REFLECT() AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, Msg_v_dis, &ThisClass::DrawItem)
#define ON_WM_MEASUREITEM_REFLECT()                                                                          \
    AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_MEASUREITEM, Msg_v_mis, &ThisClass::MeasureItem)
#define ON_WM_DELETEITEM_REFLECT()                                                                           \
    AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_DELETEITEM, Msg_v_del, &ThisClass::DeleteItem)
#define ON_WM_COMPAREITEM_REFLECT()                                                                          \
    AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_COMPAREITEM, Msg_i_cmp, &ThisClass::CompareItem)
// Unlike the parent's OnVKeyToItem, the handler gets no list box pointer, since it is a member of
// the list box. It returns -1 for the default action and -2 when it has dealt with the key.
#define ON_WM_VKEYTOITEM_REFLECT()                                                                           \
    AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_VKEYTOITEM, Msg_i_u_u, &ThisClass::VKeyToItem)
#define ON_WM_CHARTOITEM_REFLECT()                                                                           \
    AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_CHARTOITEM, Msg_i_u_u, &ThisClass::CharToItem)
// No scroll bar pointer is passed, because the control that receives the reflected message is the
// scroll bar.
#define ON_WM_HSCROLL_REFLECT() AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_HSCROLL, Msg_v_u_u, &ThisClass::HScroll)
#define ON_WM_VSCROLL_REFLECT() AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_VSCROLL, Msg_v_u_u, &ThisClass::VScroll)
#define ON_WM_PARENTNOTIFY_REFLECT()                                                                         \
    AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_PARENTNOTIFY, Msg_v_u_l, &ThisClass::ParentNotify)
