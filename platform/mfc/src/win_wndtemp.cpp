// The temporary CWnd of a window: an object of the class that wraps the window's class.
#include "win_internal.h"

#include <afxcmn.h>

#include <strings.h>

namespace afx {

// Reads the name of the window's class and compares it with each row of a fixed table; the first
// match calls that row's maker, which allocates the wrapper. The new object is not attached to
// hWnd here, so attaching and deleting it fall to the caller.
CWnd* NewTempWnd(HWND hWnd) {
    // Zero-filled, so a name that could not be read stays empty, matches no row and ends in a
    // plain CWnd.
    char name[64] = {};
    ::GetClassNameA(hWnd, name, sizeof(name));
    struct Kind {
        const char* className;
        CWnd* (*make)();
    };
    static const Kind kinds[] = {
        {WC_BUTTON, [] { return static_cast<CWnd*>(new CButton); }},
        {WC_EDIT, [] { return static_cast<CWnd*>(new CEdit); }},
        {WC_STATIC, [] { return static_cast<CWnd*>(new CStatic); }},
        {WC_LISTBOX, [] { return static_cast<CWnd*>(new CListBox); }},
        {WC_COMBOBOX, [] { return static_cast<CWnd*>(new CComboBox); }},
        {WC_SCROLLBAR, [] { return static_cast<CWnd*>(new CScrollBar); }},
        {WC_HEADER, [] { return static_cast<CWnd*>(new CHeaderCtrl); }},
        {STATUSCLASSNAME, [] { return static_cast<CWnd*>(new CStatusBarCtrl); }},
        {TOOLTIPS_CLASS, [] { return static_cast<CWnd*>(new CToolTipCtrl); }},
        {TRACKBAR_CLASS, [] { return static_cast<CWnd*>(new CSliderCtrl); }},
        {DATETIMEPICK_CLASS, [] { return static_cast<CWnd*>(new CDateTimeCtrl); }},
    };
    // Case is ignored because window class names are case-insensitive: "EDIT" and "Edit" both give
    // a CEdit.
    for (const Kind& kind : kinds)
        if (strcasecmp(name, kind.className) == 0)
            return kind.make();
    return new CWnd;
}

} // namespace afx
