// What the main screen's skinned windows share around their descriptions: the one table of
// control names (ToolDialogNames), registered with the window's dialog designer before the
// description loads, the window's skinned buttons of the table joining the main-screen button set
// after it, and the context-help answer over the window. GUI thread.
#pragma once

#include "views/ToolDialogNames.h"

#include "WOXRuviBeautyDialog.h"

#include <afxwin.h>

#include <cstddef>

// The table itself, as a main-screen window sees it.
class CMainScreenNameTable {
public:
    static size_t GetNameCount() { return GetMainScreenNameCount(); }
    static const TMainScreenName* GetNames(size_t* count) { return GetMainScreenNames(count); }
};

// A skinned dialog class of the main screen with the table's share: Base is a
// CWOXRuvi_BeautyDialog or a class derived from it.
template <class Base> class CMainScreenNameTableTmpl : public Base, public CMainScreenNameTable {
public:
    using Base::Base;

protected:
    // Before the description: the table's names for the designer (then the window's own).
    void RegisterTableNames() { RegisterMainScreenNames(*this); }
    // After it: the window's skinned buttons of the table are (again) main-screen buttons.
    void RegisterTableButtons() {
        ForgetMainScreenButtons(*this);
        RegisterMainScreenButtons(*this);
    }
    // Both around loading the description (a path below the skin folder); FALSE when it could not
    // be loaded, the names staying registered.
    BOOL LoadMainScreenDescription(const char* file, BOOL quiet) {
        RegisterTableNames();
        if (!this->LoadDialogDescription(file, TRUE, nullptr, quiet))
            return FALSE;
        RegisterTableButtons();
        return TRUE;
    }
    // WM_HELPHITTEST: the point in lParam's signed halves.
    afx_msg LRESULT OnHelpHitTest(WPARAM, LPARAM lParam) {
        return MainScreenHelpHitTest(*this, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    }
};
